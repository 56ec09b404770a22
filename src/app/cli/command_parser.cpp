/*
 * Turns one typed line into either a Command or a ParseError whose text can be shown to the user.
 * ParseCommand splits the line into words, chooses a branch by the first word, and either builds
 * the command on the spot or passes the words to the function for the longer forms. Errors travel
 * back as the other alternative of a variant, and the first one found ends the parse. Nothing is
 * kept between calls, so each line is judged on its own.
 */
#include "app/cli/command_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace wabah::cli {
namespace {

// Quotes and escapes are already stripped from the text, so the flag is the one trace left of how
// the word was typed.
struct Word {
  std::string text;
  bool whollyQuoted = false;  // one quoted part and nothing else, so always a text
};

using Words = std::vector<Word>;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Quoted parts join the bare characters they touch: prop:motto="a b" is one word, prop:motto=a b,
// and is not wholly quoted. An empty pair of quotes standing alone still makes a word, with empty
// text.
std::variant<Words, ParseError> SplitWords(std::string_view line) {
  Words words;
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    Word word;
    int quotedParts = 0;
    bool bareChars = false;
    while (i < line.size() && !IsBlank(line[i])) {
      if (line[i] != '"') {
        word.text.push_back(line[i++]);
        bareChars = true;
        continue;
      }
      ++quotedParts;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          word.text.push_back(c);
          continue;
        }
        // The length test must come first, because a line may end right after the backslash and
        // line[i] would then be past the end.
        if (i == line.size() || (line[i] != '"' && line[i] != '\\')) {
          return ParseError{"only \\\" and \\\\ may follow a backslash in a quoted text"};
        }
        word.text.push_back(line[i++]);
      }
      // Reaching the end of the line also ends the inner loop, so the flag tells that case from a
      // closing quote that happens to be the last character.
      if (!closed) return ParseError{"a quoted text is not closed"};
    }
    // Typing "5" sets this, while "a""b" (two parts) and x"5" (bare characters) do not. Only
    // ParseSend and the test for a # line look at it.
    word.whollyQuoted = quotedParts == 1 && !bareChars;
    words.push_back(std::move(word));
  }
  return words;
}

// The whole text must be the number. from_chars skips no blanks and takes no plus sign, 12x fails
// because it stops before the end, and 256 read as uint8_t fails as out of range instead of
// wrapping to 0.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
  Int value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end || text.empty()) return std::nullopt;
  return value;
}

