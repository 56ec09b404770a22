#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <filesystem>
#include <memory>
#include <optional>

#include "server/front/front_context.h"
#include "server/front/front_stream.h"

namespace wabah::server {

// A connection before it becomes a WebSocket: answers /healthz, /metrics and static files,
// keeps the connection alive between requests, and hands an upgrade on /ws to a
// WebSocketSession. Its socket belongs to the loop of `thread`, where everything it does runs.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // `slot` is the connection's place under the connection limits (see FrontContext::Admit).
  HttpSession(FrontContext& front, LoopSocket socket, ShardIndex thread, std::shared_ptr<void> slot);

  void Run();

 private:
  void ReadRequest();
  void OnRequest(boost::beast::error_code error);
  void ServeFile(const std::filesystem::path& file);
  // Answers a request the parser would not take with `status`, then closes.
  void RefuseRequest(boost::beast::http::status status, CloseReason reason);
  void Upgrade();
  void HandOver();
  void ServeMetrics();
  void ServeSignIn();
  template <class Response>
  void Send(Response response);
  void OnWritten(bool close, boost::beast::error_code error);

  FrontContext& front_;
  const ShardIndex thread_;
  FrontStream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::shared_ptr<void> response_;  // the response being written
  std::shared_ptr<void> slot_;
  LoopTenancy tenancy_;  // counts the connection on its thread from its accept; the WebSocket takes it over
};

}  // namespace wabah::server
