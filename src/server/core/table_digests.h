#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/wire_messages.h"

namespace wabah::server {

// The table digests a room's peers reported for its latest stream items. Peers that applied the
// same items must hold the same table, so two digests for one item that differ mean that some
// copy has drifted.
class TableDigests {
 public:
  static constexpr size_t kItemsKept = 16;

  // Records `actor`'s digest for item `sequence`. When the reports for that item disagree, returns
  // the actors whose digest differs from the master's (or, before the master has reported, from the
  // one most of them hold), in actor order.
  std::optional<std::vector<net::ActorNumber>> Report(uint64_t sequence, net::ActorNumber actor,
                                                      std::string digest, net::ActorNumber master);

 private:
  std::map<uint64_t, std::vector<std::pair<net::ActorNumber, std::string>>> reports_;
};

}  // namespace wabah::server
