#pragma once

// TLS over memory buffers: ciphertext goes in and out as bytes, and the socket stays the
// caller's. So a TLS connection can follow its room to another thread like a plain one: nothing
// here belongs to an event loop.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace wabah::server {

// The server's certificate and key, loaded once.
class TlsContext {
 public:
  // None, with `error` set, when the files cannot be read or do not match.
  static std::unique_ptr<TlsContext> Load(const std::string& certificateFile, const std::string& keyFile,
                                          std::string& error);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  ssl_ctx_st* Native() const { return context_; }

 private:
  explicit TlsContext(ssl_ctx_st* context) : context_(context) {}
  ssl_ctx_st* context_;
};

// The server side of one TLS connection.
class TlsChannel {
 public:
  explicit TlsChannel(const TlsContext& context);
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  enum class ReadResult { Data, NeedInput, Closed, Failed };

  // Ciphertext read off the socket.
  void Feed(std::string_view ciphertext);
  // Plaintext decrypted from what was fed, into `out`; with Data, `got` bytes of it.
  ReadResult Read(char* out, size_t capacity, size_t& got);
  // Encrypts all of `plaintext`; false when the connection is broken.
  [[nodiscard]] bool Write(std::string_view plaintext);
  // Appends the ciphertext waiting to be sent (handshake, records, alerts) to `out`.
  void TakeOutput(std::string& out);
  // Why the last Read failed.
  std::string Error() const { return error_; }

 private:
  ssl_st* ssl_;
  bio_st* input_;   // owned by ssl_
  bio_st* output_;  // owned by ssl_
  std::string error_;
};

}  // namespace wabah::server
