/*
 * Builds a log record as one JSON line by appending straight to spdlog's output buffer, in a fixed
 * order of fields: time, level, logger, message. Only the logger name and the message go through
 * the escaper, since the other values come from the formatter itself and from spdlog's level
 * names. The formatter holds no state, so a clone is simply a new object.
 */
#include "server/front/json_log_formatter.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/fmt/fmt.h>

#include <chrono>
#include <ctime>
#include <string_view>

namespace wabah::server {
namespace {

void Append(spdlog::memory_buf_t& out, std::string_view text) { out.append(text.data(), text.data() + text.size()); }

void AppendEscaped(spdlog::memory_buf_t& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    switch (c) {
      case '"': Append(out, "\\\""); break;
      case '\\': Append(out, "\\\\"); break;
      case '\n': Append(out, "\\n"); break;
      case '\r': Append(out, "\\r"); break;
      case '\t': Append(out, "\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          const char escaped[] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xf], kHex[c & 0xf]};
          Append(out, std::string_view(escaped, sizeof(escaped)));
        } else {
          out.push_back(c);
        }
    }
  }
}

}  // namespace

void JsonLogFormatter::format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& out) {
  const auto time = message.time;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // Only the part below a second, as strftime writes the whole seconds. Padding to six digits
  // turns 1234 microseconds into .001234.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() % 1000000;
  char stamp[40];
  const size_t length = std::strftime(stamp, sizeof(stamp), "%Y-%m-%dT%H:%M:%S", &utc);
  Append(out, "{\"time\":\"");
  Append(out, std::string_view(stamp, length));
  const std::string fraction = fmt::format(".{:06d}Z", micros);
  Append(out, fraction);
  Append(out, "\",\"level\":\"");
  const auto level = spdlog::level::to_string_view(message.level);
  Append(out, std::string_view(level.data(), level.size()));
  Append(out, "\",\"logger\":\"");
  AppendEscaped(out, std::string_view(message.logger_name.data(), message.logger_name.size()));
  Append(out, "\",\"message\":\"");
  AppendEscaped(out, std::string_view(message.payload.data(), message.payload.size()));
  Append(out, "\"}\n");
}

std::unique_ptr<spdlog::formatter> JsonLogFormatter::clone() const { return std::make_unique<JsonLogFormatter>(); }

}  // namespace wabah::server
