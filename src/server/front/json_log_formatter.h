#pragma once

#include <spdlog/formatter.h>

#include <memory>

namespace wabah::server {

// Log lines as JSON objects, one a line, for log collectors:
// {"time":"2026-12-24T07:10:00.123456Z","level":"info","logger":"wabah-server","message":"…"}.
// The message is escaped, so a room name or a reason with quotes or control characters cannot
// break the line.
class JsonLogFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& out) override;
  std::unique_ptr<spdlog::formatter> clone() const override;
};

}  // namespace wabah::server
