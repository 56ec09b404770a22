/*
 * Runs server-side TLS through OpenSSL without touching a socket. Ciphertext passed to Feed waits
 * in one memory buffer until Read decrypts it, while Write and the handshake leave their
 * ciphertext in another for TakeOutput. Reading also drives the handshake, so output can be
 * waiting after a Read that gave no plaintext, and the peer stalls unless it is taken and sent.
 */
#include "server/front/tls_channel.h"

#include <openssl/bio.h>

#include <algorithm>
#include <openssl/ssl.h>

#include "net/openssl_error.h"

namespace wabah::server {

using net::TakeOpenSslError;

std::unique_ptr<TlsContext> TlsContext::Load(const std::string& certificateFile, const std::string& keyFile,
                                             std::string& error) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) {
    error = TakeOpenSslError();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS);
  if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
    error = "cannot use the certificate " + certificateFile + ": " + TakeOpenSslError();
  } else if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    error = "cannot use the key " + keyFile + ": " + TakeOpenSslError();
  } else if (SSL_CTX_check_private_key(context) != 1) {
    error = "the key " + keyFile + " does not belong to the certificate " + certificateFile;
  } else {
    return std::unique_ptr<TlsContext>(new TlsContext(context));
  }
  // Only the failed branches get here; on success the TlsContext owns the pointer and frees it.
  SSL_CTX_free(context);
  return nullptr;
}

TlsContext::~TlsContext() { SSL_CTX_free(context_); }

TlsChannel::TlsChannel(const TlsContext& context)
    : ssl_(SSL_new(context.Native())), input_(BIO_new(BIO_s_mem())), output_(BIO_new(BIO_s_mem())) {
  // An empty memory buffer asks for more input instead of reporting the end.
  BIO_set_mem_eof_return(input_, -1);
  // Hands both buffers to `ssl_`, so SSL_free releases them and the destructor must not free them
  // again.
  SSL_set_bio(ssl_, input_, output_);
  SSL_set_accept_state(ssl_);
}

TlsChannel::~TlsChannel() { SSL_free(ssl_); }

void TlsChannel::Feed(std::string_view ciphertext) {
  while (!ciphertext.empty()) {
    // OpenSSL takes lengths as int, so each call is capped at 1 GiB and the loop carries on with
    // the rest.
    const int written = BIO_write(input_, ciphertext.data(), static_cast<int>(std::min<size_t>(ciphertext.size(), 1 << 30)));
    if (written <= 0) return;
    ciphertext.remove_prefix(static_cast<size_t>(written));
  }
}

TlsChannel::ReadResult TlsChannel::Read(char* out, size_t capacity, size_t& got) {
  got = 0;
  // One call returns data from at most one TLS record, so callers repeat until NeedInput.
  const int read = SSL_read(ssl_, out, static_cast<int>(std::min<size_t>(capacity, 1 << 30)));
  if (read > 0) {
    got = static_cast<size_t>(read);
    return ReadResult::Data;
  }
  switch (SSL_get_error(ssl_, read)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      return ReadResult::NeedInput;
    // The peer ended the TLS session properly with a close_notify alert.
    case SSL_ERROR_ZERO_RETURN:
      return ReadResult::Closed;
    default:
      error_ = TakeOpenSslError();
      return ReadResult::Failed;
  }
}

bool TlsChannel::Write(std::string_view plaintext) {
  while (!plaintext.empty()) {
    const int written = SSL_write(ssl_, plaintext.data(), static_cast<int>(std::min<size_t>(plaintext.size(), 1 << 30)));
    if (written <= 0) {
      error_ = TakeOpenSslError();
      return false;
    }
    plaintext.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void TlsChannel::TakeOutput(std::string& out) {
  char* data = nullptr;
  // `data` points into the buffer's own memory, so the bytes are copied before the reset discards
  // them.
  const long pending = BIO_get_mem_data(output_, &data);
  if (pending <= 0) return;
  out.append(data, static_cast<size_t>(pending));
  (void)BIO_reset(output_);
}

}  // namespace wabah::server
