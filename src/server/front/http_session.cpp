/*
 * Serves one HTTP connection: it reads a request, picks an answer by path and method, writes it
 * and reads the next, until an error, a close or a WebSocket upgrade ends the cycle. Each pending
 * operation holds a shared pointer to the session, so a path that starts no further operation lets
 * go of it. A new read begins only once the answer is written, which keeps pipelined requests in
 * order and lets handlers use the parsed request until then. Metrics and sign-in answers may be
 * ready on another thread, and are posted back to the stream's executor before they touch the
 * session. An upgrade to /ws moves socket, TLS state and connection slot into a WebSocketSession.
 */
#include "server/front/http_session.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <string>
#include <utility>

#include "server/front/web_socket_session.h"

namespace wabah::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// ReadRequest gives both limits to the parser; passing them ends in the errors that OnRequest
// answers with 431 and 413.
constexpr unsigned kHeaderLimit = 8 * 1024;
// Sign-in is the only handler that reads a request body.
constexpr unsigned kBodyLimit = 4 * 1024;

// Converts between view types without a copy, so the text must outlive the use of the result.
beast::string_view Bv(std::string_view text) { return {text.data(), text.size()}; }

// Goes on every response built as a Beast message, whatever its body type. The 101 answer in
// Upgrade is written by hand and does not pass through here.
template <class Body>
void AddCommonHeaders(http::response<Body>& response) {
  response.set(http::field::server, "wabah-server");
  // Cross-origin isolation: the web client needs it for precise timers (and threads later).
  response.set("Cross-Origin-Opener-Policy", "same-origin");
  // Browsers isolate a page only when this header and the opener policy above are both present.
  response.set("Cross-Origin-Embedder-Policy", "require-corp");
  // Makes browsers keep to the declared Content-Type instead of guessing one from the bytes.
  response.set("X-Content-Type-Options", "nosniff");
}

// Only the version, method and keep-alive setting of `request` are read, which is why ServeMetrics
// and ServeSignIn can pass a small copy made of just these.
http::response<http::string_body> TextResponse(const http::request<http::string_body>& request,
                                               http::status status, std::string body,
                                               std::string_view contentType = "text/plain; charset=utf-8") {
  http::response<http::string_body> response{status, request.version()};
  AddCommonHeaders(response);
  response.set(http::field::content_type, Bv(contentType));
  response.keep_alive(request.keep_alive());
  // A HEAD answer tells the length of the body it leaves out.
  const size_t size = body.size();
  if (request.method() != http::verb::head) response.body() = std::move(body);
  // Set by hand from the size taken before the move: for HEAD the body is empty, and a length
  // computed from it would say 0. A HEAD for "ok" is answered with length 2 and no body.
  response.content_length(size);
  return response;
}

// The answer to a WebSocket key: the key and the protocol's fixed suffix, hashed and in base64.
std::string AcceptKey(std::string_view key) {
  const std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // Base64 writes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a terminator: a
  // 20-byte digest needs 4 * 7 + 1 = 29 bytes. The returned length, 28, leaves the terminator out.
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(length));
}

// Whether an Accept-Encoding value lists gzip without refusing it (`gzip;q=0`).
bool AcceptsGzip(beast::string_view header) {
  std::string_view rest(header.data(), header.size());
  // Takes one comma-separated item per round. For "br, gzip;q=0.5" the first round skips "br"; the
  // second finds the name "gzip" and a weight that is not zero, and returns true. An empty header
  // lists nothing and gives false.
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const auto semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != "gzip" && name != "x-gzip" && name != "*") continue;
    if (semicolon == std::string_view::npos) return true;
    std::string_view parameter = item.substr(semicolon + 1);
    while (!parameter.empty() && parameter.front() == ' ') parameter.remove_prefix(1);
    // q=0, q=0.0, q=0.00 … refuse it; any other weight takes it.
    if (parameter.rfind("q=0", 0) == 0 && parameter.find_first_not_of("0.", 2) == std::string_view::npos) continue;
    return true;
  }
  return false;
}

