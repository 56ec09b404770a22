#pragma once

// One of our command-line tools run as a child process, driven through pipes on its standard
// input, output and error, the way an operator's script would drive it.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wabah::socket_test {

class ToolProcess {
 public:
  enum class Stream { Output, Error };

  ToolProcess(const char* binary, const std::vector<std::string>& arguments) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      execv(binary, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_.fd = out[0];
    stderr_.fd = err[0];
  }

  ~ToolProcess() {
    CloseInput();
    if (pid_ > 0) {
      // The tool ends by itself at the end of its input; a stuck one is killed.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      int status = 0;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    for (int fd : {stdout_.fd, stderr_.fd}) {
      if (fd >= 0) close(fd);
    }
  }

  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  void Command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Stops the tool at once, as a crash would: it says no goodbye to anyone.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  void CloseInput() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

  // The next line of `stream` that `match` accepts, the lines before it passed over; none when
  // the stream ends or `deadline` passes first.
  std::optional<std::string> NextLine(Stream stream, std::chrono::milliseconds deadline,
                                      const std::function<bool(const std::string&)>& match) {
    Pipe& pipe = stream == Stream::Output ? stdout_ : stderr_;
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      for (size_t end; (end = pipe.buffer.find('\n')) != std::string::npos;) {
        std::string line = pipe.buffer.substr(0, end);
        pipe.buffer.erase(0, end + 1);
        if (match(line)) return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd wait{pipe.fd, POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t got = read(pipe.fd, chunk, sizeof(chunk));
      if (got <= 0) return std::nullopt;
      pipe.buffer.append(chunk, static_cast<size_t>(got));
    }
  }

 private:
  struct Pipe {
    int fd = -1;
    std::string buffer;
  };

  pid_t pid_ = -1;
  int stdin_ = -1;
  Pipe stdout_;
  Pipe stderr_;
};

}  // namespace wabah::socket_test
