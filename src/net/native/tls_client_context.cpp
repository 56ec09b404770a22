/*
 * Builds the TLS settings that connections share, then prepares and explains single connections.
 * Make gathers the trusted certificates into a context that is handed out as const; ExpectHost
 * works on one connection's SSL object and must run before its handshake, as the host check is
 * part of the verification; DescribeFailure reads the verdict that a failed handshake left behind.
 */
#include "net/native/tls_client_context.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>

#include "net/openssl_error.h"

namespace wabah::net {

std::shared_ptr<const TlsClientContext> TlsClientContext::Make(const std::string& caFile,
                                                               std::string& error) {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  boost::system::error_code failed;
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  // Without this mode an OpenSSL client completes the handshake even when the certificate fails
  // its check.
  context->set_verify_mode(ssl::verify_peer, failed);
  if (!failed) context->set_default_verify_paths(failed);
  if (failed) {
    error = "cannot load the system's certificate store: " + failed.message();
    return nullptr;
  }
  if (!caFile.empty() && SSL_CTX_load_verify_locations(context->native_handle(), caFile.c_str(), nullptr) != 1) {
    error = "cannot load the CA file " + caFile + ": " + TakeOpenSslError();
    return nullptr;
  }
  return std::shared_ptr<const TlsClientContext>(new TlsClientContext(std::move(context)));
}

TlsClientContext::TlsClientContext(std::unique_ptr<boost::asio::ssl::context> context)
    : context_(std::move(context)) {}

TlsClientContext::~TlsClientContext() = default;

ssl_ctx_st* TlsClientContext::Native() const { return context_->native_handle(); }

bool TlsClientContext::ExpectHost(ssl_st* ssl, const std::string& host) {
  boost::system::error_code notAnAddress;
  boost::asio::ip::make_address(host, notAnAddress);
  if (!notAnAddress) {
    // An address is checked against the certificate's IP entries, and never sent as SNI.
    return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  }
  // SNI lets a server with several names pick its certificate; SSL_set1_host has the verification
  // compare that certificate's names with `host`.
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

std::string TlsClientContext::DescribeFailure(const ssl_st* ssl, const std::string& host,
                                              const std::string& failure) {
  const long verdict = SSL_get_verify_result(ssl);
  switch (verdict) {
    // The certificate passed or none was judged, so the cause lies elsewhere, such as a connection
    // cut midway.
    case X509_V_OK:
      return failure;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return "the server's certificate is not for " + host + " (" + X509_verify_cert_error_string(verdict) +
             ")";
    default:
      return std::string("the server's certificate is not trusted (") +
             X509_verify_cert_error_string(verdict) + "); give the CA that signed it with --ca-file";
  }
}

}  // namespace wabah::net