// The result points into `target`, which must outlive it. "/ws?x=1" gives "/ws".
std::string_view PathOf(std::string_view target) {
  const auto query = target.find('?');
  return query == std::string_view::npos ? target : target.substr(0, query);
}

}  // namespace

// The stream encrypts only if the front has a TLS context at this moment. The slot keeps the
// connection's place under the connection limits for as long as this session, or the one it hands
// over to, holds it.
HttpSession::HttpSession(FrontContext& front, LoopSocket socket, ShardIndex thread, std::shared_ptr<void> slot)
    : front_(front),
      thread_(thread),
      stream_(std::move(socket), front.Tls()),
      slot_(std::move(slot)),
      tenancy_(front.Loop(thread).Tenancy()) {}

// Posted so that the first read starts on the connection's own executor, whichever thread calls
// this. The session must already be owned by a shared_ptr.
void HttpSession::Run() {
  asio::post(stream_.get_executor(), [self = shared_from_this()] { self->ReadRequest(); });
}

void HttpSession::ReadRequest() {
  // A Beast parser takes a single message, so each request gets a new one. buffer_ is kept, since
  // it may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(kBodyLimit);
  // Sets a new deadline for each request, which also limits how long a kept-alive connection may
  // sit idle.
  stream_.expires_after(front_.Settings().requestTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code error, size_t) { self->OnRequest(error); });
}

void HttpSession::OnRequest(beast::error_code error) {
  // The client closed between two requests, which is the normal end of a connection and is not
  // counted as a close reason. The error variable is reused so that a failing shutdown doesn't
  // throw.
  if (error == http::error::end_of_stream) {
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, error);
    return;
  }
  // The two limit errors come first because they still get an answer; the errors below only count
  // a reason and start nothing more.
  if (error == http::error::header_limit)
    return RefuseRequest(http::status::request_header_fields_too_large, CloseReason::HttpHeaderTooLarge);
  if (error == http::error::body_limit) return RefuseRequest(http::status::payload_too_large, CloseReason::HttpBodyTooLarge);
  if (error == beast::error::timeout) return front_.Metrics().CountClose(CloseReason::HttpTimeout);
  if (error == asio::error::eof || error == asio::error::connection_reset || error == asio::error::operation_aborted)
    return front_.Metrics().CountClose(CloseReason::PeerClosed);
  // A request that does not parse: closed without an answer, as its framing cannot be trusted.
  if (error) return front_.Metrics().CountClose(CloseReason::HttpBadRequest);

  const auto& request = parser_->get();
  const std::string_view target(request.target().data(), request.target().size());
  const std::string_view path = PathOf(target);
  // Asked before the method check below, so that sign-in paths can take methods other than GET and
  // HEAD.
  if (SignInEndpoint::Serves(path)) return ServeSignIn();

  if (beast::websocket::is_upgrade(request)) {
    if (path == "/ws") return Upgrade();
    return Send(TextResponse(request, http::status::not_found, "not found\n"));
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    auto response = TextResponse(request, http::status::method_not_allowed, "method not allowed\n");
    response.set(http::field::allow, "GET, HEAD");
    return Send(std::move(response));
  }
  if (path == "/healthz") return Send(TextResponse(request, http::status::ok, "ok"));
  if (path == "/metrics") return ServeMetrics();
  if (path == "/ws") {
    auto response = TextResponse(request, http::status::upgrade_required, "WebSocket upgrade required\n");
    response.set(http::field::upgrade, "websocket");
    return Send(std::move(response));
  }

  // Reached only by GET and HEAD requests that no fixed path above has taken.
  const auto file = front_.Files().Resolve(target);
  if (!file) return Send(TextResponse(request, http::status::not_found, "not found\n"));
  ServeFile(*file);
}

