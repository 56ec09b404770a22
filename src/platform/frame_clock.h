#pragma once

#include <cstdint>

namespace wabah::platform {

// Frame time of one App, advanced only by App::Frame: logic reads it or receives dt, never a clock.
class FrameClock {
 public:
  void Advance(float dt) {
    deltaTime_ = dt;
    timeSinceStart_ += dt;
    ++frameCount_;
  }

  // Duration of the current frame, in seconds.
  float DeltaTime() const { return deltaTime_; }
  // Sum of all frame durations up to and including the current frame, in seconds.
  double TimeSinceStart() const { return timeSinceStart_; }
  // Frames begun so far; 1 during the first frame.
  uint64_t FrameCount() const { return frameCount_; }

 private:
  float deltaTime_ = 0;
  double timeSinceStart_ = 0;
  uint64_t frameCount_ = 0;
};

}  // namespace wabah::platform
