#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace wabah::platform {

using HttpHeader = std::pair<std::string, std::string>;

struct HttpRequest {
  std::string url;
  std::string body;
  // Sent in this order.
  std::vector<HttpHeader> headers;
};

// How a request ended. `error` is empty on success; otherwise it is the text the game tells
// failures apart by: the status line ("HTTP/1.1 404 Not Found") for a status of 400 or above,
// "Failed to receive data" when the connection broke during the response, or another short
// description of a network failure (then `status` is 0).
struct HttpResult {
  int status = 0;
  std::string text;
  std::string error;

  bool Failed() const { return !error.empty() || status >= 400; }
};

using HttpCompletion = std::function<void(const HttpResult&)>;

// POST requests for the game. The transfer may run anywhere; the completion always runs on the
// main thread, at the start of a frame later than the one that sent the request (App::Frame takes
// the finished ones). A completion that may outlive its caller should hold a WeakRef to it.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual void Post(HttpRequest request, HttpCompletion completion) = 0;

  // Completions of requests finished so far, in the order they finished, each taken once.
  // Called by App::Frame.
  std::vector<std::function<void()>> TakeCompleted();

  // "HTTP/1.1 <status> <reason phrase>", the error text of a failed status.
  static std::string StatusErrorText(int status);
  static const char* ReasonPhrase(int status);

 protected:
  // Thread-safe: transports call this from wherever their transfer finishes.
  void QueueCompletion(HttpCompletion completion, HttpResult result);

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> completed_;
};

}  // namespace wabah::platform
