/*
 * Checks the shipped board as loaded, then the refusals the parser gives for damaged copies of its
 * JSON. The first group shares one parsed configuration through Shipped and finds cities with
 * CityId, whose result indexes the city and card lists alike. The second starts from the text of
 * board.json, damages a fresh copy per case and compares the whole error message. Indices and
 * counts in those messages, such as lanes.list[60], follow from the shipped data, so an edit to
 * board.json can require changes here too.
 */
#include "scenes/board_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <queue>
#include <set>
#include <sstream>

namespace wabah::scenes {
namespace {

using Json = nlohmann::json;

// The build has to define WABAH_SOURCE_DIR as text; both paths point into the source tree, so the
// files are read from there and not from a build directory.
const std::string kBoardPath = std::string(WABAH_SOURCE_DIR) + "/data/board/board.json";
const std::string kPicturesPath = std::string(WABAH_SOURCE_DIR) + "/data/pictures/";

// Reads in binary so that no newline translation disturbs the byte comparison with the compiled-in
// copy. A file that cannot be opened gives an empty string rather than an error, so callers notice
// it through the content they expect.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The static is filled on the first call and shared by later callers in the same process. A load
// failure is therefore reported in whichever test calls first; the others then see a default
// BoardConfig and fail on its contents.
const BoardConfig& Shipped() {
  static const BoardConfig config = [] {
    auto loaded = BoardConfig::Embedded();
    EXPECT_TRUE(loaded) << loaded.error;
    return loaded ? *loaded.value : BoardConfig{};
  }();
  return config;
}

// Shortens a list of the file to its first `count` entries.
void Keep(Json& list, size_t count) {
  while (list.size() > count) list.erase(list.size() - 1);
}

// A city's id is its position in `cities`. Tests that index with the result need a name that is on
// the board, because -1 cast to size_t lies far past the end of the list.
int CityId(const BoardConfig& config, std::string_view name) {
  for (size_t i = 0; i < config.cities.size(); ++i) {
    if (config.cities[i].cityName == name) return static_cast<int>(i);
  }
  return -1;
}

TEST(BoardConfigTest, CompiledInCopyIsTheFileInDataBoard) {
  auto embedded = EmbeddedConfigText(BoardConfig::kEmbeddedName);
  ASSERT_TRUE(embedded) << embedded.error;
  // Compared byte for byte, so even a change of whitespace in board.json needs the compiled-in
  // copy rebuilt.
  EXPECT_EQ(*embedded.value, ReadText(kBoardPath));
  auto fromFile = BoardConfig::LoadFile(kBoardPath);
  EXPECT_TRUE(fromFile) << fromFile.error;
}

TEST(BoardConfigTest, ShippedBoardHasFortyEightCitiesTwelvePerColourAndAThirdHarbours) {
  const BoardConfig& board = Shipped();
  ASSERT_EQ(board.cities.size(), 48u);
  // The braces zero the counts, which the loop then increments.
  std::array<int, kCubeColorCount> perColor{};
  std::set<std::string> names;
  int harbours = 0;
  for (const City& city : board.cities) {
    ++perColor[static_cast<size_t>(ColorIndex(city.color))];
    // A city holds its colour twice, as the text from the file and as the parsed value; the two
    // must agree.
    EXPECT_EQ(CubeColorName(city.color), city.cityColor);
    names.insert(city.cityName);
    harbours += city.IsHarbour() ? 1 : 0;
    // The archipelago keeps clear of the board's edges and of the tracks along the bottom.
    EXPECT_GE(city.position.x, -34) << city.cityName;
    EXPECT_LE(city.position.x, 34) << city.cityName;
    EXPECT_GE(city.position.y, -17) << city.cityName;
    EXPECT_LE(city.position.y, 11) << city.cityName;
  }
  EXPECT_EQ(perColor, (std::array<int, kCubeColorCount>{12, 12, 12, 12}));
  // The set drops repeats, so 48 entries mean that no two cities share a name.
  EXPECT_EQ(names.size(), 48u);
  // A third without division: 16 harbours pass since 16 * 3 = 48, while 15 give 45 and fail. The
  // upper bound leaves at least one inland city.
  EXPECT_GE(harbours * 3, 48);
  EXPECT_LT(harbours, 48);
}

TEST(BoardConfigTest, EveryPawnOfACityHasItsOwnSpotNearIt) {
  for (const City& city : Shipped().cities) {
    // Six spots, one per turn index 0 to 5, so a full room can stand in one city without two pawns
    // sharing a place.
    ASSERT_EQ(city.playerSpots.size(), 6u) << city.cityName;
    for (size_t k = 0; k < city.playerSpots.size(); ++k) {
      const auto spot = city.playerSpots[k];
      // Straight-line distance in world units, the same limit of 1 that the parser enforces on
      // spotOffsets.
      EXPECT_LE(std::hypot(spot.x - city.position.x, spot.y - city.position.y), 1.0f)
          << city.cityName << " " << k;
      // Comparing with the earlier spots only is enough to meet each pair once.
      for (size_t other = 0; other < k; ++other) {
        EXPECT_NE(spot, city.playerSpots[other]) << city.cityName << " spots " << other << " and " << k;
      }
    }
  }
}

TEST(BoardConfigTest, PlacesAreProjectedFromLongitudeAndLatitude) {
  const BoardConfig& board = Shipped();
  const City& jakarta = board.cities[static_cast<size_t>(CityId(board, "Jakarta"))];
  // Longitude 118 and latitude -1.5 fall on the world origin, and one degree is 1.45 world units.
  // Jakarta comes out at x = -11.15 * 1.45 = -16.1675 and y = -4.71 * 1.45 = -6.8295; the
  // tolerance absorbs float rounding.
  EXPECT_NEAR(jakarta.position.x, (106.85f - 118.0f) * 1.45f, 1e-4);
  EXPECT_NEAR(jakarta.position.y, (-6.21f + 1.5f) * 1.45f, 1e-4);
  // West to east and south to north as on a map.
  const City& aceh = board.cities[static_cast<size_t>(CityId(board, "Banda Aceh"))];
  const City& merauke = board.cities[static_cast<size_t>(CityId(board, "Merauke"))];
  EXPECT_LT(aceh.position.x, jakarta.position.x);
  EXPECT_LT(jakarta.position.x, merauke.position.x);
  EXPECT_GT(aceh.position.y, jakarta.position.y);
}

TEST(BoardConfigTest, StartingCityAndStartingHospitalAreJakarta) {
  const BoardConfig& board = Shipped();
  const int jakarta = CityId(board, "Jakarta");
  EXPECT_EQ(board.startingCity, jakarta);
  // Colour index: Blue 0, Black 1, Red 2, Yellow 3; Jakarta is red.
  EXPECT_EQ(board.hospitalLocation, (std::array<int, kCubeColorCount>{-1, -1, jakarta, -1}));
}

TEST(BoardConfigTest, ColourNamesMapToTheBoardsColourIndex) {
  const std::pair<std::string_view, int> cases[] = {{"Blue", 0}, {"Black", 1}, {"Red", 2}, {"Yellow", 3}};
  for (const auto& [name, index] : cases) {
    auto color = CubeColorFromName(name);
    ASSERT_TRUE(color) << name;
    EXPECT_EQ(ColorIndex(*color), index) << name;
    EXPECT_EQ(CubeColorName(*color), name);
  }
  // Names match exactly, including case; the "red" case further down relies on this to be refused.
  EXPECT_FALSE(CubeColorFromName("blue"));
  EXPECT_FALSE(CubeColorFromName(""));
}

TEST(BoardConfigTest, RegionsPartitionTheCitiesAndListThemBack) {
  const BoardConfig& board = Shipped();
  ASSERT_GE(board.regions.size(), 6u);
  // Counts how often each city turns up in a region's list. A final 0 would be a city in no region
  // and a 2 a city in two regions, so only all ones make a partition.
  std::vector<int> seen(board.cities.size(), 0);
  for (size_t r = 0; r < board.regions.size(); ++r) {
    for (int city : board.regions[r].cities) {
      ++seen[static_cast<size_t>(city)];
      // The link is stored in both directions, and the city's own region index must lead back to
      // the region that lists it.
      EXPECT_EQ(board.cities[static_cast<size_t>(city)].region, static_cast<int>(r));
    }
    EXPECT_TRUE(board.map.Contains(board.regions[r].purifyWater)) << board.regions[r].name;
  }
  EXPECT_EQ(seen, std::vector<int>(board.cities.size(), 1));
}

TEST(BoardConfigTest, LanesJoinDistinctCitiesOnceAndConnectTheWholeBoard) {
  const BoardConfig& board = Shipped();
  const size_t n = board.cities.size();
  std::vector<std::vector<int>> neighbours(n);
  std::set<std::pair<int, int>> pairs;
  for (const Lane& lane : board.lanes) {
    // Stops the test at once, since a lane from a city to itself has no direction for the geometry
    // below to check.
    ASSERT_NE(lane.cityA, lane.cityB);
    // minmax puts the smaller id first, so 3-7 and 7-3 give the same key and the second insert
    // reports false.
    EXPECT_TRUE(pairs.insert(std::minmax(lane.cityA, lane.cityB)).second) << lane.cityA << "-" << lane.cityB;
    // Lanes are stored once but travelled both ways, so each end is entered as the other's
    // neighbour for the search below.
    neighbours[static_cast<size_t>(lane.cityA)].push_back(lane.cityB);
    neighbours[static_cast<size_t>(lane.cityB)].push_back(lane.cityA);
    // The picture, centred on `position` and turned by `angleDegrees`, reaches both cities.
    const float radians = lane.angleDegrees * 3.14159265f / 180.0f;
    const auto a = board.cities[static_cast<size_t>(lane.cityA)].position;
    const auto b = board.cities[static_cast<size_t>(lane.cityB)].position;
    // Half a length back from the centre must be cityA and half a length forward cityB, so the
    // angle runs from A to B. With centre (0, 0), length 4 and angle 0, A is at (-2, 0) and B at
    // (2, 0). Swapping the two cities without turning the angle by 180 degrees would fail here.
    EXPECT_NEAR(lane.position.x - std::cos(radians) * lane.length / 2, a.x, 1e-3);
    EXPECT_NEAR(lane.position.y - std::sin(radians) * lane.length / 2, a.y, 1e-3);
    EXPECT_NEAR(lane.position.x + std::cos(radians) * lane.length / 2, b.x, 1e-3);
    EXPECT_NEAR(lane.position.y + std::sin(radians) * lane.length / 2, b.y, 1e-3);
  }
  // Breadth-first search from the starting city over the neighbour lists.
  std::vector<bool> reached(n, false);
  std::queue<int> next;
  next.push(board.startingCity);
  reached[static_cast<size_t>(board.startingCity)] = true;
  while (!next.empty()) {
    for (int city : neighbours[static_cast<size_t>(next.front())]) {
      if (!reached[static_cast<size_t>(city)]) {
        // Marked when queued, not when taken out, so a city with several reached neighbours enters
        // the queue once and the loop ends despite cycles.
        reached[static_cast<size_t>(city)] = true;
        next.push(city);
      }
    }
    next.pop();
  }
  for (size_t i = 0; i < n; ++i)
    EXPECT_TRUE(reached[i]) << board.cities[i].cityName << " has no rail to Jakarta";
}

TEST(BoardConfigTest, CardCatalogsFollowTheCityOrderAndHaveUniqueNames) {
  const BoardConfig& board = Shipped();
  // These sizes are asserted before the loop because it uses a city's index directly in both card
  // lists.
  ASSERT_EQ(board.infectionCards.size(), 48u);
  ASSERT_EQ(board.deckList.size(), 48u);
  for (size_t i = 0; i < board.cities.size(); ++i) {
    const City& city = board.cities[i];
    const auto& pictures = board.colorPictures[static_cast<size_t>(ColorIndex(city.color))];
    EXPECT_EQ(board.infectionCards[i].name, city.cityName);
    // The infection card carries the city id as decimal text, "7" for city 7, whereas the player
    // card keeps it as an int in `city`.
    EXPECT_EQ(board.infectionCards[i].id, std::to_string(i));
    EXPECT_EQ(board.infectionCards[i].cardSprite, pictures.infectionCard);
    EXPECT_EQ(board.deckList[i].name, city.cityName);
    EXPECT_EQ(board.deckList[i].cardSprite, pictures.cityCard);
    EXPECT_EQ(board.deckList[i].city, static_cast<int>(i));
  }
  const PlayerCard& jakarta = board.deckList[static_cast<size_t>(CityId(board, "Jakarta"))];
  // The text must name both the city and "Jawa". A '{' still in it would point to a placeholder
  // that was never filled in.
  EXPECT_NE(jakarta.descriptionCard.find("Jakarta"), std::string::npos) << jakarta.descriptionCard;
  EXPECT_NE(jakarta.descriptionCard.find("Jawa"), std::string::npos) << jakarta.descriptionCard;
  EXPECT_EQ(jakarta.descriptionCard.find('{'), std::string::npos) << jakarta.descriptionCard;

  EXPECT_GE(board.eventList.size(), 8u);
  EXPECT_GE(board.pandemicList.size(), 6u);
  // Declared outside the loops so that names are unique across city, event and epidemic cards
  // together, not just within one list.
  std::set<std::string> names;
  for (const auto* list : {&board.deckList, &board.eventList, &board.pandemicList}) {
    for (const PlayerCard& card : *list) {
      EXPECT_TRUE(names.insert(card.name).second) << card.name;
      // The tag is what tells an epidemic from other player cards; comparing list addresses shows
      // which list the card came from.
      EXPECT_EQ(card.tag, list == &board.pandemicList ? "Epidemic" : "") << card.name;
    }
  }
}

TEST(BoardConfigTest, RolesAreListedByNumberWithTheirPawnTemplates) {
  const BoardConfig& board = Shipped();
  // Ordered by role number. The same pairs are expected of RoomController::GetRoleNameFromNumber,
  // so a role that is renamed or moved has to change in both places.
  const char* templates[] = {"Nurse",       "Politician", "Agronomist", "RoyalAcademyScientist",
                             "RuralDoctor", "RailwayMan", "Sailor"};
  ASSERT_EQ(board.roles.size(), 7u);
  for (size_t i = 0; i < board.roles.size(); ++i) {
    EXPECT_EQ(board.roles[i].number, static_cast<int>(i));
    EXPECT_EQ(board.roles[i].pawnTemplate, templates[i]);
    EXPECT_FALSE(board.roles[i].cardText.empty());
  }
  EXPECT_EQ(board.roles[0].roleName, "Perawat");
  EXPECT_EQ(board.roles[6].roleName, "Pelaut");
}

TEST(BoardConfigTest, EveryPictureTheBoardNamesIsAnSvgInDataPictures) {
  const auto names = Shipped().PictureNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    // A missing file reads as empty text and fails the next check. That check accepts "<svg" at
    // position 0 only, so an XML declaration or a byte order mark in front of it fails too.
    const std::string text = ReadText(kPicturesPath + name + ".svg");
    EXPECT_EQ(text.rfind("<svg", 0), 0u) << name << ".svg is missing or is not an SVG document";
    EXPECT_NE(text.find("viewBox="), std::string::npos) << name;
  }
}

// Each case breaks one rule of the shipped board and expects the refusal naming it.
struct BrokenCase {
  // Shown when a check fails, to tell which case it was.
  const char* what;
  // Edits the copy it is handed; the shipped document stays as it was for the next case.
  std::function<void(Json&)> breakIt;
  std::string error;
};

TEST(BoardConfigTest, EachBrokenRuleIsRefusedNamingTheFileTheEntryAndTheRule) {
  // Parsed from the file rather than taken from Shipped, because the cases edit raw JSON entries
  // by name and index.
  const Json shipped = Json::parse(ReadText(kBoardPath));
  // Some edits break more than one rule, so the expected message also fixes which check reports
  // first. Removing city 47 leaves its colour with 11 cities too, yet the refusal must be about
  // the list's length. Recolouring city 0 to Yellow gives 13 yellow cities and 11 of its former
  // colour, and Yellow is the one named.
  const BrokenCase cases[] = {
      {"a city too few", [](Json& j) { j["cities"].erase(47); },
       "board.json: cities: must list exactly 48 cities (it lists 47)"},
      {"an unknown colour", [](Json& j) { j["cities"][12]["cityColor"] = "Green"; },
       "board.json: cities[12].cityColor: must be one of Yellow, Red, Blue, Black"},
      {"a colour is lower case", [](Json& j) { j["cities"][3]["cityColor"] = "red"; },
       "board.json: cities[3].cityColor: must be one of Yellow, Red, Blue, Black"},
      {"thirteen yellow cities", [](Json& j) { j["cities"][0]["cityColor"] = "Yellow"; },
       "board.json: cities: must hold 12 cities of each colour (Yellow has 13)"},
      {"two cities share a name", [](Json& j) { j["cities"][5]["cityName"] = j["cities"][2]["cityName"]; },
       "board.json: cities[5].cityName: must differ from the name of cities[2]"},
      {"an empty city name", [](Json& j) { j["cities"][5]["cityName"] = ""; },
       "board.json: cities[5].cityName: must not be empty"},
      {"an unknown city type", [](Json& j) { j["cities"][7]["cityType"] = "Port"; },
       "board.json: cities[7].cityType: must be Harbour or Inland"},
      {"a spot missing", [](Json& j) { j["cities"][3]["spotOffsets"].erase(5); },
       "board.json: cities[3].spotOffsets: must hold 6 spots, one per turn index 0 to 5"},
      {"a spot far from its city",
       [](Json& j) {
         // Offsets are relative to the city, so (2, 0) is 2 units away, twice the limit.
         j["cities"][3]["spotOffsets"][4] = Json::array({2, 0});
       },
       "board.json: cities[3].spotOffsets[4]: must lie within 1 world unit of the city"},
      {"a spot that is not a point", [](Json& j) { j["cities"][3]["spotOffsets"][1] = Json::array({0.5}); },
       "board.json: cities[3].spotOffsets[1]: must be a pair of numbers [x, y]"},
      {"a city off the map",
       [](Json& j) {
         // Longitude 60 projects to x = (60 - 118) * 1.45 = -84.1, far west of the -34 that bounds
         // the shipped cities.
         j["cities"][0]["lonLat"] = Json::array({60, 0});
       },
       "board.json: cities[0].lonLat: must lie on the map picture"},
      {"a misspelt entry", [](Json& j) { j["cities"][4]["colour"] = "Red"; },
       "board.json: cities[4].colour: is not an entry of this file"},
      {"an unknown starting city", [](Json& j) { j["startingCity"] = "Atlantis"; },
       "board.json: startingCity: must name a city of cities"},
      {"two red starting hospitals",
       [](Json& j) {
         // Both cities are red and there is one hospital slot per colour. The first entry takes
         // the slot, so the refusal names index 1.
         j["startingHospitals"] = Json::array({"Jakarta", "Bandung"});
       },
       "board.json: startingHospitals[1]: must not be a second hospital of the colour Red"},
      {"a region names no city", [](Json& j) { j["regions"][1]["cities"][0] = "Atlantis"; },
       "board.json: regions[1].cities[0]: must name a city of cities"},
      {"a city in two regions", [](Json& j) { j["regions"][1]["cities"].push_back("Medan"); },
       "board.json: regions[1].cities[7]: must not be listed in a second region (it is in regions[0])"},
      {"a city outside its region",
       [](Json& j) {
         // Jakarta is the first city of regions[1] and is taken out before being added to
         // regions[0]; left in both, it would break the rule against listing a city twice instead.
         // The expected index 12 means that regions[0] ships with 12 cities.
         j["regions"][1]["cities"].erase(0);
         j["regions"][0]["cities"].push_back("Jakarta");
       },
       "board.json: regions[0].cities[12]: must lie inside the region's outline"},
      {"a city in no region", [](Json& j) { j["regions"][1]["cities"].erase(6); },
       "board.json: regions: must include every city (Malang is in none)"},
      {"an outline over another region",
       [](Json& j) {
         // A rectangle from longitude 94 to 115 and latitude -10 to 7. It still holds Jakarta at
         // 106.85, -6.21, but also stretches over Banda Aceh, which belongs to regions[0].
         j["regions"][1]["outlineLonLat"] = Json::parse("[[94, -10], [115, -10], [115, 7], [94, 7]]");
       },
       "board.json: regions[1].outlineLonLat: must not cover Banda Aceh, a city of regions[0]"},
      {"an outline of two points", [](Json& j) { Keep(j["regions"][2]["outlineLonLat"], 2); },
       "board.json: regions[2].outlineLonLat: must hold at least 3 points"},
      {"a lane to itself",
       [](Json& j) {
         // Medan is a real city, so the names resolve and only the rule about two different ends
         // is broken.
         j["lanes"]["list"][0] = Json::array({"Medan", "Medan"});
       },
       "board.json: lanes.list[0]: must join two different cities"},
      {"a lane to nowhere", [](Json& j) { j["lanes"]["list"][2][1] = "Atlantis"; },
       "board.json: lanes.list[2][1]: must name a city of cities"},
      {"a lane given twice, reversed",
       [](Json& j) {
         // The reversed copy is appended and reported as entry 60, which means the board ships
         // with 60 lanes. Adding or removing a lane in board.json changes that number.
         Json lane = j["lanes"]["list"][0];
         j["lanes"]["list"].push_back(Json::array({lane[1], lane[0]}));
       },
       "board.json: lanes.list[60]: must not repeat lanes.list[0]"},
      {"a lane of three cities", [](Json& j) { j["lanes"]["list"][1].push_back("Jambi"); },
       "board.json: lanes.list[1]: must be a pair of city names"},
      {"seven event cards", [](Json& j) { Keep(j["playerCards"]["events"], 7); },
       "board.json: playerCards.events: must hold at least 8 cards (it holds 7)"},
      {"five epidemic cards", [](Json& j) { Keep(j["playerCards"]["epidemics"], 5); },
       "board.json: playerCards.epidemics: must hold at least 6 cards (it holds 5)"},
      {"an event named like a city", [](Json& j) { j["playerCards"]["events"][0]["name"] = "Medan"; },
       "board.json: playerCards.events[0].name: must differ from every city and every other card"},
      {"an epidemic named like an event",
       [](Json& j) { j["playerCards"]["epidemics"][2]["name"] = j["playerCards"]["events"][4]["name"]; },
       "board.json: playerCards.epidemics[2].name: must differ from every city and every other card"},
      {"six roles", [](Json& j) { j["roles"].erase(6); },
       "board.json: roles: must list exactly 7 roles, role numbers 0 to 6"},
      {"roles out of order", [](Json& j) { std::swap(j["roles"][1], j["roles"][2]); },
       "board.json: roles[1].number: must be 1: roles are listed by role number"},
      {"a role with another pawn", [](Json& j) { j["roles"][2]["pawnTemplate"] = "Sailor"; },
       "board.json: roles[2].pawnTemplate: must be Agronomist, the pawn template of role number 2"},
      {"a role colour by name", [](Json& j) { j["roles"][0]["color"] = "pink"; },
       "board.json: roles[0].color: must be a colour written #RRGGBB"},
      {"a negative supply", [](Json& j) { j["supplies"]["amountRail"] = -1; },
       "board.json: supplies.amountRail: must be a count >= 0"},
      {"a fractional supply", [](Json& j) { j["supplies"]["amountBlueCube"] = 2.5; },
       "board.json: supplies.amountBlueCube: must be a count >= 0"},
      {"an outbreak track of eight levels", [](Json& j) { j["outbreakTrack"]["levels"].erase(8); },
       "board.json: outbreakTrack.levels: must hold at least 9 levels, 0 to 8, level 8 being the defeat"},
      {"an infection-rate track of one level", [](Json& j) { Keep(j["infectionRateTrack"]["levels"], 1); },
       "board.json: infectionRateTrack.levels: must hold at least 2 levels"},
      {"a start past the last level", [](Json& j) { j["outbreakTrack"]["currentLevel"] = 9; },
       "board.json: outbreakTrack.currentLevel: must be a level of the track, from 0 to 8"},
      {"two yellow research markers", [](Json& j) { j["research"][3]["color"] = "Yellow"; },
       "board.json: research[3].color: must be a colour no other research marker has"},
      {"three research markers", [](Json& j) { j["research"].erase(3); },
       "board.json: research: must hold 4 research markers, one per colour"},
      {"minZoom at the zoomed-out size", [](Json& j) { j["camera"]["minZoom"] = 20; },
       "board.json: camera.minZoom: must be an orthographic size above 0 and below 20"},
      {"minZoom of 0", [](Json& j) { j["camera"]["minZoom"] = 0; },
       "board.json: camera.minZoom: must be an orthographic size above 0 and below 20"},
      {"maxZoom past 20", [](Json& j) { j["camera"]["maxZoom"] = 21; },
       "board.json: camera.maxZoom: must be above minZoom and at most 20"},
      {"maxZoom equal to minZoom", [](Json& j) { j["camera"]["maxZoom"] = j["camera"]["minZoom"]; },
       "board.json: camera.maxZoom: must be above minZoom and at most 20"},
      {"multMaxX below multMinX", [](Json& j) { j["camera"]["multMaxX"] = -2.5; },
       "board.json: camera.multMaxX: must be at least multMinX"},
      {"multMaxY below multMinY", [](Json& j) { j["camera"]["multMaxY"] = -1.5; },
       "board.json: camera.multMaxY: must be at least multMinY"},
      {"a start size outside the zoom", [](Json& j) { j["camera"]["startSize"] = 2; },
       "board.json: camera.startSize: must lie from minZoom to maxZoom"},
      {"no drag time", [](Json& j) { j["camera"].erase("timeToDrag"); },
       "board.json: camera.timeToDrag: is missing"},
      {"a role number 7 in the turn order", [](Json& j) { j["turns"]["currentlyPlaying"][2] = 7; },
       "board.json: turns.currentlyPlaying[2]: must be a role number from 0 to 6"},
      {"a picture outside data/pictures", [](Json& j) { j["colors"]["Red"]["cube"] = "../cube"; },
       "board.json: colors.Red.cube: must name a picture of data/pictures without its extension (letters, "
       "digits, _ or -)"},
      {"a picture with its extension", [](Json& j) { j["map"]["picture"] = "map.svg"; },
       "board.json: map.picture: must name a picture of data/pictures without its extension (letters, "
       "digits, "
       "_ or -)"},
      {"a colour without pictures", [](Json& j) { j["colors"].erase("Black"); },
       "board.json: colors.Black: is missing"},
  };
  for (const BrokenCase& c : cases) {
    // A fresh copy for each case keeps one case's damage out of the next.
    Json broken = shipped;
    c.breakIt(broken);
    // Written back to text so that a case goes through the same entry point as a real file's
    // contents.
    auto result = BoardConfig::Parse(broken.dump());
    EXPECT_FALSE(result) << c.what;
    // The whole message is compared, so rewording a refusal in the parser means changing it here
    // as well.
    EXPECT_EQ(result.error, c.error) << c.what;
  }
}

TEST(BoardConfigTest, TextThatIsNotAJsonObjectIsRefused) {
  auto notJson = BoardConfig::Parse("{\"cities\": [");
  EXPECT_FALSE(notJson);
  // Only the start is compared, because the rest may carry detail about where parsing stopped.
  EXPECT_EQ(notJson.error.rfind("board.json: not valid JSON", 0), 0u) << notJson.error;
  // Valid JSON of the wrong kind, so it gets past the syntax check and needs a refusal of its own.
  auto list = BoardConfig::Parse("[]");
  EXPECT_FALSE(list);
  EXPECT_EQ(list.error, "board.json: must hold one JSON object");
}

}  // namespace
}  // namespace wabah::scenes
