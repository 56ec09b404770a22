/*
 * Turns a seat into a JSON object and back, where reading accepts the text only if all four
 * entries have the right type and range, so the caller gets a whole seat or nothing.
 */
#include "rooms/stored_seat.h"

#include <nlohmann/json.hpp>

namespace wabah::rooms {
namespace {

constexpr size_t kMaxText = 256;

}  // namespace

std::string StoredSeat::ToText() const {
  return nlohmann::ordered_json{
      {"room", roomName}, {"template", playerRoleNameTemp}, {"turn", numberInRoomTemp}, {"city", lastTownId}}
      .dump();
}

std::optional<StoredSeat> StoredSeat::FromText(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which is no object and
  // ends as nullopt below.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto textOf = [&](const char* key) -> std::optional<std::string> {
    auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    std::string value = found->get<std::string>();
    if (value.size() > kMaxText) return std::nullopt;
    return value;
  };
  auto numberOf = [&](const char* key) -> std::optional<int> {
    auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    // Read as 64 bits so that the range is checked before narrowing: 5000000000 is refused, not
    // cut down to an int.
    const auto value = found->get<int64_t>();
    if (value < 0 || value > 1000000) return std::nullopt;
    return static_cast<int>(value);
  };
  auto room = textOf("room");
  auto templateName = textOf("template");
  auto turn = numberOf("turn");
  auto city = numberOf("city");
  if (!room || room->empty() || !templateName || !turn || !city) return std::nullopt;
  return StoredSeat{*room, *templateName, *turn, *city};
}

}  // namespace wabah::rooms
