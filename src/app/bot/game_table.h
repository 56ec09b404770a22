#pragma once

#include <optional>
#include <string>

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::bot {

// The peer's copy of the table as one line of JSON, its keys always in this order, so that two
// peers' tables compare byte for byte:
//   {"supplies":{"amountYellowCube":24,"amountBlackCube":24,"amountBlueCube":24,"amountRedCube":24,
//                "amountRail":20,"amountWaterToken":14},
//    "cities":[{"cityName":"Jakarta","yellowCube":0,"blackCube":0,"blueCube":0,"redCube":0,
//               "hospital":false,"pawns":[]}, … every city in allCity order],
//    "turn":{"currentPlayerTurn":0},
//    "clock":{"startClock":false,"isAlreadyEndSetup":false}}
// `pawns` lists the role numbers whose pawn stands in the city. Only what every peer shares is
// there: nothing local to one peer (the panel on show, the clock's running time). Later parts of
// the table are added as further keys after these.
//
// None when the peer is not in the game scene.
std::optional<std::string> GameTableJson(platform::App& app);

}  // namespace wabah::bot
