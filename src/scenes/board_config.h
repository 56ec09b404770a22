#pragma once

// The board of the game scene (data/board/board.json): the 48 cities of Indonesia with their
// colours, kinds and pawn spots, the regions and rail lanes, the player and infection card
// catalogs, the seven roles, the starting supplies, the two tracks and the research markers, and
// the camera and turn settings. The game scene builder turns these values into scene objects;
// nothing here changes during a game.
//
// Geographic places (cities, region outlines and markers) are written in the file as longitude and
// latitude and converted to world units with `projection`; board furniture (tracks, piles,
// research markers) is written in world units. Pictures are named as the front end names them:
// the file name in data/pictures without its extension ("map" for map.svg).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/vector2.h"
#include "scenes/scene_config.h"

namespace wabah::scenes {

// The colour index by which the board keeps one entry per colour (the city panel's allFrame and
// allHospital, hospitalLocation).
enum class CubeColor { Blue = 0, Black = 1, Red = 2, Yellow = 3 };
inline constexpr int kCubeColorCount = 4;
inline constexpr int ColorIndex(CubeColor color) { return static_cast<int>(color); }
// The cityColor strings "Blue", "Black", "Red", "Yellow".
std::string_view CubeColorName(CubeColor color);
std::optional<CubeColor> CubeColorFromName(std::string_view name);

// Longitude and latitude to world units: x = (longitude − longitude0) × unitsPerDegree, and the
// same for y with latitude.
struct Projection {
  float longitude0 = 118;
  float latitude0 = 0;
  float unitsPerDegree = 1;

  platform::Vector2 ToWorld(platform::Vector2 lonLat) const;
};

// The map picture and the world rectangle it is drawn over.
struct MapPicture {
  std::string picture;
  float left = 0;
  float bottom = 0;
  float width = 0;
  float height = 0;

  bool Contains(platform::Vector2 world) const;
};

// The pictures kept once per colour.
struct ColorPictures {
  std::string cityMarker;     // an inland city of this colour
  std::string harbourMarker;  // a harbour city of this colour
  std::string cube;           // the cube marker on a city and in the supply
  std::string panelFrame;     // allFrame of the city panel
  std::string hospital;       // allHospital of the city panel and the hospital marker on a city
  std::string research;       // the research marker of this colour
  std::string cityCard;       // city cards of this colour
  std::string infectionCard;  // infection cards of this colour
};

// Where the pieces of a city stand, as offsets from the city's position (the same for every city).
struct CityLayout {
  float markerSize = 0;
  platform::Vector2 nameOffset;      // cityNameWow
  platform::Vector2 hospitalOffset;  // hospitalGO
  float cubeSize = 0;
  std::array<platform::Vector2, kCubeColorCount> cubeOffsets;  // the four cube markers, by colour index
  platform::Vector2 cubeCountOffset;                           // a count label from its cube marker
  std::string countBadge;                                      // picture behind a count label
  platform::Vector2 hoverOffset;                               // hoverName
  float pawnSize = 0;
};

struct City {
  std::string cityName;   // also the name of the city's scene object and of its cards
  std::string cityColor;  // "Yellow", "Red", "Blue" or "Black"
  CubeColor color = CubeColor::Blue;
  std::string cityType;  // "Harbour" or "Inland"
  platform::Vector2 lonLat;
  platform::Vector2 position;                  // world units
  std::vector<platform::Vector2> playerSpots;  // world positions, by turn index 0 … 5
  int region = -1;                             // the id of the region the city belongs to

