/*
 * Turns one line of text into a BotCommand or a BotCommandError and keeps no state between calls.
 * The line is split into a command word and a remainder, and the branch for that word decides how
 * the remainder is read: as nothing, as one name, as a name and a text, or as a number. Parsing
 * works on views into the caller's line; what the result keeps is copied into strings, so it may
 * outlive the line.
 */
#include "app/bot/bot_command.h"

#include <charconv>
#include <limits>

namespace wabah::bot {
namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  // Text of blanks alone has to leave here, since substr throws when it starts at npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits off the first word; `rest` keeps the remainder without its leading blanks.
std::string_view FirstWord(std::string_view text, std::string_view& rest) {
  text = Trim(text);
  const size_t end = text.find_first_of(kBlanks);
  if (end == std::string_view::npos) {
    rest = {};
    return text;
  }
  // Blanks inside the remainder stay: "type  Name  Ann B" gives "type" and "Name  Ann B".
  rest = Trim(text.substr(end));
  return text.substr(0, end);
}

bool ParseCount(std::string_view text, int maximum, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check refuses "12x". Empty
  // text and values beyond int come back as errors, and `out` keeps its old value on every
  // refusal.
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > maximum) return false;
  out = value;
  return true;
}

BotCommandError Error(std::string message) { return {std::move(message)}; }

}  // namespace

BotCommandResult ParseBotCommand(std::string_view line) {
  std::string_view rest;
  const std::string_view word = FirstWord(line, rest);
  using Kind = BotCommand::Kind;
  BotCommand command;

  if (word == "table" || word == "status" || word == "quit") {
    if (!rest.empty()) return Error(std::string(word) + " takes nothing after it");
    command.kind = word == "table" ? Kind::Table : word == "status" ? Kind::Status : Kind::Quit;
    return command;
  }
  if (word == "press" || word == "tap") {
    if (rest.empty()) return Error(std::string(word) + " needs an object name");
    command.kind = word == "press" ? Kind::Press : Kind::Tap;
    command.object = std::string(rest);
    return command;
  }
  if (word == "type") {
    std::string_view text;
    const std::string_view object = FirstWord(rest, text);
    if (object.empty()) return Error("type needs an object name and a text");
    command.kind = Kind::Type;
    command.object = std::string(object);
    command.text = std::string(text);
    return command;
  }
  if (word == "choose") {
    std::string_view index;
    const std::string_view object = FirstWord(rest, index);
    // The name ends at the first blank here: "choose A B 2" leaves "B 2" as the index and is
    // refused.
    if (object.empty() || !ParseCount(index, std::numeric_limits<int>::max(), command.number)) {
      return Error("choose needs an object name and an option index >= 0");
    }
    command.kind = Kind::Choose;
    command.object = std::string(object);
    return command;
  }
  if (word == "frames" || word == "wait") {
    // An hour at most, in either unit, so a typo cannot stall a script for days.
    const int maximum = word == "frames" ? 60 * 60 * 60 : 60 * 60 * 1000;
    if (!ParseCount(rest, maximum, command.number)) {
      return Error(std::string(word) + " needs a whole number from 0 to " + std::to_string(maximum));
    }
    command.kind = word == "frames" ? Kind::Frames : Kind::Wait;
    return command;
  }
  if (word.empty()) return Error("empty line");
  return Error("unknown command '" + std::string(word) + "'");
}

std::string_view BotCommandSummary() {
  return "press OBJECT | tap OBJECT | type OBJECT TEXT | choose OBJECT INDEX | frames N | wait MS | table | "
         "status | quit";
}

}  // namespace wabah::bot
