#pragma once

// A blocking TLS client over a plain socket, for tests of the server's HTTPS and WSS: it sends
// bytes exactly as written and reads what comes back. It does not check the server's certificate
// (the test made it a moment ago).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace wabah::socket_test {

class TlsTestClient {
 public:
  TlsTestClient() : context_(SSL_CTX_new(TLS_client_method())) {}
  ~TlsTestClient() {
    if (ssl_) SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
    SSL_CTX_free(context_);
  }
  TlsTestClient(const TlsTestClient&) = delete;
  TlsTestClient& operator=(const TlsTestClient&) = delete;

  bool Connect(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, fd_);
    return SSL_connect(ssl_) == 1;
  }

  bool Send(const std::string& bytes) {
    return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
  }

  // Reads until `done(received)` holds or the connection ends; false on the end.
  template <class Done>
  bool ReadUntil(std::string& received, Done done) {
    char chunk[4096];
    while (!done(received)) {
      const int got = SSL_read(ssl_, chunk, sizeof(chunk));
      if (got <= 0) return false;
      received.append(chunk, static_cast<size_t>(got));
    }
    return true;
  }

 private:
  SSL_CTX* context_;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
};

}  // namespace wabah::socket_test