void HttpSession::ServeFile(const std::filesystem::path& file) {
  const auto& request = parser_->get();
  beast::error_code error;
  http::file_body::value_type body;
  body.open(file.c_str(), beast::file_mode::scan, error);
  if (error) return Send(TextResponse(request, http::status::not_found, "not found\n"));
  // Taken before the compressed copy may replace the body, whose size is then the number of bytes
  // sent. A 1000-byte file with a 300-byte copy is sent with Content-Length 300 and
  // X-Decoded-Length 1000.
  const auto decodedSize = body.size();
  // The copy compressed at build time goes to every client that takes gzip.
  const auto compressed = AcceptsGzip(request[http::field::accept_encoding]) ? front_.Files().Precompressed(file)
                                                                              : std::nullopt;
  if (compressed) {
    // Opened into a body of its own, so that if this fails the plain file is still open and is
    // sent instead.
    http::file_body::value_type gzipBody;
    gzipBody.open(compressed->c_str(), beast::file_mode::scan, error);
    if (!error) body = std::move(gzipBody);
  }
  const bool encoded = compressed && !error;

  // Shared by the HEAD and GET answers, so both carry the same headers. The content type comes
  // from the plain file's name even when the compressed copy is sent.
  const auto setHeaders = [&](auto& response) {
    AddCommonHeaders(response);
    response.set(http::field::content_type, Bv(StaticFiles::ContentType(file)));
    // A name with its content's hash never changes its content; every other name (index.html
    // first) is asked for again each time, so that a new build reaches every player.
    response.set(http::field::cache_control,
                 StaticFiles::NameCarriesHash(file) ? "public, max-age=31536000, immutable" : "no-cache");
    // Sent with the plain file too, so that a cache doesn't hand one client's encoding to another
    // that asked differently.
    response.set(http::field::vary, "Accept-Encoding");
    if (encoded) {
      response.set(http::field::content_encoding, "gzip");
      // What the page's loader counts its progress against: the bytes after decoding.
      response.set("X-Decoded-Length", std::to_string(decodedSize));
    }
    response.keep_alive(request.keep_alive());
  };
  // Read before the body moves into the response.
  const auto size = body.size();
  if (request.method() == http::verb::head) {
    http::response<http::empty_body> response{http::status::ok, request.version()};
    setHeaders(response);
    response.content_length(size);
    return Send(std::move(response));
  }
  http::response<http::file_body> response{std::piecewise_construct, std::make_tuple(std::move(body)),
                                           std::make_tuple(http::status::ok, request.version())};
  setHeaders(response);
  response.content_length(size);
  Send(std::move(response));
}

void HttpSession::Upgrade() {
  const auto& request = parser_->get();
  if (request[http::field::sec_websocket_version] != "13") {
    front_.Metrics().CountClose(CloseReason::HandshakeFailed);
    auto response = TextResponse(request, http::status::upgrade_required, "WebSocket version 13 required\n");
    response.set(http::field::sec_websocket_version, "13");
    return Send(std::move(response));
  }
  // The key is 16 random bytes in base64.
  const auto key = request[http::field::sec_websocket_key];
  // Base64 turns 16 bytes into six groups of four characters, padding included, hence 24.
  if (key.size() != 24) {
    front_.Metrics().CountClose(CloseReason::HandshakeFailed);
    return Send(TextResponse(request, http::status::bad_request, "bad WebSocket key\n"));
  }
  // The buffer given to async_write only points at the text; the handler's copy of the shared
  // pointer keeps it alive until the write ends.
  auto answer = std::make_shared<std::string>(
      "HTTP/1.1 101 Switching Protocols\r\nServer: wabah-server\r\nUpgrade: websocket\r\n"
      "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
      AcceptKey(std::string_view(key.data(), key.size())) + "\r\n\r\n");
  stream_.expires_after(front_.Settings().requestTimeout);
  asio::async_write(stream_, asio::buffer(*answer),
                    [self = shared_from_this(), answer](beast::error_code error, size_t) {
                      if (!error) return self->HandOver();
                      self->front_.Metrics().CountClose(CloseReason::HandshakeFailed);
                    });
}

// Runs only after the 101 answer has gone out completely, so no WebSocket frame can overtake it.
// After this the session has no socket, slot or TLS state left and must not read or send again.
void HttpSession::HandOver() {
  // The request deadline must not carry over to a connection that is meant to stay open.
  stream_.expires_never();
  // Frames the client sent right behind its request are the session's first input.
  const auto data = buffer_.cdata();
  const std::string alreadyRead(static_cast<const char*>(data.data()), data.size());
  const ConnectionId id = front_.NextConnectionId();
  // The new session stays on the same thread, since the socket is bound to that loop. Moving the
  // slot, rather than asking for another, keeps the connection counted once.
  auto session = std::make_shared<WebSocketSession>(front_, stream_.release_socket(), id, thread_, std::move(slot_),
                                                    std::move(tenancy_), stream_.ReleaseTls());
  session->Start(alreadyRead);
}

