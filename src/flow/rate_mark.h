#pragma once

#include "platform/component.h"

namespace wabah::flow {

class RateLevel;

// One space of the infection-rate track: a tap that passes the board tap gate asks for its level.
class RateMark : public platform::Component {
 public:
  int indexLevel = 0;
  RateLevel* rl = nullptr;

 protected:
  void OnTap() override;
};

}  // namespace wabah::flow
