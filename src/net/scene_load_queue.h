#pragma once

#include <cstdint>
#include <deque>

namespace wabah::net {

class RoomHost;

// The scene loads a room client has been asked for, in the order asked. A load never runs in the
// frame that asked for it: it waits until the start of a frame finds its scene prepared
// (RoomHost::PrepareScene) and runs at the start of the next one, so at least one whole frame is
// drawn in between, and more while the peer still fetches the scene's pictures. While a load
// waits, the room client dispatches nothing behind it.
class SceneLoadQueue {
 public:
  explicit SceneLoadQueue(RoomHost& host) : host_(host) {}

  void Queue(int32_t sceneIndex);
  // At a frame's start: runs the first waiting load if it is due, or looks again how far its
  // scene is prepared.
  void Advance();

  bool Pending() const { return !loads_.empty(); }
  // How far the first waiting load's scene is prepared, from 0 to 1, as last asked; 1 when none waits.
  double Progress() const { return loads_.empty() ? 1.0 : loads_.front().progress; }
  void Clear() { loads_.clear(); }

 private:
  struct Load {
    int32_t sceneIndex = 0;
    double progress = 0;
    bool prepared = false;  // a frame's start found the scene prepared: the next one loads it
  };

  // RoomHost::PrepareScene, kept between 0 and 1.
  double Preparation(int32_t sceneIndex);

  RoomHost& host_;
  std::deque<Load> loads_;
};

}  // namespace wabah::net
