/*
 * Samples a server on the same machine from outside: named values from its metrics page, and its
 * process's CPU time from Linux's /proc. ParseLoopback turns a URL into the address the probe is
 * built with and refuses any host that is not loopback. Each Sample call fetches the whole page
 * again over a new connection, plain or TLS, and picks one line out of it. Failures at any step
 * come back as an empty optional, so a missing value is never mistaken for zero.
 */
#include "load/server_probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <tuple>

#include "net/native/tls_client_context.h"

namespace wabah::load {
namespace {

// Judges the text alone, without resolving it: another name that happens to point at this machine
// is refused. Any 127.x.x.x address passes, because its top byte is 127.
bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

// A socket to `address` with send and receive timeouts, or -1.
int ConnectTo(const LoopbackAddress& address) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  // The family is left open, so localhost may yield both IPv6 and IPv4 candidates. A failed
  // connect resets fd to -1, which moves the loop on to the next one.
  for (addrinfo* candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
    fd = socket(candidate->ai_family, candidate->ai_socktype, candidate->ai_protocol);
    if (fd < 0) continue;
    // Two seconds for each blocking call, not for the whole exchange. Set before connect because
    // on Linux the send timeout bounds that as well.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    if (connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

std::string ExchangePlain(int fd, const std::string& request) {
  std::string response;
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the process.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char chunk[8192];
    // Reads until the server closes; an error or a timeout also ends the loop, leaving whatever
    // had arrived.
    for (ssize_t got; (got = recv(fd, chunk, sizeof(chunk), 0)) > 0;)
      response.append(chunk, static_cast<size_t>(got));
  }
  return response;
}

// The server is verified as every wss:// connection verifies it.
std::string ExchangeTls(int fd, const net::TlsClientContext& tls, const std::string& host,
                        const std::string& request) {
  std::string response;
  SSL* ssl = SSL_new(tls.Native());
  // The expected host must be set before SSL_connect, as the handshake is what checks it. Any
  // failing step skips the rest and leaves the response empty.
  if (ssl && net::TlsClientContext::ExpectHost(ssl, host) && SSL_set_fd(ssl, fd) == 1 &&
      SSL_connect(ssl) == 1 &&
      SSL_write(ssl, request.data(), static_cast<int>(request.size())) == static_cast<int>(request.size())) {
    char chunk[8192];
    for (int got; (got = SSL_read(ssl, chunk, sizeof(chunk))) > 0;)
      response.append(chunk, static_cast<size_t>(got));
  }
  // Accepts null, and leaves fd open for Get to close.
  SSL_free(ssl);
  return response;
}

}  // namespace

std::optional<LoopbackAddress> ServerProbe::ParseLoopback(const std::string& url) {
  std::string rest;
  std::string port;
  bool tls = false;
  for (const auto& [scheme, defaultPort, secure] :
       {std::tuple{"ws://", "80", false}, std::tuple{"http://", "80", false},
        std::tuple{"wss://", "443", true}, std::tuple{"https://", "443", true}}) {
    const std::string_view prefix = scheme;
    if (url.compare(0, prefix.size(), prefix) == 0) {
      rest = url.substr(prefix.size());
      port = defaultPort;
      tls = secure;
    }
  }
  // Every known scheme sets a default port, so an empty one means that no scheme matched.
  if (port.empty()) return std::nullopt;
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  LoopbackAddress address;
  address.path = slash == std::string::npos ? "/" : rest.substr(slash);
  address.port = port;
  address.tls = tls;
  size_t colon;
  // An IPv6 host contains colons itself, so the port is looked for only after the bracket:
  // [::1]:9443 gives host ::1 and port 9443. Anything but a colon after the bracket is refused.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    address.host = authority.substr(1, close - 1);
    colon = close + 1 < authority.size() && authority[close + 1] == ':' ? close + 1 : std::string::npos;
    if (close + 1 < authority.size() && colon == std::string::npos) return std::nullopt;
  } else {
    colon = authority.find(':');
    address.host = authority.substr(0, colon);
  }
  if (colon != std::string::npos) address.port = authority.substr(colon + 1);
  // A trailing colon with no digits leaves the port empty and is refused here, not replaced by the
  // default.
  if (address.host.empty() || address.port.empty() || !IsLoopbackHost(address.host)) return std::nullopt;
  return address;
}

// tls may be null only for a plain address, since Get dereferences it for a TLS one. A serverPid
// of 0 or less turns CpuTicks off.
ServerProbe::ServerProbe(LoopbackAddress metrics, std::shared_ptr<const net::TlsClientContext> tls,
                         pid_t serverPid)
    : metrics_(std::move(metrics)), tls_(std::move(tls)), serverPid_(serverPid) {}

std::optional<std::string> ServerProbe::Get() const {
  const int fd = ConnectTo(metrics_);
  if (fd < 0) return std::nullopt;
  // HTTP/1.0 keeps the answer unchunked and ends it by closing.
  const std::string request = "GET " + metrics_.path + " HTTP/1.0\r\nHost: " + metrics_.host + ":" +
                              metrics_.port + "\r\nConnection: close\r\n\r\n";
  const std::string response =
      metrics_.tls ? ExchangeTls(fd, *tls_, metrics_.host, request) : ExchangePlain(fd, request);
  close(fd);
  // A server may answer a 1.0 request with a 1.1 status line, so both are accepted. An exchange
  // that failed left an empty response and is rejected here too.
  if (response.compare(0, 12, "HTTP/1.1 200") != 0 && response.compare(0, 12, "HTTP/1.0 200") != 0) {
    return std::nullopt;
  }
  return response;
}

std::optional<uint64_t> ServerProbe::Sample(std::string_view name) const {
  const auto page = Get();
  if (!page) return std::nullopt;
  // The newline and the blank pin the whole name: a longer name with the same ending, a comment
  // line or a series with labels does not match.
  const std::string line = "\n" + std::string(name) + " ";
  const size_t at = page->find(line);
  if (at == std::string::npos) return std::nullopt;
  const char* begin = page->data() + at + line.size();
  double value = 0;  // Prometheus values are floating-point numbers
  const auto [end, error] = std::from_chars(begin, page->data() + page->size(), value);
  if (error != std::errc{} || end == begin || value < 0) return std::nullopt;
  // Drops the fraction: 1.5e3 becomes 1500 and 12.9 becomes 12.
  return static_cast<uint64_t>(value);
}

std::optional<uint64_t> ServerProbe::CpuTicks() const {
  if (serverPid_ <= 0) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(serverPid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in brackets may hold blanks; the fields are counted after its last ')'.
  const size_t close = stat.rfind(')');
  // Also the way out when the process is gone: the file does not open and the text stays empty.
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  uint64_t user = 0, system = 0;
  // Field 3 of the file (the state) is the first after the name; utime and stime are 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stoull(field);
    if (number == 15) system = std::stoull(field);
  }
  // A line that ends before field 15 leaves the stream failed, so no partial sum is returned.
  if (!fields) return std::nullopt;
  return user + system;
}

// Divides a difference of two CpuTicks readings into seconds: at 100 ticks per second, 250 ticks
// are 2.5 s of CPU time.
long ServerProbe::TicksPerSecond() { return sysconf(_SC_CLK_TCK); }

}  // namespace wabah::load
