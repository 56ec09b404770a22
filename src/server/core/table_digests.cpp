/*
 * Compares the table digests that peers report for the same stream item, keeping the newest items
 * in a map ordered by sequence, and picks out the actors that disagree with a reference digest.
 */
#include "server/core/table_digests.h"

#include <algorithm>

namespace wabah::server {

std::optional<std::vector<net::ActorNumber>> TableDigests::Report(uint64_t sequence, net::ActorNumber actor,
                                                                  std::string digest,
                                                                  net::ActorNumber master) {
  // An item older than every kept one says nothing new.
  if (reports_.size() >= kItemsKept && sequence < reports_.begin()->first) return std::nullopt;
  auto& reports = reports_[sequence];
  auto mine = std::find_if(reports.begin(), reports.end(), [&](const auto& r) { return r.first == actor; });
  if (mine != reports.end()) {
    // A repeated report replaces the actor's earlier digest, so an actor counts once in the
    // comparison below.
    mine->second = std::move(digest);
  } else {
    reports.emplace_back(actor, std::move(digest));
    std::sort(reports.begin(), reports.end());
  }
  while (reports_.size() > kItemsKept) reports_.erase(reports_.begin());

  const auto found = reports_.find(sequence);
  if (found == reports_.end()) return std::nullopt;
  const auto& all = found->second;
  const bool agree =
      std::all_of(all.begin(), all.end(), [&](const auto& r) { return r.second == all.front().second; });
  // A lone report agrees with itself, so it takes two actors before anything can differ.
  if (agree) return std::nullopt;

  const std::string* reference = nullptr;
  for (const auto& [who, value] : all) {
    if (who == master) reference = &value;
  }
  if (!reference) {
    size_t best = 0;
    for (const auto& candidate : all) {
      const auto count = static_cast<size_t>(
          std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.second == candidate.second; }));
      // Strictly greater keeps the first digest on a tie: if actors 1 and 2 hold A and B, both
      // count 1, A stays the reference and actor 2 is returned.
      if (count > best) {
        best = count;
        reference = &candidate.second;
      }
    }
  }
  std::vector<net::ActorNumber> differing;
  for (const auto& [who, value] : all) {
    if (value != *reference) differing.push_back(who);
  }
  return differing;
}

}  // namespace wabah::server
