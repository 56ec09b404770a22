#pragma once

// The real wabah-server binary, started on 127.0.0.1 with a port the system picks. The port is
// read from the line the server prints once it listens.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace wabah::socket_test {

// A wabah-server built under a sanitizer, named by WABAH_SANITIZED_SERVER, in place of this tree's:
// that way the native tree's socket tests run against a sanitized server.
inline const char* SanitizedServerBinary() {
  const char* chosen = std::getenv("WABAH_SANITIZED_SERVER");
  return chosen && *chosen ? chosen : nullptr;
}

inline std::string ServerBinary() {
  const char* sanitized = SanitizedServerBinary();
  return sanitized ? sanitized : WABAH_SERVER_BINARY;
}

// Whether the server runs under a sanitizer, which keeps shadow memory and freed memory in
// quarantine: there its resident size tells nothing.
inline bool ServerSanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  return SanitizedServerBinary() != nullptr;
#endif
}

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> extraArgs) {
    // A port of the caller's own, or one the system picks.
    std::vector<std::string> args = {ServerBinary(), "--bind", "127.0.0.1"};
    if (std::find(extraArgs.begin(), extraArgs.end(), "--port") == extraArgs.end()) args.insert(args.end(), {"--port", "0"});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int out[2];
    if (pipe(out) != 0) {
      error_ = "pipe failed";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // A test process that dies takes its server with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    stdout_ = out[0];
    ReadPort();
  }

  ~ServerProcess() {
    if (pid_ > 0) Stop();
    if (stdout_ >= 0) close(stdout_);
  }

  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Started() const { return port_ != 0; }
  const std::string& Error() const { return error_; }
  uint16_t Port() const { return port_; }
  std::string WebSocketUrl() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/ws"; }

  // Ends the server at once, as a crash would.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Sends SIGTERM without waiting.
  void Terminate() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }

  // Asks the server to stop (SIGTERM) and returns its exit status; -1 when it had to be killed.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void ReadPort() {
    const std::string prefix = "wabah-server listening on 127.0.0.1:";
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd wait{stdout_, POLLIN, 0};
      if (poll(&wait, 1, 100) <= 0) continue;
      char c = 0;
      if (read(stdout_, &c, 1) != 1) break;
      if (c != '\n') {
        line.push_back(c);
        continue;
      }
      if (line.rfind(prefix, 0) == 0) {
        port_ = static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
        return;
      }
      line.clear();
    }
    error_ = "the server did not report its port; last output: " + line;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

}  // namespace wabah::socket_test
