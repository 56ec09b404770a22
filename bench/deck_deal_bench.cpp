// The facilitator's peer building the room's deal for five role players: the shuffle and deal,
// then every action of the deal as the frames it sends (one frame per action, as the room client
// sends them). The time for every peer to hold the deal over real sockets is measured by
// bench/measure_deal.mjs.

#include <benchmark/benchmark.h>

#include <string>

#include "cards/player_deck_rules.h"
#include "net/wire_codec.h"
#include "platform/random.h"
#include "scenes/scene_view_ids.h"

namespace wabah::cards {
namespace {

void BuildAndEncodeTheDealForFiveRolePlayers(benchmark::State& state) {
  platform::Random random(7);
  const CatalogSizes sizes{48, 10, 6};
  constexpr int kRolePlayers = 5;
  const int epidemics = EpidemicCardCount("easy");
  const int events = EventCardsInPlay(kRolePlayers);
  size_t bytes = 0;
  size_t actions = 0;
  for (auto _ : state) {
    const RoomDeal deal = ShuffleAndDeal(sizes, epidemics, events, kRolePlayers, random);
    bytes = 0;
    actions = 0;
    auto send = [&](const char* name, net::ActionArgs args) {
      const std::string frame = net::EncodeFrame(net::ClientMessage{net::SendAction{
          scenes::kCityEventDeckView, name, net::ActionTarget::AllViaServerBuffered, std::move(args)}});
      bytes += frame.size();
      ++actions;
      benchmark::DoNotOptimize(frame.data());
    };
    send("RPC_StillNotGetTheDeck", {});
    send("RPC_ClearCityEventDeck", {});
    send("RPC_SetupDeck", {net::ActionValue{int32_t{epidemics}}, net::ActionValue{int32_t{events}},
                           net::ActionValue{int32_t{kRolePlayers}}});
    for (int card : deal.deck) send("RPC_DeckSync", {net::ActionValue{int32_t{card}}});
    for (int card : deal.handCards) send("RPC_PlayerCardSync", {net::ActionValue{int32_t{card}}});
    for (int hand = 0; hand < kRolePlayers; ++hand) {
      for (int i = 0; i < StartingHandSize(kRolePlayers); ++i) {
        send("RPC_GivePlayerCardSync", {net::ActionValue{int32_t{hand}}});
      }
    }
    send("RPC_AlreadyGetTheDeck", {});
  }
  state.counters["actions"] = static_cast<double>(actions);
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}
BENCHMARK(BuildAndEncodeTheDealForFiveRolePlayers);

}  // namespace
}  // namespace wabah::cards
