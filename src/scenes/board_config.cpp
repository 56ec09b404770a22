/*
 * Turns the board's JSON text into a BoardConfig, or into the first error found, named by its
 * entry. Parse runs the Read functions in a fixed order over one shared reader and one config, and
 * later sections use what earlier ones stored: city ids, world positions, colour pictures,
 * regions. Once an error is recorded, further reads do nothing, so many results go unchecked and
 * Parse decides once at the end. Where a failed read would lead to a bad index, the functions
 * return early instead. PictureNames then lists the pictures a config refers to.
 */
#include "scenes/board_config.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "rooms/room_controller.h"

namespace wabah::scenes {
namespace {

using Json = ConfigReader::Json;
using platform::Vector2;

constexpr std::string_view kColorRule = "must be one of Yellow, Red, Blue, Black";
constexpr std::string_view kPointRule = "must be a pair of numbers [x, y]";
// How far a pawn spot may stand from its city, so that it still reads as the city's.
constexpr float kMaxSpotDistance = 1.0f;

std::string Entry(std::string_view path, std::string_view key) { return ConfigReader::EntryName(path, key); }
std::string Entry(std::string_view path, size_t index) { return ConfigReader::EntryName(path, index); }

// Pictures are named as the front end knows them: the file name in data/pictures without its
// extension.
bool IsPictureName(std::string_view name) {
  // The empty name needs its own test because all_of is true for an empty range. Dots and slashes
  // are not in the set, so a name can carry neither an extension nor a folder.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Even-odd rule: counts the edges crossed by a ray from the point towards greater x, and an odd
// count means inside. For the square (0,0), (4,0), (4,4), (0,4) and the point (1,2), only the edge
// at x = 4 lies ahead, so `inside` flips once; from (5,2) none does.
bool InsidePolygon(Vector2 point, const std::vector<Vector2>& polygon) {
  if (polygon.size() < 3) return false;
  bool inside = false;
  // `j` trails `i` by one and starts at the last corner, so the closing edge is tested and an
  // outline need not repeat its first point.
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Vector2 a = polygon[i];
    const Vector2 b = polygon[j];
    // The edge counts only if its ends lie on different sides of the point's height. That rules
    // out level edges, whose b.y - a.y would be a division by zero. An end exactly at that height
    // counts as not above, so an outline passing through a corner there is counted once, not
    // twice.
    if ((a.y > point.y) != (b.y > point.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
      inside = !inside;
    }
  }
  return inside;
}

float Distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Accepts '#' and six hex digits in either case, with alpha fixed at 1. "#FF8000" gives 255/255 =
// 1, 128/255 = about 0.502 and 0.
std::optional<platform::Color> ColorFromHex(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  float channels[3];
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    for (char c : text.substr(1 + 2 * static_cast<size_t>(i), 2)) {
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      value = value * 16 + digit;
    }
    channels[i] = static_cast<float>(value) / 255.0f;
  }
  return platform::Color{channels[0], channels[1], channels[2], 1};
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that itself contains `from` is
  // not expanded again and the loop ends. `from` must not be empty, since an empty text is found
  // at every position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The reads ConfigReader leaves to each file: numbers in a range, points, picture names and
// non-empty texts. Like ConfigReader's own, each one records the first error and returns false,
// and does nothing once an error is recorded.
class BoardReader {
 public:
  // Keeps only a reference, so the ConfigReader must outlive this object. Errors recorded through
  // either of them are the same error.
  explicit BoardReader(ConfigReader& reader) : reader_(reader) {}

  ConfigReader& Base() { return reader_; }
  bool Ok() const { return reader_.Ok(); }
  bool Fail(std::string_view entry, std::string_view rule) { return reader_.Fail(entry, rule); }

  // Returns a pointer into the parsed document, not a copy, so it is valid only as long as that
  // document. Null means that an error stands: an earlier one, or the missing entry recorded here.
  const Json* Member(const Json& object, std::string_view path, std::string_view key) {
    if (!Ok()) return nullptr;
    auto it = object.find(key);
    if (it == object.end()) {
      Fail(Entry(path, key), "is missing");
      return nullptr;
    }
    return &*it;
  }

  bool Number(const Json& object, std::string_view path, std::string_view key, double minimum, double maximum,
              std::string_view rule, float& out) {
    const Json* value = Member(object, path, key);
    if (!value) return false;
    if (!value->is_number()) return Fail(Entry(path, key), rule);
    const double number = value->get<double>();
    // NaN compares false with both bounds and would pass without the isfinite test. Both bounds
    // belong to the range, so a caller that needs an open end tests it afterwards. On failure
    // `out` keeps its former value.
    if (!std::isfinite(number) || number < minimum || number > maximum) return Fail(Entry(path, key), rule);
    out = static_cast<float>(number);
    return true;
  }

  bool AnyNumber(const Json& object, std::string_view path, std::string_view key, float& out) {
    // Up to a million, neighbouring floats are at most 0.0625 apart; the bound also leaves room
    // for the sums and products made of these values later.
    constexpr double kLimit = 1e6;
    return Number(object, path, key, -kLimit, kLimit, "must be a number", out);
  }

  bool PositiveNumber(const Json& object, std::string_view path, std::string_view key, float& out) {
    if (!Number(object, path, key, 0, 1e6, "must be a number above 0", out)) return false;
    // Number lets 0 through, so it is refused here. The test looks at the narrowed float rather
    // than the double, which also catches a value such as 1e-60 that is above 0 in the file but
    // becomes 0 in the field.
    return out > 0 || Fail(Entry(path, key), "must be a number above 0");
  }

  // Takes the value itself instead of a key, so that Point can use it for a member and PointList
  // for an element of an array, each giving its own entry name for the error.
  bool PointValue(const Json& value, const std::string& entry, Vector2& out) {
    if (!Ok()) return false;
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
      return Fail(entry, kPointRule);
    }
    const double x = value[0].get<double>();
    const double y = value[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6) {
      return Fail(entry, kPointRule);
    }
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
  }

  bool Point(const Json& object, std::string_view path, std::string_view key, Vector2& out) {
    const Json* value = Member(object, path, key);
    return value && PointValue(*value, Entry(path, key), out);
  }

  // A bad point ends the reading with the earlier points still in `out`. That does no harm to the
  // result, because the error is recorded by then and Parse does not hand out the config.
  bool PointList(const Json& object, std::string_view path, std::string_view key, std::vector<Vector2>& out) {
    const Json* list = reader_.ReadArray(object, path, key);
    if (!list) return false;
    const std::string name = Entry(path, key);
    out.clear();
    for (size_t i = 0; i < list->size(); ++i) {
      Vector2 point;
      if (!PointValue((*list)[i], Entry(name, i), point)) return false;
      out.push_back(point);
    }
    return true;
  }

  bool Text(const Json& object, std::string_view path, std::string_view key, std::string& out) {
    if (!reader_.ReadText(object, path, key, out)) return false;
    return !out.empty() || Fail(Entry(path, key), "must not be empty");
  }

  bool Picture(const Json& object, std::string_view path, std::string_view key, std::string& out) {
    // Uses ReadText rather than Text, because IsPictureName already refuses the empty name and its
    // message says more.
    if (!reader_.ReadText(object, path, key, out)) return false;
    return IsPictureName(out) ||
           Fail(Entry(path, key),
                "must name a picture of data/pictures without its extension (letters, digits, _ or -)");
  }

  bool Count(const Json& object, std::string_view path, std::string_view key, int& out) {
    return reader_.ReadInt(object, path, key, 0, std::numeric_limits<int>::max(), "must be a count >= 0",
                           out);
  }

 private:
  ConfigReader& reader_;
};

// Resolves a city name of the file to its id, or records why it cannot.
int CityIdByName(BoardReader& reader, const BoardConfig& config, const Json& value,
                 const std::string& entry) {
  if (!reader.Ok()) return -1;
  if (value.is_string()) {
    const auto name = value.get<std::string>();
    // The id is the city's index in config.cities, so this finds a city only after ReadCities has
    // run. The comparison is exact, including case, and names are unique there, so the first match
    // is the only one.
    for (size_t i = 0; i < config.cities.size(); ++i) {
      if (config.cities[i].cityName == name) return static_cast<int>(i);
    }
  }
  // A value that is not text and an unknown name share this error. Callers must test for -1, or
  // for Ok(), before they use the result as an index.
  reader.Fail(entry, "must name a city of cities");
  return -1;
}

void ReadProjectionAndMap(BoardReader& reader, const Json& root, BoardConfig& config) {
  if (const Json* projection = reader.Base().ReadObject(root, "", "projection")) {
    reader.Base().RejectUnknown(*projection, "projection", {"longitude0", "latitude0", "unitsPerDegree"});
    reader.Number(*projection, "projection", "longitude0", -180, 180, "must be a longitude from -180 to 180",
                  config.projection.longitude0);
    reader.Number(*projection, "projection", "latitude0", -90, 90, "must be a latitude from -90 to 90",
                  config.projection.latitude0);
    // Must be above 0: with 0 every city would land on the same world point, and a negative scale
    // would mirror the map.
    reader.PositiveNumber(*projection, "projection", "unitsPerDegree", config.projection.unitsPerDegree);
  }
  if (const Json* map = reader.Base().ReadObject(root, "", "map")) {
    reader.Base().RejectUnknown(*map, "map", {"picture", "left", "bottom", "width", "height"});
    reader.Picture(*map, "map", "picture", config.map.picture);
    reader.AnyNumber(*map, "map", "left", config.map.left);
    reader.AnyNumber(*map, "map", "bottom", config.map.bottom);
    reader.PositiveNumber(*map, "map", "width", config.map.width);
    reader.PositiveNumber(*map, "map", "height", config.map.height);
  }
}

void ReadCameraAndTurns(BoardReader& reader, const Json& root, BoardConfig& config) {
  if (const Json* camera = reader.Base().ReadObject(root, "", "camera")) {
    reader.Base().RejectUnknown(*camera, "camera",
                                {"startSize", "startPosition", "timeToDrag", "minZoom", "maxZoom", "multMinX",
                                 "multMaxX", "multMinY", "multMaxY"});
    GestureSettings& g = config.gestures;
    reader.Base().ReadPositiveFloat(*camera, "camera", "timeToDrag", g.timeToDrag);
    constexpr std::string_view kMinZoomRule = "must be an orthographic size above 0 and below 20";
    // Number accepts both ends of its range, but the rule excludes them. A minZoom of exactly 0 or
    // kZoomedOutSize therefore passes the first test and is refused by the second.
    if (reader.Number(*camera, "camera", "minZoom", 0, BoardConfig::kZoomedOutSize, kMinZoomRule,
                      g.minZoom) &&
        (g.minZoom <= 0 || g.minZoom >= BoardConfig::kZoomedOutSize)) {
      reader.Fail("camera.minZoom", kMinZoomRule);
    }
    constexpr std::string_view kMaxZoomRule = "must be above minZoom and at most 20";
    // The order of these reads matters, as each range is built from values just read. With minZoom
    // 3 and maxZoom 8, a startSize of 5 is accepted and 9 refused. If minZoom was bad, its error
    // is recorded already and this read does nothing.
    if (reader.Number(*camera, "camera", "maxZoom", g.minZoom, BoardConfig::kZoomedOutSize, kMaxZoomRule,
                      g.maxZoom) &&
        g.maxZoom <= g.minZoom) {
      reader.Fail("camera.maxZoom", kMaxZoomRule);
    }
    reader.Number(*camera, "camera", "startSize", g.minZoom, g.maxZoom, "must lie from minZoom to maxZoom",
                  config.cameraStartSize);
    reader.Point(*camera, "camera", "startPosition", config.cameraStartPosition);
    reader.AnyNumber(*camera, "camera", "multMinX", g.multMinX);
    // The lower bound is the multMinX read one line above, so the two may be equal but not
    // reversed. The Y pair works in the same way.
    reader.Number(*camera, "camera", "multMaxX", g.multMinX, 1e6, "must be at least multMinX", g.multMaxX);
    reader.AnyNumber(*camera, "camera", "multMinY", g.multMinY);
    reader.Number(*camera, "camera", "multMaxY", g.multMinY, 1e6, "must be at least multMinY", g.multMaxY);
  }
  if (const Json* turns = reader.Base().ReadObject(root, "", "turns")) {
    reader.Base().RejectUnknown(*turns, "turns", {"howManyToWait", "currentlyPlaying"});
    reader.Number(*turns, "turns", "howManyToWait", 0, 3600, "must be a number of seconds from 0 to 3600",
                  config.howManyToWait);
    if (reader.Base().ReadIntList(*turns, "turns", "currentlyPlaying", config.currentlyPlaying)) {
      if (config.currentlyPlaying.empty())
        reader.Fail("turns.currentlyPlaying", "must list at least one role number");
      // Goes on after a bad number without harm, because only the first error is kept. The index
      // in the entry name tells which element of the list was wrong.
      for (size_t i = 0; i < config.currentlyPlaying.size(); ++i) {
        const int role = config.currentlyPlaying[i];
        if (role < 0 || role >= BoardConfig::kRoleCount) {
          reader.Fail(Entry("turns.currentlyPlaying", i), "must be a role number from 0 to 6");
        }
      }
    }
  }
  if (const Json* supplies = reader.Base().ReadObject(root, "", "supplies")) {
    reader.Base().RejectUnknown(*supplies, "supplies",
                                {"amountYellowCube", "amountBlackCube", "amountBlueCube", "amountRedCube",
                                 "amountRail", "amountWaterToken"});
    Supplies& s = config.supplies;
    reader.Count(*supplies, "supplies", "amountYellowCube", s.amountYellowCube);
    reader.Count(*supplies, "supplies", "amountBlackCube", s.amountBlackCube);
    reader.Count(*supplies, "supplies", "amountBlueCube", s.amountBlueCube);
    reader.Count(*supplies, "supplies", "amountRedCube", s.amountRedCube);
    reader.Count(*supplies, "supplies", "amountRail", s.amountRail);
    reader.Count(*supplies, "supplies", "amountWaterToken", s.amountWaterToken);
  }
}

// The order in which colours are read, and so which colour's error comes first. Storage goes by
// ColorIndex instead, so reordering this list moves no data. It must hold every colour once,
// because CubeColorFromName finds only the colours listed here.
constexpr std::array<CubeColor, kCubeColorCount> kFileColorOrder = {CubeColor::Yellow, CubeColor::Red,
                                                                    CubeColor::Blue, CubeColor::Black};

void ReadColorsAndLayout(BoardReader& reader, const Json& root, BoardConfig& config) {
  if (const Json* colors = reader.Base().ReadObject(root, "", "colors")) {
    reader.Base().RejectUnknown(*colors, "colors", {"Yellow", "Red", "Blue", "Black"});
    for (CubeColor color : kFileColorOrder) {
      const std::string_view name = CubeColorName(color);
      const std::string path = Entry("colors", name);
      const Json* entry = reader.Base().ReadObject(*colors, "colors", name);
      // Null means that an error is recorded, so leaving the whole function, layout included,
      // loses nothing that could still succeed.
      if (!entry) return;
      reader.Base().RejectUnknown(*entry, path,
                                  {"cityMarker", "harbourMarker", "cube", "panelFrame", "hospital",
                                   "research", "cityCard", "infectionCard"});
      ColorPictures& p = config.colorPictures[static_cast<size_t>(ColorIndex(color))];
      reader.Picture(*entry, path, "cityMarker", p.cityMarker);
      reader.Picture(*entry, path, "harbourMarker", p.harbourMarker);
      reader.Picture(*entry, path, "cube", p.cube);
      reader.Picture(*entry, path, "panelFrame", p.panelFrame);
      reader.Picture(*entry, path, "hospital", p.hospital);
      reader.Picture(*entry, path, "research", p.research);
      reader.Picture(*entry, path, "cityCard", p.cityCard);
      reader.Picture(*entry, path, "infectionCard", p.infectionCard);
    }
  }
  if (const Json* layout = reader.Base().ReadObject(root, "", "cityLayout")) {
    constexpr std::string_view path = "cityLayout";
    reader.Base().RejectUnknown(*layout, path,
                                {"markerSize", "nameOffset", "hospitalOffset", "cubeSize", "cubeOffsets",
                                 "cubeCountOffset", "countBadge", "hoverOffset", "pawnSize"});
    CityLayout& l = config.cityLayout;
    reader.PositiveNumber(*layout, path, "markerSize", l.markerSize);
    reader.Point(*layout, path, "nameOffset", l.nameOffset);
    reader.Point(*layout, path, "hospitalOffset", l.hospitalOffset);
    reader.PositiveNumber(*layout, path, "cubeSize", l.cubeSize);
    if (const Json* offsets = reader.Base().ReadObject(*layout, path, "cubeOffsets")) {
      reader.Base().RejectUnknown(*offsets, "cityLayout.cubeOffsets", {"Yellow", "Red", "Blue", "Black"});
      for (CubeColor color : kFileColorOrder) {
        reader.Point(*offsets, "cityLayout.cubeOffsets", CubeColorName(color),
                     l.cubeOffsets[static_cast<size_t>(ColorIndex(color))]);
      }
    }
    reader.Point(*layout, path, "cubeCountOffset", l.cubeCountOffset);
    reader.Picture(*layout, path, "countBadge", l.countBadge);
    reader.Point(*layout, path, "hoverOffset", l.hoverOffset);
    reader.PositiveNumber(*layout, path, "pawnSize", l.pawnSize);
  }
}

// Reads the cities in file order, and a city's index becomes its id for hospitals, regions, lanes
// and cards. The projection and the map must be read before, since each position is computed and
// held against the map picture here. The region stays open until ReadRegions.
void ReadCities(BoardReader& reader, const Json& root, BoardConfig& config) {
  const Json* list = reader.Base().ReadArray(root, "", "cities");
  if (!list) return;
  // The size is checked before any entry is read, so a list of the wrong length gets one clear
  // error. The message spells out 48 and has to follow kCityCount if that changes.
  if (list->size() != static_cast<size_t>(BoardConfig::kCityCount)) {
    reader.Fail("cities", "must list exactly 48 cities (it lists " + std::to_string(list->size()) + ")");
    return;
  }
  std::array<int, kCubeColorCount> perColor{};
  for (size_t i = 0; i < list->size() && reader.Ok(); ++i) {
    const std::string path = Entry("cities", i);
    const Json& entry = (*list)[i];
    if (!entry.is_object()) {
      reader.Fail(path, "must be an object");
      return;
    }
    reader.Base().RejectUnknown(entry, path, {"cityName", "cityColor", "cityType", "lonLat", "spotOffsets"});
    City city;
    if (reader.Text(entry, path, "cityName", city.cityName)) {
      // config.cities holds only the cities before this one, so each pair is compared once. A
      // repeated name would make CityIdByName resolve every mention to the first of the two.
      for (size_t j = 0; j < config.cities.size(); ++j) {
        if (config.cities[j].cityName == city.cityName) {
          reader.Fail(Entry(path, "cityName"), "must differ from the name of " + Entry("cities", j));
        }
      }
    }
    if (reader.Base().ReadText(entry, path, "cityColor", city.cityColor)) {
      if (auto color = CubeColorFromName(city.cityColor)) {
        city.color = *color;
        // Only counted here; whether the colours are evenly spread can be told after the last
        // city.
        ++perColor[static_cast<size_t>(ColorIndex(*color))];
      } else {
        reader.Fail(Entry(path, "cityColor"), kColorRule);
      }
    }
    if (reader.Base().ReadText(entry, path, "cityType", city.cityType) && city.cityType != "Harbour" &&
        city.cityType != "Inland") {
      reader.Fail(Entry(path, "cityType"), "must be Harbour or Inland");
    }
    if (reader.Point(entry, path, "lonLat", city.lonLat)) {
      // From here on the city is placed in world units, the same units as the map picture's edges,
      // the region outlines and the spots below.
      city.position = config.projection.ToWorld(city.lonLat);
      if (!config.map.Contains(city.position))
        reader.Fail(Entry(path, "lonLat"), "must lie on the map picture");
    }
    std::vector<Vector2> offsets;
    if (reader.PointList(entry, path, "spotOffsets", offsets)) {
      if (offsets.size() != static_cast<size_t>(BoardConfig::kSpotCount)) {
        reader.Fail(Entry(path, "spotOffsets"), "must hold 6 spots, one per turn index 0 to 5");
      }
      for (size_t k = 0; k < offsets.size() && reader.Ok(); ++k) {
        // The distance to the zero vector is the offset's own length: (0.5, 0.5) is about 0.71 and
        // accepted, (0.8, 0.8) about 1.13 and refused.
        if (Distance(offsets[k], {}) > kMaxSpotDistance) {
          reader.Fail(Entry(Entry(path, "spotOffsets"), k), "must lie within 1 world unit of the city");
        }
        // The file gives offsets from the city, but the config keeps finished world positions,
        // with the turn index as the index.
        city.playerSpots.push_back(city.position + offsets[k]);
      }
    }
    config.cities.push_back(std::move(city));
  }
  for (CubeColor color : kFileColorOrder) {
    const int count = perColor[static_cast<size_t>(ColorIndex(color))];
    // As the total is fixed, one colour too many means another too few. With 13 yellow and 11
    // black cities the error names Yellow, which comes first in kFileColorOrder.
    if (reader.Ok() && count != BoardConfig::kCitiesPerColor) {
      reader.Fail("cities", "must hold 12 cities of each colour (" + std::string(CubeColorName(color)) +
                                " has " + std::to_string(count) + ")");
    }
  }
}

void ReadStart(BoardReader& reader, const Json& root, BoardConfig& config) {
  // Member is enough here, because CityIdByName checks the type itself and gives the same message
  // for a number as for an unknown name.
  if (const Json* start = reader.Member(root, "", "startingCity")) {
    config.startingCity = CityIdByName(reader, config, *start, "startingCity");
  }
  const Json* hospitals = reader.Base().ReadArray(root, "", "startingHospitals");
  if (!hospitals) return;
  for (size_t i = 0; i < hospitals->size() && reader.Ok(); ++i) {
    const std::string entry = Entry("startingHospitals", i);
    const int city = CityIdByName(reader, config, (*hospitals)[i], entry);
    // Must come before the lookup below, which would otherwise index config.cities with -1.
    if (city < 0) return;
    // hospitalLocation is indexed by colour and holds a city id. Because 0 is a valid id, only a
    // negative value means that the colour has no hospital yet. An empty list is accepted and
    // leaves all colours as they were.
    int& location = config.hospitalLocation[static_cast<size_t>(ColorIndex(config.cities[city].color))];
    if (location >= 0) {
      reader.Fail(entry, "must not be a second hospital of the colour " + config.cities[city].cityColor);
      return;
    }
    location = city;
  }
}

// Ties cities and regions together in both directions, through city.region and region.cities.
// After a run without errors each city belongs to exactly one region and lies inside that region's
// outline and no other. The loop checks the listed cities, and two passes behind it check for
// cities left out and for outlines that reach too far. Needs the projection, the map and the
// cities.
void ReadRegions(BoardReader& reader, const Json& root, BoardConfig& config) {
  const Json* list = reader.Base().ReadArray(root, "", "regions");
  if (!list) return;
  if (list->empty()) {
    reader.Fail("regions", "must list at least one region");
    return;
  }
  for (size_t i = 0; i < list->size() && reader.Ok(); ++i) {
    const std::string path = Entry("regions", i);
    const Json& entry = (*list)[i];
    if (!entry.is_object()) {
      reader.Fail(path, "must be an object");
      return;
    }
    reader.Base().RejectUnknown(
        entry, path,
        {"name", "outlineLonLat", "purifyWaterLonLat", "preventionTokenSpotLonLat", "tapRadius", "cities"});
    Region region;
    if (reader.Text(entry, path, "name", region.name)) {
      for (size_t j = 0; j < config.regions.size(); ++j) {
        if (config.regions[j].name == region.name) {
          reader.Fail(Entry(path, "name"), "must differ from the name of " + Entry("regions", j));
        }
      }
    }
    std::vector<Vector2> outline;
    if (reader.PointList(entry, path, "outlineLonLat", outline) && outline.size() < 3) {
      reader.Fail(Entry(path, "outlineLonLat"), "must hold at least 3 points");
    }
    // Converted to world units because InsidePolygon compares the outline with city.position,
    // which is in world units as well.
    for (Vector2 point : outline) region.outline.push_back(config.projection.ToWorld(point));
    Vector2 lonLat;
    if (reader.Point(entry, path, "purifyWaterLonLat", lonLat)) {
      region.purifyWater = config.projection.ToWorld(lonLat);
      if (!config.map.Contains(region.purifyWater)) {
        reader.Fail(Entry(path, "purifyWaterLonLat"), "must lie on the map picture");
      }
    }
    if (reader.Point(entry, path, "preventionTokenSpotLonLat", lonLat)) {
      region.preventionTokenSpot = config.projection.ToWorld(lonLat);
      if (!config.map.Contains(region.preventionTokenSpot)) {
        reader.Fail(Entry(path, "preventionTokenSpotLonLat"), "must lie on the map picture");
      }
    }
    reader.PositiveNumber(entry, path, "tapRadius", region.tapRadius);
    const Json* cities = reader.Base().ReadArray(entry, path, "cities");
    if (!cities) return;
    const std::string citiesPath = Entry(path, "cities");
    if (cities->empty()) reader.Fail(citiesPath, "must list at least one city");
    for (size_t k = 0; k < cities->size() && reader.Ok(); ++k) {
      const std::string cityEntry = Entry(citiesPath, k);
      const int id = CityIdByName(reader, config, (*cities)[k], cityEntry);
      if (id < 0) return;
      City& city = config.cities[static_cast<size_t>(id)];
      // Also catches a city named twice within one region, since the first mention has already set
      // city.region; the message then names that same region.
      if (city.region >= 0) {
        reader.Fail(cityEntry, "must not be listed in a second region (it is in " +
                                   Entry("regions", static_cast<size_t>(city.region)) + ")");
        return;
      }
      // Relies on the outline having been converted earlier in this pass. A city just outside is
      // an error rather than being added, so the outline in the file has to be widened.
      if (!InsidePolygon(city.position, region.outline)) {
        reader.Fail(cityEntry, "must lie inside the region's outline");
        return;
      }
      // `i` is also the index this region gets in config.regions, because each pass without an
      // error appends exactly one region.
      city.region = static_cast<int>(i);
      region.cities.push_back(id);
    }
    config.regions.push_back(std::move(region));
  }
  if (!reader.Ok()) return;
  // ReadCards looks up config.regions by city.region without a test of its own, and a negative
  // number cast to size_t would point far outside the list. This pass rules that out.
  for (const City& city : config.cities) {
    if (city.region < 0) {
      reader.Fail("regions", "must include every city (" + city.cityName + " is in none)");
      return;
    }
  }
  // An outline that also covers another region's city would highlight the wrong region.
  for (size_t i = 0; i < config.regions.size(); ++i) {
    for (const City& city : config.cities) {
      if (city.region != static_cast<int>(i) && InsidePolygon(city.position, config.regions[i].outline)) {
        reader.Fail(Entry(Entry("regions", i), "outlineLonLat"),
                    "must not cover " + city.cityName + ", a city of " +
                        Entry("regions", static_cast<size_t>(city.region)));
        return;
      }
    }
  }
}

// Leaves the check for unknown keys to the caller, because the allowed keys differ: the prevention
// token also has an originPosition.
void ReadPiece(BoardReader& reader, const Json& object, std::string_view path, PieceSettings& out) {
  reader.Picture(object, path, "picture", out.picture);
  reader.PositiveNumber(object, path, "size", out.size);
}

void ReadTokensAndLanes(BoardReader& reader, const Json& root, BoardConfig& config) {
  if (const Json* water = reader.Base().ReadObject(root, "", "waterToken")) {
    reader.Base().RejectUnknown(*water, "waterToken", {"picture", "size"});
    ReadPiece(reader, *water, "waterToken", config.waterToken);
  }
  if (const Json* prevention = reader.Base().ReadObject(root, "", "preventionToken")) {
    reader.Base().RejectUnknown(*prevention, "preventionToken", {"picture", "size", "originPosition"});
    ReadPiece(reader, *prevention, "preventionToken", config.preventionToken);
    reader.Point(*prevention, "preventionToken", "originPosition", config.preventionTokenOriginPosition);
  }
  const Json* lanes = reader.Base().ReadObject(root, "", "lanes");
  if (!lanes) return;
  reader.Base().RejectUnknown(*lanes, "lanes", {"picture", "width", "list"});
  reader.Picture(*lanes, "lanes", "picture", config.lanePicture);
  reader.PositiveNumber(*lanes, "lanes", "width", config.laneWidth);
  const Json* list = reader.Base().ReadArray(*lanes, "lanes", "list");
  if (!list) return;
  for (size_t i = 0; i < list->size() && reader.Ok(); ++i) {
    const std::string path = Entry("lanes.list", i);
    const Json& entry = (*list)[i];
    if (!entry.is_array() || entry.size() != 2) {
      reader.Fail(path, "must be a pair of city names");
      return;
    }
    Lane lane;
    lane.cityA = CityIdByName(reader, config, entry[0], Entry(path, 0));
    lane.cityB = CityIdByName(reader, config, entry[1], Entry(path, 1));
    // Guards the indexing below against -1. If the first name is unknown, the second lookup
    // returns -1 without adding an error, so one test covers both.
    if (!reader.Ok()) return;
    if (lane.cityA == lane.cityB) {
      reader.Fail(path, "must join two different cities");
      return;
    }
    // A lane has no direction, so after ["A", "B"] both ["A", "B"] and ["B", "A"] count as a
    // repeat. Both orders are compared, since the config keeps the order of the file.
    for (size_t j = 0; j < config.lanes.size(); ++j) {
      const Lane& other = config.lanes[j];
      if ((other.cityA == lane.cityA && other.cityB == lane.cityB) ||
          (other.cityA == lane.cityB && other.cityB == lane.cityA)) {
        reader.Fail(path, "must not repeat " + Entry("lanes.list", j));
        return;
      }
    }
    const Vector2 a = config.cities[static_cast<size_t>(lane.cityA)].position;
    const Vector2 b = config.cities[static_cast<size_t>(lane.cityB)].position;
    // A lane is kept as centre, length and angle. From (1,1) to (4,5) that is (2.5, 3), length 5
    // and about 53.1 degrees, measured from the x axis towards the y axis. atan2 also copes with a
    // vertical lane, where a plain quotient would divide by zero.
    lane.position = (a + b) * 0.5f;
    lane.length = Distance(a, b);
    lane.angleDegrees = static_cast<float>(std::atan2(b.y - a.y, b.x - a.x) * 180.0 / 3.14159265358979323846);
    config.lanes.push_back(lane);
  }
}

// Serves both tracks. A level's number is its index in the list. `levelsRule` is the message for a
// list shorter than `minimumLevels`, so a caller that changes one has to change the other.
void ReadTrack(BoardReader& reader, const Json& root, std::string_view key, size_t minimumLevels,
               std::string_view levelsRule, BoardConfig& config, Track& track) {
  const Json* object = reader.Base().ReadObject(root, "", key);
  if (!object) return;
  const std::string path(key);
  reader.Base().RejectUnknown(*object, path, {"currentLevel", "spacePicture", "markerPicture", "levels"});
  reader.Picture(*object, path, "spacePicture", track.spacePicture);
  reader.Picture(*object, path, "markerPicture", track.markerPicture);
  const Json* levels = reader.Base().ReadArray(*object, path, "levels");
  if (!levels) return;
  const std::string levelsPath = Entry(path, "levels");
  // Longer tracks are accepted; only the minimum is fixed.
  if (levels->size() < minimumLevels) {
    reader.Fail(levelsPath, levelsRule);
    return;
  }
  for (size_t i = 0; i < levels->size() && reader.Ok(); ++i) {
    const std::string levelPath = Entry(levelsPath, i);
    const Json& entry = (*levels)[i];
    if (!entry.is_object()) {
      reader.Fail(levelPath, "must be an object");
      return;
    }
    reader.Base().RejectUnknown(entry, levelPath, {"position", "label"});
    TrackLevel level;
    if (reader.Point(entry, levelPath, "position", level.position) && !config.map.Contains(level.position)) {
      reader.Fail(Entry(levelPath, "position"), "must lie on the map picture");
    }
    // Read with ReadText and not Text, so a level may have an empty label, though the entry itself
    // is still read.
    reader.Base().ReadText(entry, levelPath, "label", level.label);
    track.levels.push_back(std::move(level));
  }
  // Read after the levels because their number sets the upper bound: nine levels allow 0 to 8. The
  // subtraction cannot wrap below zero as long as `minimumLevels` is at least 1, since a shorter
  // list has returned above.
  reader.Base().ReadInt(*object, path, "currentLevel", 0, static_cast<int>(levels->size()) - 1,
                        "must be a level of the track, from 0 to " + std::to_string(levels->size() - 1),
                        track.currentLevel);
}

void ReadResearchAndPiles(BoardReader& reader, const Json& root, BoardConfig& config) {
  if (const Json* research = reader.Base().ReadArray(root, "", "research")) {
    if (research->size() != static_cast<size_t>(kCubeColorCount)) {
      reader.Fail("research", "must hold 4 research markers, one per colour");
    }
    // Four entries and no colour twice together mean that each colour has exactly one marker, so
    // no separate search for a missing colour is needed.
    std::array<bool, kCubeColorCount> seen{};
    for (size_t i = 0; i < research->size() && reader.Ok(); ++i) {
      const std::string path = Entry("research", i);
      const Json& entry = (*research)[i];
      if (!entry.is_object()) {
        reader.Fail(path, "must be an object");
        return;
      }
      reader.Base().RejectUnknown(entry, path, {"color", "position"});
      ResearchMarker marker;
      std::string colorName;
      if (reader.Base().ReadText(entry, path, "color", colorName)) {
        auto color = CubeColorFromName(colorName);
        if (!color) {
          reader.Fail(Entry(path, "color"), kColorRule);
          // Has to return and not just record the error, because `color` is empty here and is
          // dereferenced below.
          return;
        }
        if (seen[static_cast<size_t>(ColorIndex(*color))]) {
          reader.Fail(Entry(path, "color"), "must be a colour no other research marker has");
          return;
        }
        seen[static_cast<size_t>(ColorIndex(*color))] = true;
        marker.color = *color;
        // The picture is not part of the marker's own entry but copied from the colour's pictures,
        // so the colors section must be read before this one.
        marker.picture = config.colorPictures[static_cast<size_t>(ColorIndex(*color))].research;
      }
      if (reader.Point(entry, path, "position", marker.position) && !config.map.Contains(marker.position)) {
        reader.Fail(Entry(path, "position"), "must lie on the map picture");
      }
      config.research.push_back(std::move(marker));
    }
  }
  if (const Json* piles = reader.Base().ReadObject(root, "", "piles")) {
    constexpr std::string_view path = "piles";
    reader.Base().RejectUnknown(*piles, path,
                                {"cardSize", "playerDeck", "playerDiscard", "infectionDeck",
                                 "infectionDiscard", "playerBack", "infectionBack"});
    CardPiles& p = config.piles;
    // Point accepts zero and negative numbers, which suit a place on the map but not a size, so
    // both sides are tested here.
    if (reader.Point(*piles, path, "cardSize", p.cardSize) && (p.cardSize.x <= 0 || p.cardSize.y <= 0)) {
      reader.Fail("piles.cardSize", "must be a width and a height above 0");
    }
    // Pairs each key with the field it fills, so that the four places share one check against the
    // map. A further pile needs a line here and its key in the list of allowed ones above.
    const std::pair<std::string_view, Vector2*> places[] = {{"playerDeck", &p.playerDeck},
                                                            {"playerDiscard", &p.playerDiscard},
                                                            {"infectionDeck", &p.infectionDeck},
                                                            {"infectionDiscard", &p.infectionDiscard}};
    for (const auto& [key, place] : places) {
      if (reader.Point(*piles, path, key, *place) && !config.map.Contains(*place)) {
        reader.Fail(Entry(path, key), "must lie on the map picture");
      }
    }
    reader.Picture(*piles, path, "playerBack", p.playerBack);
    reader.Picture(*piles, path, "infectionBack", p.infectionBack);
  }
}

// True when `name` is already the name of a city or of a card read so far.
bool IsCardNameTaken(const BoardConfig& config, const std::string& name) {
  // The city names are covered through deckList, which holds one card per city. That list must
  // therefore be filled before the events and epidemics are read.
  auto named = [&](const PlayerCard& card) { return card.name == name; };
  return std::any_of(config.deckList.begin(), config.deckList.end(), named) ||
         std::any_of(config.eventList.begin(), config.eventList.end(), named) ||
         std::any_of(config.pandemicList.begin(), config.pandemicList.end(), named);
}

// Serves events and epidemics. `out` is one of the lists in `config` that IsCardNameTaken
// searches, so each card appended here is compared with the ones after it, and a repeat inside one
// list is caught like a repeat across lists. Only name and description come from the entry;
// picture and tag are the same for the whole list.
void ReadCardList(BoardReader& reader, const Json& cards, std::string_view key, size_t minimum,
                  const std::string& picture, std::string_view tag, BoardConfig& config,
                  std::vector<PlayerCard>& out) {
  const Json* list = reader.Base().ReadArray(cards, "playerCards", key);
  if (!list) return;
  const std::string path = Entry("playerCards", key);
  if (list->size() < minimum) {
    reader.Fail(path, "must hold at least " + std::to_string(minimum) + " cards (it holds " +
                          std::to_string(list->size()) + ")");
    return;
  }
  for (size_t i = 0; i < list->size() && reader.Ok(); ++i) {
    const std::string cardPath = Entry(path, i);
    const Json& entry = (*list)[i];
    if (!entry.is_object()) {
      reader.Fail(cardPath, "must be an object");
      return;
    }
    reader.Base().RejectUnknown(entry, cardPath, {"name", "descriptionCard"});
    PlayerCard card;
    if (reader.Text(entry, cardPath, "name", card.name) && IsCardNameTaken(config, card.name)) {
      reader.Fail(Entry(cardPath, "name"), "must differ from every city and every other card");
    }
    reader.Text(entry, cardPath, "descriptionCard", card.descriptionCard);
    card.cardSprite = picture;
    card.tag = std::string(tag);
    out.push_back(std::move(card));
  }
}

void ReadCards(BoardReader& reader, const Json& root, BoardConfig& config) {
  // The infection deck and the city cards hold one card per city, in city order, so that the
  // infection card index and the city card index of a city are its city id.
  for (size_t i = 0; i < config.cities.size(); ++i) {
    const City& city = config.cities[i];
    const ColorPictures& pictures = config.colorPictures[static_cast<size_t>(ColorIndex(city.color))];
    // Name, index as text, picture and index as number all come from the city, so the file has no
    // list of infection cards to keep in step.
    config.infectionCards.push_back(
        {city.cityName, std::to_string(i), pictures.infectionCard, static_cast<int>(i)});
  }
  const Json* cards = reader.Base().ReadObject(root, "", "playerCards");
  if (!cards) return;
  reader.Base().RejectUnknown(*cards, "playerCards",
                              {"cityCardText", "eventPicture", "epidemicPicture", "events", "epidemics"});
  std::string cityCardText;
  std::string eventPicture;
  std::string epidemicPicture;
  reader.Text(*cards, "playerCards", "cityCardText", cityCardText);
  reader.Picture(*cards, "playerCards", "eventPicture", eventPicture);
  reader.Picture(*cards, "playerCards", "epidemicPicture", epidemicPicture);
  // Makes the lookup of the region below valid: after an error a city may have no region, and its
  // negative number must not become an index.
  if (!reader.Ok()) return;
  for (size_t i = 0; i < config.cities.size(); ++i) {
    const City& city = config.cities[i];
    const std::string& regionName = config.regions[static_cast<size_t>(city.region)].name;
    // Fills one shared text per city: "{city}, {region}" becomes "A, B" for city A in region B.
    // The city goes in first, so a "{region}" inside a city's name would be replaced as well. The
    // tag stays empty, and the last value is the city id.
    config.deckList.push_back(
        {city.cityName, ReplaceAll(ReplaceAll(cityCardText, "{city}", city.cityName), "{region}", regionName),
         config.colorPictures[static_cast<size_t>(ColorIndex(city.color))].cityCard, "",
         static_cast<int>(i)});
  }
  // Events come after the city cards and before the epidemics, so a name used in both lists is
  // reported at the epidemic. Only the epidemics get a tag.
  ReadCardList(reader, *cards, "events", BoardConfig::kMinEventCards, eventPicture, "", config,
               config.eventList);
  ReadCardList(reader, *cards, "epidemics", BoardConfig::kMinEpidemicCards, epidemicPicture, "Epidemic",
               config, config.pandemicList);
}

// Reads the roles so that config.roles[k] is role number k. The list must have the full length and
// each entry must state its own index, so a swapped or missing role is an error instead of a
// silent shift of all later ones.
void ReadRoles(BoardReader& reader, const Json& root, BoardConfig& config) {
  const Json* list = reader.Base().ReadArray(root, "", "roles");
  if (!list) return;
  if (list->size() != static_cast<size_t>(BoardConfig::kRoleCount)) {
    reader.Fail("roles", "must list exactly 7 roles, role numbers 0 to 6");
    return;
  }
  for (size_t i = 0; i < list->size() && reader.Ok(); ++i) {
    const std::string path = Entry("roles", i);
    const Json& entry = (*list)[i];
    if (!entry.is_object()) {
      reader.Fail(path, "must be an object");
      return;
    }
    reader.Base().RejectUnknown(entry, path,
                                {"number", "pawnTemplate", "roleName", "color", "cardText", "pawnPicture",
                                 "roleCardPicture", "indicatorPicture", "indicatorActivePicture"});
    Role role;
    const int index = static_cast<int>(i);
    // Minimum and maximum are both the index, which leaves one accepted value: the entry at index
    // 3 must say 3.
    reader.Base().ReadInt(entry, path, "number", index, index,
                          "must be " + std::to_string(i) + ": roles are listed by role number", role.number);
    // The room controller creates each role's pawn from this template.
    const std::string expectedTemplate = rooms::RoomController::GetRoleNameFromNumber(index);
    // The expected name comes from the controller's own function, so the two cannot drift apart
    // unnoticed. Entry 0, for instance, must say "Nurse". Renaming a template means changing that
    // function and the file together.
    if (reader.Base().ReadText(entry, path, "pawnTemplate", role.pawnTemplate) &&
        role.pawnTemplate != expectedTemplate) {
      reader.Fail(Entry(path, "pawnTemplate"),
                  "must be " + expectedTemplate + ", the pawn template of role number " + std::to_string(i));
    }
    if (reader.Text(entry, path, "roleName", role.roleName)) {
      for (size_t j = 0; j < config.roles.size(); ++j) {
        if (config.roles[j].roleName == role.roleName) {
          reader.Fail(Entry(path, "roleName"), "must differ from the name of " + Entry("roles", j));
        }
      }
    }
    std::string color;
    if (reader.Base().ReadText(entry, path, "color", color)) {
      if (auto parsed = ColorFromHex(color)) {
        role.color = *parsed;
      } else {
        reader.Fail(Entry(path, "color"), "must be a colour written #RRGGBB");
      }
    }
    reader.Text(entry, path, "cardText", role.cardText);
    reader.Picture(entry, path, "pawnPicture", role.pawnPicture);
    reader.Picture(entry, path, "roleCardPicture", role.roleCardPicture);
    reader.Picture(entry, path, "indicatorPicture", role.indicatorPicture);
    reader.Picture(entry, path, "indicatorActivePicture", role.indicatorActivePicture);
    config.roles.push_back(std::move(role));
  }
  // This picture stands at the top level of the file, beside the roles and not among them, hence
  // `root` and the empty path.
  reader.Picture(root, "", "masterPawn", config.masterPawnPicture);
}

}  // namespace

// These are the spellings of the file, used both as keys and as values. CubeColorFromName searches
// through this function, so both directions agree by construction.
std::string_view CubeColorName(CubeColor color) {
  switch (color) {
    case CubeColor::Blue:
      return "Blue";
    case CubeColor::Black:
      return "Black";
    case CubeColor::Red:
      return "Red";
    case CubeColor::Yellow:
      return "Yellow";
  }
  // Reached only by a value outside the four colours. With no default case above, compilers can
  // warn when a new colour is not handled.
  return "";
}

// Exact match only: "Red" is found, while "red" and the empty text give nullopt.
std::optional<CubeColor> CubeColorFromName(std::string_view name) {
  for (CubeColor color : kFileColorOrder) {
    if (CubeColorName(color) == name) return color;
  }
  return std::nullopt;
}

// A plain linear scale around the origin, with no correction for latitude. With origin (110, -7)
// and 2 units per degree, (112.5, -6) becomes (5, 2).
Vector2 Projection::ToWorld(Vector2 lonLat) const {
  return {(lonLat.x - longitude0) * unitsPerDegree, (lonLat.y - latitude0) * unitsPerDegree};
}

// `left` and `bottom` are the picture's edges, not its centre: left -10 and width 20 span x from
// -10 to 10. Points exactly on an edge count as on the map.
bool MapPicture::Contains(Vector2 world) const {
  return world.x >= left && world.x <= left + width && world.y >= bottom && world.y <= bottom + height;
}

ConfigResult<BoardConfig> BoardConfig::Parse(std::string_view text) {
  // `base` owns the document and the error. `reader`, `root` and the pointers the Read functions
  // take all refer into it, so it must stay alive for the whole call; the config itself holds
  // copies.
  ConfigReader base(std::string(kFileName), text);
  BoardReader reader(base);
  BoardConfig config;
  const Json& root = base.Root();
  if (reader.Ok()) {
    // A new top-level section has to be named here as well as read below, or every file that
    // contains it is refused.
    base.RejectUnknown(root, "", {"projection",      "map",
                                  "camera",          "turns",
                                  "supplies",        "colors",
                                  "cityLayout",      "cities",
                                  "startingCity",    "startingHospitals",
                                  "regions",         "waterToken",
                                  "preventionToken", "lanes",
                                  "outbreakTrack",   "infectionRateTrack",
                                  "research",        "piles",
                                  "playerCards",     "roles",
                                  "masterPawn"});
    // In this order: city positions need the projection and the map, regions and lanes name
    // cities, and the city cards name their regions.
    ReadProjectionAndMap(reader, root, config);
    ReadCameraAndTurns(reader, root, config);
    ReadColorsAndLayout(reader, root, config);
    ReadCities(reader, root, config);
    ReadStart(reader, root, config);
    ReadRegions(reader, root, config);
    ReadTokensAndLanes(reader, root, config);
    ReadTrack(reader, root, "outbreakTrack", kMinOutbreakLevels,
              "must hold at least 9 levels, 0 to 8, level 8 being the defeat", config, config.outbreakTrack);
    ReadTrack(reader, root, "infectionRateTrack", kMinRateLevels, "must hold at least 2 levels", config,
              config.infectionRateTrack);
    ReadResearchAndPiles(reader, root, config);
    ReadCards(reader, root, config);
    ReadRoles(reader, root, config);
  }
  // The single point where success is decided. A partly filled config is dropped here, so the
  // caller sees either a complete board or the error.
  if (!reader.Ok()) return ConfigResult<BoardConfig>::Refused(base.Error());
  return {std::move(config), {}};
}

ConfigResult<BoardConfig> BoardConfig::Embedded() {
  // The built-in text passes through the same checks as a file, so a mistake in it shows up as an
  // ordinary error. If the text cannot be had, its own error is passed on.
  auto text = EmbeddedConfigText(kEmbeddedName);
  if (!text) return ConfigResult<BoardConfig>::Refused(text.error);
  return Parse(*text.value);
}

ConfigResult<BoardConfig> BoardConfig::LoadFile(const std::string& path) {
  return ParseConfigText<BoardConfig>(ReadConfigFile(path));
}

std::vector<std::string> BoardConfig::PictureNames() const {
  // The set removes repeats, such as the one picture shared by all event cards, and gives the
  // result in sorted order. Empty names, as in a config that was not filled by Parse, are left
  // out.
  std::set<std::string> names;
  auto add = [&](const std::string& name) {
    if (!name.empty()) names.insert(name);
  };
  add(map.picture);
  for (const ColorPictures& p : colorPictures) {
    // The research markers need no loop of their own, because their pictures are copies of the
    // `research` names added here. A new picture field has to be added to this function, or its
    // name will be absent from the list.
    for (const std::string* name : {&p.cityMarker, &p.harbourMarker, &p.cube, &p.panelFrame, &p.hospital,
                                    &p.research, &p.cityCard, &p.infectionCard}) {
      add(*name);
    }
  }
  add(cityLayout.countBadge);
  add(waterToken.picture);
  add(preventionToken.picture);
  add(lanePicture);
  for (const Track* track : {&outbreakTrack, &infectionRateTrack}) {
    add(track->spacePicture);
    add(track->markerPicture);
  }
  add(piles.playerBack);
  add(piles.infectionBack);
  for (const auto* list : {&deckList, &eventList, &pandemicList}) {
    for (const PlayerCard& card : *list) add(card.cardSprite);
  }
  for (const InfectionCard& card : infectionCards) add(card.cardSprite);
  for (const Role& role : roles) {
    for (const std::string* name :
         {&role.pawnPicture, &role.roleCardPicture, &role.indicatorPicture, &role.indicatorActivePicture}) {
      add(*name);
    }
  }
  add(masterPawnPicture);
  return {names.begin(), names.end()};
}

}  // namespace wabah::scenes
