/*
 * Writes this peer's copy of the shared table as JSON text and hashes such a text into a digest.
 * GameTableJson fills in supplies, cities, turn and clock itself, then takes the pieces, the decks
 * and the ending from the three helpers above it. All of them only read the scene. The ordered
 * JSON type keeps keys as they were inserted, so the order of the statements is part of the
 * output: moving one changes the text, and with it the digest.
 */
#include "flow/game_table.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "board/all_lane.h"
#include "board/city_attribute.h"
#include "board/city_change_panel.h"
#include "board/lane_attribute.h"
#include "board/region_attribute.h"
#include "board/region_change_panel.h"
#include "cards/city_event_card.h"
#include "cards/city_event_deck.h"
#include "cards/city_event_handler.h"
#include "cards/infection_decks_handler.h"
#include "flow/game_manager.h"
#include "flow/lose_controller.h"
#include "flow/outbreak_level.h"
#include "flow/rate_level.h"
#include "flow/research_controller.h"
#include "platform/app.h"
#include "platform/scene_object.h"
#include "players/player_all.h"

namespace wabah::flow {
namespace {

using Json = nlohmann::ordered_json;

// Where the pieces of the board stand: each role player's city by turn index and each colour's
// hospital by colour index (city ids, -1 for none), the regions' water and the prevention token
// (a region id, -1 at rest), the ids of the built lanes.
Json BoardPieces(platform::Scene& scene, const board::CityChangePanel& panel, const players::PlayerAll& roster) {
  // A missing piece still writes -1, because the position in the array is the turn or colour
  // index. Hospitals of [-1, -1, 0, -1] say that colour index 2 has its hospital in the city with
  // id 0.
  auto idOf = [](const auto* piece) { return piece ? piece->id : -1; };
  Json pawnCities = Json::array();
  for (const board::CityAttribute* city : roster.playerCity) pawnCities.push_back(idOf(city));
  Json hospitals = Json::array();
  for (const board::CityAttribute* city : panel.hospitalLocation) hospitals.push_back(idOf(city));
  Json pieces{{"pawnCities", std::move(pawnCities)}, {"hospitals", std::move(hospitals)}};
  // Without a region panel both of its keys are left out rather than written empty, and builtLanes
  // below follows the same rule. Inactive objects are searched too, so a hidden panel does not
  // change the text.
  if (const auto* regions = scene.FindObjectOfType<board::RegionChangePanel>(platform::FindInactive::Include)) {
    Json water = Json::array();
    for (const board::RegionAttribute* region : regions->allregion) water.push_back(region ? region->waterQty : 0);
    pieces["regionWater"] = std::move(water);
    // The token's position is read only while the token is placed, so a position left over from
    // earlier cannot make two equal tables differ.
    pieces["preventionToken"] = regions->isPreventionPlaced ? idOf(regions->currentTokenPos) : -1;
  }
  if (const auto* lanes = scene.FindObjectOfType<board::AllLane>(platform::FindInactive::Include)) {
    Json built = Json::array();
    // Ids come in the order of ListEveryLane, not in the order of building, so peers list the same
    // lanes alike.
    for (const board::LaneAttribute* lane : lanes->ListEveryLane) {
      if (lane && lane->isLaneActive) built.push_back(lane->id);
    }
    pieces["builtLanes"] = std::move(built);
  }
  return pieces;
}

// The player deck (bottom card first), every hand in play and the discard pile (most recent
// first), then the infection deck (bottom first), its discard pile (oldest first) and the face-up
// card, all by card name.
void AddDecks(platform::Scene& scene, const GameManager& gm, Json& table) {
  const auto* deck = scene.FindObjectOfType<cards::CityEventDeck>(platform::FindInactive::Include);
  const auto* handler = scene.FindObjectOfType<cards::CityEventHandler>(platform::FindInactive::Include);
  // Deck and handler are needed together: if either is missing, the whole playerDeck key is
  // absent.
  if (deck && handler) {
    Json pile = Json::array();
    for (int index : deck->deck) {
      // The deck holds card indices, which CardAt turns into card data. An index without a card
      // adds an empty name, so the list stays as long as the deck.
      const cards::PlayerCardData* card = deck->CardAt(index);
      pile.push_back(card ? card->name : std::string());
    }
    auto names = [handler](const platform::SceneObject* container) {
      Json list = Json::array();
      for (const cards::CityEventCard* card : handler->CardsIn(container)) list.push_back(card->name);
      return list;
    };
    Json hands = Json::array();
    for (const platform::SceneObject* hand : gm.PlayerHand) hands.push_back(names(hand));
    Json discard = names(handler->discardContent);
    // The top discard is copied here, before the list is moved into the table below. The empty
    // case must be tested first, as front() needs an element; it gives null.
    Json faceUp = discard.empty() ? Json() : discard.front();
    table["playerDeck"] = {{"deck", std::move(pile)},
                           {"hands", std::move(hands)},
                           {"discard", std::move(discard)},
                           {"faceUp", std::move(faceUp)}};
  }
  if (const auto* infection = scene.FindObjectOfType<cards::InfectionDecksHandler>(platform::FindInactive::Include)) {
    auto names = [infection](const std::vector<int>& cards) {
      Json list = Json::array();
      for (int card : cards) {
        // A number outside Cards becomes an empty name instead of an out-of-range read, and the
        // pile keeps its length and order.
        const bool known = card >= 0 && static_cast<size_t>(card) < infection->Cards.size();
        list.push_back(known ? infection->Cards[static_cast<size_t>(card)].name : std::string());
      }
      return list;
    };
    const int current = infection->currentCard;
    // With no valid current card, for instance -1, faceUp is null and not an empty string.
    const bool shown = current >= 0 && static_cast<size_t>(current) < infection->Cards.size();
    table["infectionDeck"] = {{"deck", names(infection->Deck)},
                              {"discard", names(infection->DiscardPile)},
                              {"faceUp", shown ? Json(infection->Cards[static_cast<size_t>(current)].name) : Json()}};
  }
}

// The two tracks, the researches completed (by research id) and how the game ended on this peer.
Json EndOfGame(platform::Scene& scene) {
  const auto* outbreak = scene.FindObjectOfType<OutbreakLevel>(platform::FindInactive::Include);
  const auto* rate = scene.FindObjectOfType<RateLevel>(platform::FindInactive::Include);
  const auto* research = scene.FindObjectOfType<ResearchController>(platform::FindInactive::Include);
  const auto* lose = scene.FindObjectOfType<LoseController>(platform::FindInactive::Include);
  Json completed = Json::array();
  if (research) {
    for (size_t id = 0; id < research->activeResearch.size(); ++id) {
      const platform::SceneObject* marker = research->activeResearch[id];
      // An inactive marker means a completed research, since RPC_ResearchMinus switches the marker
      // off. Markers active, inactive, active, inactive give [1, 3]. An empty slot counts as not
      // completed.
      if (marker && !marker->IsActive()) completed.push_back(id);
    }
  }
  // A missing track or controller gives 0, false or an empty list, so these six keys are present
  // in every table, unlike the optional keys of the board.
  return {{"outbreakLevel", outbreak ? outbreak->currentLevel : 0},
          {"infectionRateLevel", rate ? rate->currentLevel : 0},
          {"totalResearch", research ? research->totalResearch : 0},
          {"completedResearch", std::move(completed)},
          {"won", research && research->Won()},
          {"lost", lose && lose->Lost()}};
}

}  // namespace

std::optional<std::string> GameTableJson(platform::App& app) {
  platform::Scene& scene = app.GetScene();
  const auto* roster = scene.FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
  const auto* panel = scene.FindObjectOfType<board::CityChangePanel>(platform::FindInactive::Include);
  const flow::GameManager* gm = flow::GameManager::instance(app);
  // These three are the minimum for a table. Without one of them the caller gets no text at all,
  // rather than a partial one that could be compared by mistake.
  if (!roster || !panel || !gm) return std::nullopt;

  Json table;
  table["supplies"] = {{"amountYellowCube", roster->amountYellowCube}, {"amountBlackCube", roster->amountBlackCube},
                       {"amountBlueCube", roster->amountBlueCube},     {"amountRedCube", roster->amountRedCube},
                       {"amountRail", roster->amountRail},             {"amountWaterToken", roster->amountWaterToken}};
  Json cities = Json::array();
  for (const board::CityAttribute* city : panel->allCity) {
    // A null entry is skipped, so a place in this array can differ from the index in allCity;
    // cityName tells which city it is.
    if (!city) continue;
    Json pawns = Json::array();
    for (size_t role = 0; role < city->playerAvailableBool.size(); ++role) {
      // The index of each set flag is stored, not the flag: true, false, true gives [0, 2].
      if (city->playerAvailableBool[role]) pawns.push_back(role);
    }
    cities.push_back({{"cityName", city->cityName},
                      {"yellowCube", city->yellowCube},
                      {"blackCube", city->blackCube},
                      {"blueCube", city->blueCube},
                      {"redCube", city->redCube},
                      {"hospital", city->hospital},
                      {"pawns", std::move(pawns)}});
  }
  table["cities"] = std::move(cities);
  // The double braces make an object with one key. A single pair of braces would make an array of
  // the name and the value.
  table["turn"] = {{"currentPlayerTurn", gm->currentPlayerTurn}};
  table["clock"] = {{"isAlreadyEndSetup", gm->isAlreadyEndSetup}, {"paused", gm->paused}};
  table["board"] = BoardPieces(scene, *panel, *roster);
  AddDecks(scene, *gm, table);
  table["endOfGame"] = EndOfGame(scene);
  // Called without an indent, dump() writes a single line. It throws on strings that are not valid
  // UTF-8, so names must be.
  return table.dump();
}

std::string TableDigest(std::string_view tableJson) {
  uint64_t hash = 14695981039346656037ull;
  // Bytes are taken as unsigned: a negative char would be sign-extended and flip the upper bits of
  // the hash, so text beyond ASCII could hash differently between platforms. The product wraps
  // modulo 2^64, which is defined for unsigned types.
  for (unsigned char c : tableJson) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest(16, '0');
  // Digits are filled from the right, the lowest four bits first, so the length is 16 whatever the
  // value. A hash of 0x2a puts 'a' at index 15 and '2' at index 14, with zeros before them.
  for (int i = 15; i >= 0; --i, hash >>= 4) digest[static_cast<size_t>(i)] = kHex[hash & 0xf];
  return digest;
}

}  // namespace wabah::flow