// Follows the same whole-text rule as ParseInteger. from_chars also reads inf and nan as numbers,
// so the isfinite test is what keeps them out of coordinates.
std::optional<float> ParseFloat(std::string_view text) {
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end || text.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

// The room settings `create` and `set` share, each written KEY=VALUE.
struct Settings {
  // An empty optional means the setting was not typed. ParseCreate replaces it with a default,
  // while ParseSet passes it on empty, so the two cases must stay distinct.
  std::optional<uint8_t> maxPlayers;
  std::optional<bool> open;
  std::optional<bool> visible;
  std::optional<int32_t> playerTtlMs;
  std::optional<int32_t> emptyTtlMs;
  net::RoomProperties properties;
};

// Tells ReadSetting which command it reads for; the one difference is that max belongs to create
// alone.
enum class SettingsOf { Create, Set };

std::optional<ParseError> ReadSetting(const std::string& word, SettingsOf of, Settings& settings) {
  // The split is at the first equals sign, so a value may hold more of them: prop:sum=1+1=2 gives
  // the key prop:sum and the value 1+1=2.
  const size_t equals = word.find('=');
  if (equals == std::string::npos) return ParseError{"expected KEY=VALUE, not '" + word + "'"};
  const std::string key = word.substr(0, equals);
  const std::string value = word.substr(equals + 1);

  constexpr std::string_view kProp = "prop:";
  // compare clamps its length to the key, so a key shorter than the prefix simply does not match.
  if (key.compare(0, kProp.size(), kProp) == 0) {
    const std::string name = key.substr(kProp.size());
    if (name.empty()) return ParseError{"a property needs a name: prop:NAME=VALUE"};
    // emplace leaves an existing entry alone and reports it, which is how a repeated property is
    // noticed.
    if (!settings.properties.emplace(name, value).second)
      return ParseError{"property " + name + " given twice"};
    return std::nullopt;
  }

  // Fills one slot at most once. Both tests ask whether the optional holds something, not what it
  // holds, so open=0 is a good value and a second open= after it is still refused.
  auto once = [&](auto& slot, auto parsed, std::string_view expected) -> std::optional<ParseError> {
    if (!parsed) return ParseError{key + " expects " + std::string(expected) + ", not '" + value + "'"};
    if (slot) return ParseError{key + " given twice"};
    slot = *parsed;
    return std::nullopt;
  };
  // Under set this test fails, and max falls through to the unknown-setting error at the end.
  if (key == "max" && of == SettingsOf::Create) {
    return once(settings.maxPlayers, ParseInteger<uint8_t>(value), "a number of players from 0 to 255");
  }
  if (key == "open") return once(settings.open, ParseFlag(value), "0 or 1");
  if (key == "visible") return once(settings.visible, ParseFlag(value), "0 or 1");
  if (key == "playerTtl") return once(settings.playerTtlMs, ParseInteger<int32_t>(value), "milliseconds");
  if (key == "emptyTtl") return once(settings.emptyTtlMs, ParseInteger<int32_t>(value), "milliseconds");
  return ParseError{"unknown setting '" + key + "'"};
}

// Reads from index `first` to the end and stops at the leftmost bad word. The index skips what
// precedes the settings: 2 after create NAME, 1 after set.
std::variant<Settings, ParseError> ReadSettings(const Words& words, size_t first, SettingsOf of) {
  Settings settings;
  for (size_t i = first; i < words.size(); ++i) {
    if (auto error = ReadSetting(words[i].text, of, settings)) return *error;
  }
  return settings;
}

ParseResult Request(net::ClientMessage message) { return Command{ServerRequest{std::move(message)}}; }

ParseError WrongCount(std::string_view usage) { return ParseError{"usage: " + std::string(usage)}; }

ParseResult ParseCreate(const Words& words) {
  if (words.size() < 2) return WrongCount("create NAME [max=N] [open=0|1] [visible=0|1] [prop:KEY=VALUE]...");
  auto read = ReadSettings(words, 2, SettingsOf::Create);
  if (auto* error = std::get_if<ParseError>(&read)) return *error;
  auto& settings = std::get<Settings>(read);
  net::CreateRoom create{words[1].text, {}};
  net::RoomOptions& options = create.options;
  // Settings that were not typed become 0 or true here, so max=0 and no max at all give the same
  // message.
  options.maxPlayers = settings.maxPlayers.value_or(0);
  options.open = settings.open.value_or(true);
  options.visible = settings.visible.value_or(true);
  options.playerTtlMs = settings.playerTtlMs.value_or(0);
  options.emptyTtlMs = settings.emptyTtlMs.value_or(0);
  options.properties = std::move(settings.properties);
  return Request(std::move(create));
}

ParseResult ParseSet(const Words& words) {
  // A bare set would change nothing, so at least one setting is required.
  if (words.size() < 2) {
    return WrongCount("set open=0|1 | visible=0|1 | playerTtl=MS | emptyTtl=MS | prop:KEY=VALUE ...");
  }
  auto read = ReadSettings(words, 1, SettingsOf::Set);
  if (auto* error = std::get_if<ParseError>(&read)) return *error;
  auto& settings = std::get<Settings>(read);
  return Request(net::SetRoomOptions{settings.open, settings.visible, settings.playerTtlMs,
                                     settings.emptyTtlMs, std::move(settings.properties)});
}

ParseResult ParseSend(const Words& words) {
  constexpr std::string_view kUsage = "send VIEW NAME GROUP [ARG]... (ARG: an integer or a \"quoted text\")";
  // The count includes the command word, so 4 means VIEW, NAME and GROUP are present; the
  // arguments start at index 4 and may be absent.
  if (words.size() < 4) return WrongCount(kUsage);
  const auto view = ParseInteger<net::ViewId>(words[1].text);
  if (!view) return ParseError{"VIEW must be a non-negative integer, not '" + words[1].text + "'"};
  if (words[2].text.empty()) return ParseError{"the action needs a name"};
  const auto target = net::ActionTargetFromName(words[3].text);
  if (!target) {
    return ParseError{"GROUP must be All, AllBuffered, OthersBuffered, Master or AllViaServer, not '" +
                      words[3].text + "'"};
  }
  net::SendAction send{*view, words[2].text, *target, {}};
  for (size_t i = 4; i < words.size(); ++i) {
    // Quoting is tested before the number, so it decides the type: 7 is sent as an integer and "7"
    // as a text. A bare word that is no 32-bit integer is refused.
    if (words[i].whollyQuoted) {
      send.args.emplace_back(words[i].text);
    } else if (const auto number = ParseInteger<int32_t>(words[i].text)) {
      send.args.emplace_back(*number);
    } else {
      return ParseError{"argument '" + words[i].text + "' is neither a 32-bit integer nor a \"quoted text\""};
    }
  }
  return Request(std::move(send));
}

ParseResult ParseCreateObject(const Words& words) {
  if (words.size() != 5) return WrongCount("create-object PATH X Y Z");
  CreateObjectRequest create{words[1].text};
  // Ties the words at 2, 3 and 4 to x, y and z, so one loop can read all three.
  float* axes[] = {&create.x, &create.y, &create.z};
  for (int i = 0; i < 3; ++i) {
    const auto value = ParseFloat(words[2 + i].text);
    if (!value) return ParseError{"a coordinate must be a number, not '" + words[2 + i].text + "'"};
    *axes[i] = *value;
  }
  return Command{create};
}

}  // namespace

