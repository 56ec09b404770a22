#pragma once

#include <memory>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace wabah::net {

// What the native client trusts on wss:// and https:// connections: the system's certificate
// store and, when given, the certificates of one CA file more (a private CA, a self-signed
// server's own certificate). Every peer is verified, its name included; nothing turns that off.
// Loaded once and shared by all the connections of a tool, on any thread.
class TlsClientContext {
 public:
  // None, with `error` set, when the system store or the CA file cannot be loaded. An empty
  // `caFile` trusts the system store alone.
  [[nodiscard]] static std::shared_ptr<const TlsClientContext> Make(const std::string& caFile,
                                                                    std::string& error);
  ~TlsClientContext();
  TlsClientContext(const TlsClientContext&) = delete;
  TlsClientContext& operator=(const TlsClientContext&) = delete;

  // Asio's streams take the context by non-const reference; they only read it.
  boost::asio::ssl::context& Asio() const { return *context_; }
  ssl_ctx_st* Native() const;

  // Readies one connection to `host` (a name or an IP address, without brackets): the name it
  // asks for (SNI) and the name or address the certificate must carry. False when `host` is
  // neither.
  [[nodiscard]] static bool ExpectHost(ssl_st* ssl, const std::string& host);
  // Why a handshake failed, in words an operator can act on: the certificate's fault when its
  // verification failed, else `failure` (the error the handshake reported).
  static std::string DescribeFailure(const ssl_st* ssl, const std::string& host, const std::string& failure);

 private:
  explicit TlsClientContext(std::unique_ptr<boost::asio::ssl::context> context);

  std::unique_ptr<boost::asio::ssl::context> context_;
};

}  // namespace wabah::net