// For requests given up part way. The parsed message may be incomplete, so the answer doesn't draw
// on it and uses HTTP/1.1. The unread rest of the request would be taken for the next one, so
// keep-alive is off and the connection ends after the write.
void HttpSession::RefuseRequest(http::status status, CloseReason reason) {
  front_.Metrics().CountClose(reason);
  http::response<http::string_body> response{status, 11};
  AddCommonHeaders(response);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = std::string(http::obsolete_reason(status)) + "\n";
  response.keep_alive(false);
  response.prepare_payload();
  Send(std::move(response));
}

void HttpSession::ServeMetrics() {
  const auto& request = parser_->get();
  // Holds the little that TextResponse needs, so that the callback, which runs on a shard's
  // thread, leaves parser_ alone.
  auto head = std::make_shared<http::request<http::string_body>>();
  head->version(request.version());
  head->method(request.method());
  head->keep_alive(request.keep_alive());
  front_.CollectStats([self = shared_from_this(), head](const CoreStats& stats) {
    // Render takes a span over the temporary vector from LoopLoads, which lives until the call
    // returns.
    std::string body = self->front_.Metrics().Render(stats, *self->front_.Kept(), self->front_.LoopLoads());
    body += self->front_.SignIn().RenderMetrics();
    // Stream and response belong to the connection's thread, so only the building of the text
    // happens on the shard's.
    asio::post(self->stream_.get_executor(), [self, head, body = std::move(body)]() mutable {
      self->Send(
          TextResponse(*head, http::status::ok, std::move(body), "text/plain; version=0.0.4; charset=utf-8"));
    });
  });
}

void HttpSession::ServeSignIn() {
  const auto& request = parser_->get();
  auto head = std::make_shared<http::request<http::string_body>>();
  head->version(request.version());
  head->method(request.method());
  head->keep_alive(request.keep_alive());
  // May be called on another thread and after this method has returned, so it owns all it needs
  // and posts the sending back.
  auto reply = [self = shared_from_this(), head](SignInEndpoint::Reply reply) {
    asio::post(self->stream_.get_executor(), [self, head, reply = std::move(reply)]() mutable {
      auto response = TextResponse(*head, static_cast<http::status>(reply.status), std::move(reply.body));
      // Applied after the defaults, so a Content-Type in the reply replaces text/plain.
      for (const auto& [name, value] : reply.headers) response.set(Bv(name), Bv(value));
      self->Send(std::move(response));
    });
  };
  beast::error_code ignored;
  // Fails if the peer is already gone; the address is then passed as an empty string.
  const auto remote = stream_.socket().remote_endpoint(ignored);
  const std::string method(request.method_string().data(), request.method_string().size());
  const std::string target(request.target().data(), request.target().size());
  front_.SignIn().Handle(method, PathOf(target), request.body(), ignored ? "" : remote.address().to_string(),
                          std::move(reply));
}

// async_write keeps only a reference to the message, so it lives on the heap and response_ holds
// it until OnWritten. There is one such member, so a second Send must wait for the first to
// finish.
template <class Response>
void HttpSession::Send(Response response) {
  auto owned = std::make_shared<Response>(std::move(response));
  response_ = owned;
  http::async_write(stream_, *owned,
                    [self = shared_from_this(), close = owned->need_eof()](beast::error_code error, size_t) {
                      self->OnWritten(close, error);
                    });
}

void HttpSession::OnWritten(bool close, beast::error_code error) {
  // Frees the answer, with any file it holds open, before the next request is awaited.
  response_.reset();
  if (error) return;
  if (close) {
    // Closes only the sending side, so the client can still read the end of the answer.
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, error);
    return;
  }
  // Bytes of a pipelined request already in buffer_ are parsed first, before the socket is read
  // again.
  ReadRequest();
}

}  // namespace wabah::server