// Splitting comes before the command name is looked at, so an unclosed quote is reported even when
// the command is unknown.
ParseResult ParseCommand(std::string_view line) {
  auto split = SplitWords(line);
  if (auto* error = std::get_if<ParseError>(&split)) return *error;
  const Words& words = std::get<Words>(split);
  // Only a bare # at the start of the first word makes a comment; a quoted "#x" goes on and is
  // looked up as a command.
  if (words.empty() || (!words[0].whollyQuoted && words[0].text.starts_with('#')))
    return Command{NoCommand{}};

  const std::string& name = words[0].text;
  const size_t argCount = words.size() - 1;
  // Checks the argument count before calling `make`, so the lambdas passed in may read words[1]
  // without a test of their own.
  auto exactly = [&](size_t count, std::string_view usage, auto make) -> ParseResult {
    if (argCount != count) return WrongCount(usage);
    return make();
  };
  if (name == "create") return ParseCreate(words);
  if (name == "join") {
    return exactly(1, "join NAME", [&] { return Request(net::JoinRoom{words[1].text}); });
  }
  if (name == "random") return exactly(0, "random", [] { return Request(net::JoinRandomRoom{}); });
  if (name == "rejoin") {
    return exactly(1, "rejoin NAME", [&] { return Request(net::RejoinRoom{words[1].text}); });
  }
  if (name == "leave") {
    if (argCount == 0) return Request(net::LeaveRoom{false});
    if (argCount == 1 && words[1].text == "inactive") return Request(net::LeaveRoom{true});
    return WrongCount("leave [inactive]");
  }
  if (name == "set") return ParseSet(words);
  if (name == "send") return ParseSend(words);
  if (name == "load") {
    return exactly(1, "load SCENE", [&]() -> ParseResult {
      const auto scene = ParseInteger<int32_t>(words[1].text);
      if (!scene) return ParseError{"SCENE must be an integer, not '" + words[1].text + "'"};
      return Request(net::LoadScene{*scene});
    });
  }
  if (name == "create-object") return ParseCreateObject(words);
  if (name == "nick") {
    return exactly(1, "nick NAME", [&] { return Request(net::SetNickname{words[1].text}); });
  }
  if (name == "drop") return exactly(0, "drop", [] { return ParseResult{Command{DropConnection{}}}; });
  if (name == "reconnect") {
    return exactly(0, "reconnect", [] { return ParseResult{Command{Reconnect{Reconnect::Then::Nothing}}}; });
  }
  if (name == "reconnect-rejoin") {
    return exactly(0, "reconnect-rejoin",
                   [] { return ParseResult{Command{Reconnect{Reconnect::Then::RejoinLastRoom}}}; });
  }
  if (name == "wait") {
    return exactly(1, "wait MS", [&]() -> ParseResult {
      // The unsigned type refuses a minus sign and caps the wait at 4294967295 ms, a little under
      // 50 days.
      const auto ms = ParseInteger<uint32_t>(words[1].text);
      if (!ms) return ParseError{"MS must be a non-negative integer, not '" + words[1].text + "'"};
      return Command{Wait{std::chrono::milliseconds(*ms)}};
    });
  }
  if (name == "ping") return exactly(0, "ping", [] { return ParseResult{Command{PingRequest{}}}; });
  if (name == "quit") return exactly(0, "quit", [] { return ParseResult{Command{Quit{}}}; });
  return ParseError{"unknown command '" + name + "'"};
}

// The text is kept by hand, apart from the branches of ParseCommand, so a new command has to be
// added in both places. It is a literal, so the returned view stays valid for the whole run.
std::string_view CommandSummary() {
  return "create NAME [max=N] [open=0|1] [visible=0|1] [playerTtl=MS] [emptyTtl=MS] [prop:KEY=VALUE]... | "
         "join NAME | random | rejoin NAME | leave [inactive] | "
         "set open=0|1|visible=0|1|playerTtl=MS|emptyTtl=MS|prop:KEY=VALUE ... | "
         "send VIEW NAME GROUP [ARG]... | load SCENE | create-object PATH X Y Z | nick NAME | "
         "drop | reconnect | reconnect-rejoin | wait MS | ping | quit";
}

}  // namespace wabah::cli
