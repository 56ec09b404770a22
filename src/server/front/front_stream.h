#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/system/error_code.hpp>
#include <memory>
#include <string>
#include <utility>

#include "server/front/event_loop.h"
#include "server/front/tls_channel.h"

namespace wabah::server {

// The stream an HTTP session reads and writes: a TCP stream with timeouts, through a TlsChannel
// when the server has a certificate. Plain connections go straight to the TCP stream. At an
// upgrade the socket and the channel are handed to the WebSocket session as they are.
class FrontStream {
 public:
  using Tcp = boost::beast::basic_stream<boost::asio::ip::tcp, LoopExecutor>;
  using executor_type = Tcp::executor_type;

  FrontStream(LoopSocket socket, const TlsContext* tls)
      : tcp_(std::move(socket)), tls_(tls ? std::make_unique<TlsChannel>(*tls) : nullptr) {}

  executor_type get_executor() { return tcp_.get_executor(); }
  Tcp& Lowest() { return tcp_; }
  LoopSocket& socket() { return tcp_.socket(); }
  void expires_after(std::chrono::steady_clock::duration after) { tcp_.expires_after(after); }
  void expires_never() { tcp_.expires_never(); }
  LoopSocket release_socket() { return tcp_.release_socket(); }
  // The TLS state, for the session that takes the connection over; none on a plain connection.
  std::unique_ptr<TlsChannel> ReleaseTls() { return std::move(tls_); }

  template <class Buffers, class Handler>
  auto async_read_some(const Buffers& buffers, Handler&& handler) {
    if (!tls_) return tcp_.async_read_some(buffers, std::forward<Handler>(handler));
    return boost::asio::async_compose<Handler, void(boost::system::error_code, size_t)>(
        ReadOp<Buffers>{*this, buffers}, handler, tcp_);
  }

  template <class Buffers, class Handler>
  auto async_write_some(const Buffers& buffers, Handler&& handler) {
    if (!tls_) return tcp_.async_write_some(buffers, std::forward<Handler>(handler));
    return boost::asio::async_compose<Handler, void(boost::system::error_code, size_t)>(
        WriteOp<Buffers>{*this, buffers}, handler, tcp_);
  }

 private:
  // Decrypts into the first buffer; sends what the channel has to say first (the handshake);
  // reads the socket while the channel needs more.
  template <class Buffers>
  struct ReadOp {
    FrontStream& stream;
    Buffers buffers;
    enum class Step { Start, Flushing, Reading, Done } step = Step::Start;
    size_t got = 0;

    template <class Self>
    void operator()(Self& self, boost::system::error_code error = {}, size_t count = 0) {
      auto& tls = *stream.tls_;
      switch (step) {
        case Step::Start:
          break;
        case Step::Flushing:
          if (error) return self.complete(error, 0);
          stream.out_.clear();
          break;
        case Step::Reading:
          if (error) return self.complete(error, 0);
          tls.Feed(std::string_view(stream.in_.data(), count));
          break;
        case Step::Done:
          stream.out_.clear();
          return self.complete(error, error ? 0 : got);
      }
      const auto buffer = *boost::asio::buffer_sequence_begin(buffers);
      const auto result = tls.Read(static_cast<char*>(buffer.data()), buffer.size(), got);
      tls.TakeOutput(stream.out_);
      if (!stream.out_.empty()) {
        step = result == TlsChannel::ReadResult::Data ? Step::Done : Step::Flushing;
        return boost::asio::async_write(stream.tcp_, boost::asio::buffer(stream.out_), std::move(self));
      }
      switch (result) {
        case TlsChannel::ReadResult::Data:
          // Never complete inside the initiating call.
          step = Step::Done;
          return boost::asio::post(stream.tcp_.get_executor(), std::move(self));
        case TlsChannel::ReadResult::Closed:
          step = Step::Done;
          return self.complete(boost::asio::error::eof, 0);
        case TlsChannel::ReadResult::Failed:
          step = Step::Done;
          return self.complete(boost::asio::error::connection_aborted, 0);
        case TlsChannel::ReadResult::NeedInput:
          break;
      }
      step = Step::Reading;
      stream.in_.resize(16 * 1024);
      stream.tcp_.async_read_some(boost::asio::buffer(stream.in_), std::move(self));
    }
  };

  template <class Buffers>
  struct WriteOp {
    FrontStream& stream;
    Buffers buffers;
    size_t taken = 0;
    bool started = false;
    bool failed = false;

    template <class Self>
    void operator()(Self& self, boost::system::error_code error = {}, size_t = 0) {
      if (started) {
        stream.writing_.clear();
        return self.complete(failed ? boost::asio::error::connection_aborted : error, error || failed ? 0 : taken);
      }
      started = true;
      std::string plain(std::min<size_t>(boost::asio::buffer_size(buffers), 64 * 1024), '\0');
      taken = boost::asio::buffer_copy(boost::asio::buffer(plain), buffers);
      plain.resize(taken);
      if (!stream.tls_->Write(plain)) {
        failed = true;
        return boost::asio::post(stream.tcp_.get_executor(), std::move(self));
      }
      stream.tls_->TakeOutput(stream.writing_);
      boost::asio::async_write(stream.tcp_, boost::asio::buffer(stream.writing_), std::move(self));
    }
  };

  Tcp tcp_;
  std::unique_ptr<TlsChannel> tls_;
  std::string in_;       // ciphertext read, before the channel takes it
  std::string out_;      // what the channel has to say while reading
  std::string writing_;  // the ciphertext of a write
};

}  // namespace wabah::server
