/*
 * Turns server messages into single lines of JSON. NotificationLine visits the message variant,
 * overload resolution picks the Line function for the type it holds, and Dump writes the resulting
 * object as text. Each object starts with an "event" key that names its kind, so a reader can
 * choose by that first. A message type with no matching Line overload does not compile, so adding
 * one to the variant means adding one here.
 */
#include "app/cli/notification_printer.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace wabah::cli {
namespace {

// Keys stay in the order they are written, so a line reads the same every time.
using Json = nlohmann::ordered_json;

// The indent of -1 gives the compact form, and JSON escapes line breaks inside strings, so the
// result stays on one line whatever a peer typed. The replace handler puts U+FFFD where the
// default one would throw.
std::string Dump(const Json& line) {
  // Nicknames and texts come from other peers: bytes that are not UTF-8 must not stop the output.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A float shown with the fewest digits that read back as the same float (0.1, not 0.100000001).
double Shortest(float value) {
  // nlohmann stores numbers as double, and widening 0.1f directly would print 0.10000000149011612.
  // Going through the float's shortest text, "0.1", gives the double that prints as 0.1.
  char text[32];
  // to_chars writes no terminator, so one byte is held back for the null that strtod needs.
  const auto result = std::to_chars(text, text + sizeof(text) - 1, value);
  *result.ptr = '\0';
  return std::strtod(text, nullptr);
}

// Each argument keeps its own JSON type, so the integer 7 prints as 7 and the text 7 as "7".
// Starting from an array makes an empty list print as [] and not as null.
Json Args(const net::ActionArgs& args) {
  Json out = Json::array();
  for (const auto& arg : args) std::visit([&](const auto& value) { out.push_back(value); }, arg);
  return out;
}

Json Options(const net::RoomOptions& options) {
  Json out = {
      {"event", "props"},           {"max", options.maxPlayers},        {"open", options.open},
      {"visible", options.visible}, {"playerTtl", options.playerTtlMs}, {"emptyTtl", options.emptyTtlMs}};
  out["properties"] = Json::object();
  for (const auto& [key, value] : options.properties) out["properties"][key] = value;
  return out;
}

// The three ways into an existing room share one event name. The return after the switch serves
// Other and any value outside the enum.
std::string_view FailureEvent(net::Operation operation) {
  switch (operation) {
    case net::Operation::Join:
    case net::Operation::JoinRandom:
    case net::Operation::Rejoin:
      return "joinFailed";
    case net::Operation::Create:
      return "createFailed";
    case net::Operation::Hello:
      return "helloFailed";
    case net::Operation::Leave:
      return "leaveFailed";
    case net::Operation::SetOptions:
      return "setFailed";
    case net::Operation::Other:
      break;
  }
  return "failed";
}

// The unnamed second parameter is the current time. Each overload takes it so that the visitor can
// call them all alike, though only the one for Pong uses it.
Json Line(const net::Welcome& welcome, uint64_t) {
  return {{"event", "connected"}, {"region", welcome.region}};
}

Json Line(const net::Joined& joined, uint64_t) {
  Json players = Json::array();
  for (const auto& player : joined.room.players) {
    players.push_back({{"actor", player.actor}, {"nick", player.nickname}, {"active", player.active}});
  }
  return {{"event", "joined"},          {"room", joined.room.name},
          {"actor", joined.localActor}, {"master", joined.room.master},
          {"players", players},         {"rejoined", joined.rejoined}};
}

// The operation shows only through the event name; the code is printed as a plain number.
Json Line(const net::OperationFailed& failed, uint64_t) {
  return {{"event", FailureEvent(failed.operation)},
          {"code", static_cast<uint16_t>(failed.code)},
          {"message", failed.message}};
}

Json Line(const net::Refused& refused, uint64_t) {
  return {{"event", "refused"}, {"code", static_cast<uint16_t>(refused.code)}, {"reason", refused.reason}};
}

Json Line(const net::PlayerEntered& entered, uint64_t) {
  return {{"event", "entered"},
          {"actor", entered.player.actor},
          {"nick", entered.player.nickname},
          {"returned", entered.returned}};
}

Json Line(const net::PlayerLeft& left, uint64_t) {
  return {{"event", "left"}, {"actor", left.actor}, {"inactive", left.inactive}};
}

Json Line(const net::MasterChanged& changed, uint64_t) {
  return {{"event", "master"}, {"actor", changed.master}};
}

// Only what changed.
Json Line(const net::RoomOptionsChanged& changed, uint64_t) {
  Json out = {{"event", "props"}};
  // A key is written only when its optional is set, so "open": false means the room was closed,
  // and no open key means that setting did not change.
  if (changed.open) out["open"] = *changed.open;
  if (changed.visible) out["visible"] = *changed.visible;
  if (changed.playerTtlMs) out["playerTtl"] = *changed.playerTtlMs;
  if (changed.emptyTtlMs) out["emptyTtl"] = *changed.emptyTtlMs;
  // Written even when no property changed, so a reader finds an object here in each props line
  // from this function.
  out["properties"] = Json::object();
  for (const auto& [key, value] : changed.properties) out["properties"][key] = value;
  return out;
}

Json Line(const net::NicknameChanged& changed, uint64_t) {
  return {{"event", "nick"}, {"actor", changed.actor}, {"nick", changed.nickname}};
}

Json Line(const net::ActionDelivered& action, uint64_t) {
  return {{"event", "action"},   {"from", action.sender},     {"view", action.view},
          {"name", action.name}, {"args", Args(action.args)}, {"replayed", action.replayed}};
}

Json Line(const net::SceneSwitched& scene, uint64_t) {
  return {{"event", "scene"}, {"index", scene.sceneIndex}, {"replayed", scene.replayed}};
}

Json Line(const net::ObjectCreated& object, uint64_t) {
  return {{"event", "object"},       {"from", object.creator},     {"view", object.view},
          {"path", object.path},     {"x", Shortest(object.x)},    {"y", Shortest(object.y)},
          {"z", Shortest(object.z)}, {"replayed", object.replayed}};
}

Json Line(const net::ObjectsDestroyed& destroyed, uint64_t) {
  return {{"event", "objectsDestroyed"}, {"owner", destroyed.owner}};
}

Json Line(const net::LeftRoom&, uint64_t) { return {{"event", "leftRoom"}}; }

// This line and the two after it print their sequence number under the same key, item, so a script
// can match them with each other.
Json Line(const net::Sequenced& sequenced, uint64_t) { return {{"event", "sequenced"}, {"item", sequenced.sequence}}; }

Json Line(const net::CaughtUp& caughtUp, uint64_t) { return {{"event", "caughtUp"}, {"item", caughtUp.sequence}}; }

Json Line(const net::TablesDiffer& differ, uint64_t) {
  return {{"event", "tablesDiffer"}, {"item", differ.sequence}, {"actors", differ.actors}};
}

Json Line(const net::Pong& pong, uint64_t nowUs) {
  // A pong for a ping stamped later than now cannot be ours; it shows as no time at all.
  const uint64_t elapsedUs = nowUs >= pong.clientTimeUs ? nowUs - pong.clientTimeUs : 0;
  // The clock counts microseconds and the output is in milliseconds: a ping stamped 4000 and
  // answered at 5250 prints 1.25.
  return {{"event", "pong"}, {"rtt_ms", static_cast<double>(elapsedUs) / 1000.0}};
}

}  // namespace

std::string NotificationLine(const net::ServerMessage& message, uint64_t nowUs) {
  return Dump(std::visit([&](const auto& m) { return Line(m, nowUs); }, message));
}

// A lost connection has no server message behind it, so this line is built directly, but it passes
// through Dump for the same handling of bad bytes.
std::string DisconnectedLine(std::string_view reason) {
  return Dump(Json{{"event", "disconnected"}, {"reason", reason}});
}

}  // namespace wabah::cli
