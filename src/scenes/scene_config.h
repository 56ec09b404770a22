#pragma once

// Reading the scene configuration files of data/: each file kind (MenuSceneConfig,
// GameSceneConfig) reads its entries through a ConfigReader, which stops at the first broken
// entry and words the refusal as "<file>: <entry>: <rule>", for example
// "menu_scene.json: multiplayerScene: must be a scene index >= 1".

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wabah::scenes {

// A loaded configuration, or why the file was refused.
template <class T>
struct ConfigResult {
  std::optional<T> value;
  std::string error;  // empty when `value` holds

  explicit operator bool() const { return value.has_value(); }
  static ConfigResult Refused(std::string why) { return {std::nullopt, std::move(why)}; }
};

class ConfigReader {
 public:
  using Json = nlohmann::json;

  // Parses `text`; text that is not a JSON object is the first error.
  ConfigReader(std::string fileName, std::string_view text);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const Json& Root() const { return root_; }

  // Each read takes a member of `object` (whose own entry name is `path`, empty for the top
  // level), writes it to `out` and returns true; or records the first error and returns false.
  // After an error every read returns false and changes nothing.
  bool ReadBool(const Json& object, std::string_view path, std::string_view key, bool& out);
  bool ReadInt(const Json& object, std::string_view path, std::string_view key, int minimum, int maximum,
               std::string_view rule, int& out);
  bool ReadPositiveFloat(const Json& object, std::string_view path, std::string_view key, float& out);
  bool ReadNonNegativeFloat(const Json& object, std::string_view path, std::string_view key, float& out);
  bool ReadText(const Json& object, std::string_view path, std::string_view key, std::string& out);
  bool ReadIntList(const Json& object, std::string_view path, std::string_view key, std::vector<int>& out);
  // The member as an object or an array, for reading below it; null after an error.
  const Json* ReadObject(const Json& object, std::string_view path, std::string_view key);
  const Json* ReadArray(const Json& object, std::string_view path, std::string_view key);

  // Refuses members of `object` outside `known`: a misspelt entry would otherwise be ignored
  // silently and its default used.
  bool RejectUnknown(const Json& object, std::string_view path,
                     std::initializer_list<std::string_view> known);

  // Records "<file>: <entry>: <rule>" unless an error is recorded already; returns false.
  bool Fail(std::string_view entry, std::string_view rule);
  // The name of member `key` of the object named `path` ("seat.lastTownId"), or of entry
  // `index` of the array named `path` ("pawnTemplates[2]").
  static std::string EntryName(std::string_view path, std::string_view key);
  static std::string EntryName(std::string_view path, size_t index);

 private:
  const Json* Member(const Json& object, std::string_view path, std::string_view key);
  enum class Zero : uint8_t { Allowed, Refused };
  bool ReadSeconds(const Json& object, std::string_view path, std::string_view key, Zero zero, float& out);

  std::string fileName_;
  Json root_;
  std::string error_;
};

// The text of data/<fileName> compiled into the program, or of the file at `path`.
ConfigResult<std::string> EmbeddedConfigText(std::string_view fileName);
ConfigResult<std::string> ReadConfigFile(const std::string& path);

// Config::Parse of a file's text, or the reason the text could not be had.
template <class Config>
ConfigResult<Config> ParseConfigText(const ConfigResult<std::string>& text) {
  if (!text) return ConfigResult<Config>::Refused(text.error);
  return Config::Parse(*text.value);
}

}  // namespace wabah::scenes
