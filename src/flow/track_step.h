#pragma once

namespace wabah::flow {

// Whether a track of `levels` levels at `current` may go to `requested`: one step up or down,
// never off the track.
inline bool IsOneTrackStep(int current, int requested, int levels) {
  return requested >= 0 && requested < levels && (requested == current + 1 || requested == current - 1);
}

}  // namespace wabah::flow
