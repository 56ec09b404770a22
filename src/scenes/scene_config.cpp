/*
 * Reads JSON text into typed C++ values and words one error message for the first thing that is
 * wrong. The ConfigReader constructor parses the text, and each typed read then fetches its entry
 * through Member, checks type and range, and writes its output only once the value has passed. The
 * error text is the shared state: while it is set, Member and RejectUnknown give up at once, so a
 * caller may chain reads and ask Ok() at the end. The two functions at the bottom supply the text,
 * from the built-in data or from disk.
 */
#include "scenes/scene_config.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "scenes/embedded_data.h"

namespace wabah::scenes {

ConfigReader::ConfigReader(std::string fileName, std::string_view text) : fileName_(std::move(fileName)) {
  try {
    root_ = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& error) {
    // The library's message names the byte where parsing stopped.
    error_ = fileName_ + ": not valid JSON: " + error.what();
    // Without this return the object check below would run on a root_ that was never assigned and
    // could replace the parse message.
    return;
  }
  // A list such as [1, 2] is valid JSON and gets this far, but entries are looked up by name,
  // which needs an object.
  if (!root_.is_object()) error_ = fileName_ + ": must hold one JSON object";
}

// Keeps the first error and ignores later ones. It always returns false so that a read can record
// the error and leave in one statement. A message reads like "menu_scene.json: maxPlayers: must be
// a player count from 2 to 6".
bool ConfigReader::Fail(std::string_view entry, std::string_view rule) {
  if (error_.empty()) error_ = fileName_ + ": " + std::string(entry) + ": " + std::string(rule);
  return false;
}

// An empty path stands for the root, so "maxPlayers" stays as it is, while "reconnect" and
// "waitForRejoin" give "reconnect.waitForRejoin".
std::string ConfigReader::EntryName(std::string_view path, std::string_view key) {
  return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

// The index counts from 0: the fourth value of "roles" is named "roles[3]".
std::string ConfigReader::EntryName(std::string_view path, size_t index) {
  return std::string(path) + "[" + std::to_string(index) + "]";
}

// Returns null after an earlier failure as well as for a missing entry; in both cases an error is
// recorded by then, so callers just return. The pointer refers into `object` and must not outlive
// it.
const ConfigReader::Json* ConfigReader::Member(const Json& object, std::string_view path,
                                               std::string_view key) {
  if (!Ok()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) {
    Fail(EntryName(path, key), "is missing");
    return nullptr;
  }
  return &*it;
}

bool ConfigReader::ReadBool(const Json& object, std::string_view path, std::string_view key, bool& out) {
  const Json* value = Member(object, path, key);
  if (!value) return false;
  if (!value->is_boolean()) return Fail(EntryName(path, key), "must be true or false");
  out = value->get<bool>();
  return true;
}

bool ConfigReader::ReadInt(const Json& object, std::string_view path, std::string_view key, int minimum,
                           int maximum, std::string_view rule, int& out) {
  const Json* value = Member(object, path, key);
  if (!value) return false;
  // A number written with a fraction, even 6.0, is stored as floating point and refused here.
  if (!value->is_number_integer()) return Fail(EntryName(path, key), rule);
  // Compared as 64 bits first, so that a huge number is refused instead of wrapping into range.
  const auto wide = value->get<int64_t>();
  // Both bounds are inclusive: with 2 and 6, the values 2 and 6 pass and 7 is refused.
  if (wide < minimum || wide > maximum) return Fail(EntryName(path, key), rule);
  out = static_cast<int>(wide);
  return true;
}

bool ConfigReader::ReadPositiveFloat(const Json& object, std::string_view path, std::string_view key,
                                     float& out) {
  return ReadSeconds(object, path, key, Zero::Refused, out);
}

bool ConfigReader::ReadNonNegativeFloat(const Json& object, std::string_view path, std::string_view key,
                                        float& out) {
  return ReadSeconds(object, path, key, Zero::Allowed, out);
}

bool ConfigReader::ReadSeconds(const Json& object, std::string_view path, std::string_view key, Zero zero,
                               float& out) {
  const Json* value = Member(object, path, key);
  if (!value) return false;
  const std::string_view rule =
      zero == Zero::Allowed ? "must be a number of seconds, 0 or more" : "must be a number of seconds above 0";
  // Whole numbers count too, so 60 and 60.0 are both accepted.
  if (!value->is_number()) return Fail(EntryName(path, key), rule);
  const double seconds = value->get<double>();
  const bool tooSmall = zero == Zero::Allowed ? seconds < 0 : seconds <= 0;
  // Checked while still a double, because converting a value beyond float's range is undefined.
  // For example, 1e39 is a finite double but exceeds the largest float, about 3.4e38.
  if (!std::isfinite(seconds) || tooSmall || seconds > std::numeric_limits<float>::max()) {
    return Fail(EntryName(path, key), rule);
  }
  out = static_cast<float>(seconds);
  return true;
}

bool ConfigReader::ReadText(const Json& object, std::string_view path, std::string_view key,
                            std::string& out) {
  const Json* value = Member(object, path, key);
  if (!value) return false;
  if (!value->is_string()) return Fail(EntryName(path, key), "must be a text");
  out = value->get<std::string>();
  return true;
}

bool ConfigReader::ReadIntList(const Json& object, std::string_view path, std::string_view key,
                               std::vector<int>& out) {
  const Json* list = ReadArray(object, path, key);
  if (!list) return false;
  // Collected apart from `out`, so a bad value halfway through leaves the caller's list untouched.
  // An empty list is accepted; a required length is the caller's check.
  std::vector<int> values;
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& entry = (*list)[i];
    if (!entry.is_number_integer() || entry.get<int64_t>() < std::numeric_limits<int>::min() ||
        entry.get<int64_t>() > std::numeric_limits<int>::max()) {
      // The inner call names the list and the outer one adds the position, as in "roles[3]".
      return Fail(EntryName(EntryName(path, key), i), "must be a whole number");
    }
    values.push_back(static_cast<int>(entry.get<int64_t>()));
  }
  out = std::move(values);
  return true;
}

const ConfigReader::Json* ConfigReader::ReadObject(const Json& object, std::string_view path,
                                                   std::string_view key) {
  const Json* value = Member(object, path, key);
  if (!value) return nullptr;
  if (!value->is_object()) {
    Fail(EntryName(path, key), "must be an object");
    return nullptr;
  }
  return value;
}

const ConfigReader::Json* ConfigReader::ReadArray(const Json& object, std::string_view path,
                                                  std::string_view key) {
  const Json* value = Member(object, path, key);
  if (!value) return nullptr;
  if (!value->is_array()) {
    Fail(EntryName(path, key), "must be a list");
    return nullptr;
  }
  return value;
}

// Looks only at the keys of `object` itself; nested objects need their own call with their own
// path. Names must match exactly, including case, and a known name that is absent is left for the
// reads to report.
bool ConfigReader::RejectUnknown(const Json& object, std::string_view path,
                                 std::initializer_list<std::string_view> known) {
  if (!Ok()) return false;
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool isKnown = false;
    for (std::string_view name : known) isKnown = isKnown || it.key() == name;
    if (!isKnown) return Fail(EntryName(path, it.key()), "is not an entry of this file");
  }
  return true;
}

ConfigResult<std::string> EmbeddedConfigText(std::string_view fileName) {
  if (auto text = EmbeddedDataFile(fileName)) return {std::string(*text), {}};
  return ConfigResult<std::string>::Refused(std::string(fileName) + ": not among the built-in data files");
}

ConfigResult<std::string> ReadConfigFile(const std::string& path) {
  // Binary mode hands the bytes on unchanged, with no line-end translation on platforms that do
  // it.
  std::ifstream file(path, std::ios::binary);
  if (!file) return ConfigResult<std::string>::Refused(path + ": cannot be opened");
  std::ostringstream text;
  // Copying from an empty file sets the fail state on `text`, not on `file`, so an empty file
  // yields an empty string and not a refusal.
  text << file.rdbuf();
  if (file.bad()) return ConfigResult<std::string>::Refused(path + ": cannot be read");
  return {text.str(), {}};
}

}  // namespace wabah::scenes
