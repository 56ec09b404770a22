#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace wabah::bot {

// One line of wabah-bot's standard input.
struct BotCommand {
  enum class Kind { Press, Tap, Type, Choose, Frames, Wait, Table, Status, Quit };
  Kind kind = Kind::Quit;
  // The scene object a command works on. A tap takes the rest of the line as the name, since
  // city names hold blanks ("Banda Aceh").
  std::string object;
  // The text typed by `type`: the rest of the line after the object's name.
  std::string text;
  // The option of `choose`, the frame count of `frames`, the milliseconds of `wait`.
  int number = 0;
};

struct BotCommandError {
  std::string message;
};

using BotCommandResult = std::variant<BotCommand, BotCommandError>;

// Parses one line. Blank lines are not commands and are refused like any unknown word, so the
// caller can tell the writer of the script.
BotCommandResult ParseBotCommand(std::string_view line);

// The commands, one a line, for --help.
std::string_view BotCommandSummary();

}  // namespace wabah::bot
