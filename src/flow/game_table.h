#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::flow {

// The peer's copy of the shared table as one line of JSON, its keys always in this order, so that
// two peers' tables compare byte for byte:
//   {"supplies":{"amountYellowCube":24,"amountBlackCube":24,"amountBlueCube":24,"amountRedCube":24,
//                "amountRail":20,"amountWaterToken":14},
//    "cities":[{"cityName":"Jakarta","yellowCube":0,"blackCube":0,"blueCube":0,"redCube":0,
//               "hospital":false,"pawns":[]}, … every city in allCity order],
//    "turn":{"currentPlayerTurn":0},
//    "clock":{"isAlreadyEndSetup":false,"paused":false},
//    "board":{"pawnCities":[-1,…],"hospitals":[-1,-1,0,-1],"regionWater":[0,…],"preventionToken":-1,
//             "builtLanes":[]},
//    "playerDeck":{"deck":[card names, bottom first],"hands":[[card names] per hand in play],
//                  "discard":[most recent first],"faceUp":"…" or null},
//    "infectionDeck":{"deck":[city names, bottom first],"discard":[oldest first],"faceUp":"…" or null},
//    "endOfGame":{"outbreakLevel":0,"infectionRateLevel":0,"totalResearch":0,"completedResearch":[],
//                 "won":false,"lost":false}}
// `pawns` lists the role numbers whose pawn stands in the city. Only what every peer shares is
// there: nothing local to one peer (the panel on show, the clock's running time, a clock held
// while a player is away). Every new piece of the table is added here, as further keys after
// these, so that the digest covers it.
//
// None when the peer is not in the game scene.
std::optional<std::string> GameTableJson(platform::App& app);

// A short digest of a table text (64-bit FNV-1a, 16 hex digits): equal tables, equal digests.
std::string TableDigest(std::string_view tableJson);

}  // namespace wabah::flow
