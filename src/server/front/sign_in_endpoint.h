#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace wabah::server {

class SignInService;

// The HTTP side of the reference sign-in service, for the front's HTTP session:
//   POST /api/v1/login/loginess   the sign-in (SignInService)
//   GET  /api/v1/login/status     tells the web client whether this server signs players in
// Without a service (no accounts file) the status says no and the sign-in is not found.
// The password checks are slow on purpose (Argon2id), so they run on a thread of their own, never
// on a room loop; a bounded queue in front of it answers 429 when full.
class SignInEndpoint {
 public:
  static constexpr std::string_view kPrefix = "/api/v1/login/";

  struct Reply {
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  using Done = std::function<void(Reply)>;

  // `service` may be null.
  explicit SignInEndpoint(std::shared_ptr<SignInService> service, size_t maxWaiting = 64);
  ~SignInEndpoint();
  SignInEndpoint(const SignInEndpoint&) = delete;
  SignInEndpoint& operator=(const SignInEndpoint&) = delete;

  static bool Serves(std::string_view path) { return path.substr(0, kPrefix.size()) == kPrefix; }

  // `done` runs before this returns, or later on the sign-in thread.
  void Handle(std::string_view method, std::string_view path, std::string body, std::string address, Done done);
  // Empty without a service.
  std::string RenderMetrics();

 private:
  struct Job {
    std::string body;
    std::string address;
    Done done;
  };
  void Run();

  std::shared_ptr<SignInService> service_;
  const size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace wabah::server