  bool IsHarbour() const { return cityType == "Harbour"; }
};

struct Region {
  std::string name;
  std::vector<platform::Vector2> outline;  // world units
  platform::Vector2 purifyWater;           // the water-purification marker; tapped to open the panel
  platform::Vector2 preventionTokenSpot;
  float tapRadius = 0;
  std::vector<int> cities;  // city ids
};

// A rail lane; its picture is stretched from one city to the other.
struct Lane {
  int cityA = -1;
  int cityB = -1;
  platform::Vector2 position;  // the middle, where the camera looks when the lane is tapped
  float angleDegrees = 0;      // from the x axis, counter-clockwise
  float length = 0;
};

struct PieceSettings {
  std::string picture;
  float size = 0;
};

struct PlayerCard {
  std::string name;  // unique over the three catalogs; hands and the discard pile find cards by it
  std::string descriptionCard;
  std::string cardSprite;
  std::string tag;  // "Epidemic" on epidemic cards, empty otherwise
  int city = -1;    // the city of a city card
};

struct InfectionCard {
  std::string name;  // the city's name
  std::string id;    // the infection card index in decimal
  std::string cardSprite;
  int city = -1;
};

struct Role {
  int number = 0;
  std::string pawnTemplate;  // "Nurse", "Politician", …
  std::string roleName;      // display name
  platform::Color color;
  std::string cardText;
  std::string pawnPicture;             // playerNumber figure on the board
  std::string roleCardPicture;         // roleCardPicture
  std::string indicatorPicture;        // roleColorsButton
  std::string indicatorActivePicture;  // roleColorsButtonActive
};

struct Supplies {
  int amountYellowCube = 0;
  int amountBlackCube = 0;
  int amountBlueCube = 0;
  int amountRedCube = 0;
  int amountRail = 0;
  int amountWaterToken = 0;
};

struct TrackLevel {
  platform::Vector2 position;
  std::string label;  // printed on the space: the level, or the infection rate
};

// The outbreak track shows `markerPicture` on every level and only the current one opaque; the
// infection-rate track moves one `markerPicture` from level to level.
struct Track {
  int currentLevel = 0;  // the start value
  std::string spacePicture;
  std::string markerPicture;
  std::vector<TrackLevel> levels;
};

struct ResearchMarker {
  CubeColor color = CubeColor::Blue;
  platform::Vector2 position;
  std::string picture;
};

struct CardPiles {
  platform::Vector2 cardSize;
  platform::Vector2 playerDeck;
  platform::Vector2 playerDiscard;
  platform::Vector2 infectionDeck;
  platform::Vector2 infectionDiscard;
  std::string playerBack;
  std::string infectionBack;
};

// The GestureDetector's values.
struct GestureSettings {
  float timeToDrag = 0;
  float minZoom = 0;
  float maxZoom = 0;
  float multMinX = 0;
  float multMaxX = 0;
  float multMinY = 0;
  float multMaxY = 0;
};

struct BoardConfig {
  static constexpr std::string_view kFileName = "board.json";
  static constexpr std::string_view kEmbeddedName = "board/board.json";
  static constexpr int kCityCount = 48;
  static constexpr int kCitiesPerColor = 12;
  static constexpr int kSpotCount = 6;  // one pawn spot per turn index 0 … 5
  static constexpr int kRoleCount = 7;
  static constexpr int kMinEventCards = 8;      // R + 2 event cards for up to six role players
  static constexpr int kMinEpidemicCards = 6;   // "hard" plays six
  static constexpr int kMinOutbreakLevels = 9;  // level 8 is the defeat
  static constexpr int kMinRateLevels = 2;
  static constexpr float kZoomedOutSize = 20;  // the pan bounds shrink to the centre at this size

  Projection projection;
  MapPicture map;
  GestureSettings gestures;
  float cameraStartSize = 0;
  platform::Vector2 cameraStartPosition;
  float howManyToWait = 0;
  std::vector<int> currentlyPlaying;
  Supplies supplies;
  std::array<ColorPictures, kCubeColorCount> colorPictures;  // by colour index
  CityLayout cityLayout;
  std::vector<City> cities;  // allCity: the index is the city id
  int startingCity = -1;     // the starting lastTownId of the seat memory
  std::array<int, kCubeColorCount> hospitalLocation{-1, -1, -1, -1};  // city id by colour index, −1 none
  std::vector<Region> regions;                                        // allregion: the index is the region id
  PieceSettings waterToken;
  PieceSettings preventionToken;
  platform::Vector2 preventionTokenOriginPosition;
  std::string lanePicture;
  float laneWidth = 0;
  std::vector<Lane> lanes;  // ListEveryLane: the index is the lane id
  Track outbreakTrack;
  Track infectionRateTrack;
  std::vector<ResearchMarker> research;  // activeResearch: the index is the research id
  CardPiles piles;
  std::vector<PlayerCard> deckList;  // a city card per city, in city order
  std::vector<PlayerCard> eventList;
  std::vector<PlayerCard> pandemicList;
  std::vector<InfectionCard> infectionCards;  // Cards: the index is the city id
  std::vector<Role> roles;                    // by role number
  std::string masterPawnPicture;

  // Reads and checks `text` as the content of board.json.
  static ConfigResult<BoardConfig> Parse(std::string_view text);
  // The copy compiled into the program.
  static ConfigResult<BoardConfig> Embedded();
  static ConfigResult<BoardConfig> LoadFile(const std::string& path);

  // Every picture the board names, each once, sorted: what the front end loads before the game.
  std::vector<std::string> PictureNames() const;
};

}  // namespace wabah::scenes
