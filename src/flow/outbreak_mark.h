#pragma once

#include "platform/component.h"

namespace wabah::flow {

class OutbreakLevel;

// One space of the outbreak track: a tap that passes the board tap gate asks for its level.
class OutbreakMark : public platform::Component {
 public:
  int myLevel = 0;
  OutbreakLevel* obl = nullptr;

 protected:
  void OnTap() override;
};

}  // namespace wabah::flow
