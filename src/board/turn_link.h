#pragma once

namespace wabah::board {

// What the board's panels need of the turn flow: whose turn it is. The game manager implements
// it, so the board does not reach into the turn flow's folder.
class TurnLink {
 public:
  // Turn index of the role player whose turn it is.
  virtual int CurrentPlayerTurn() const = 0;

  virtual ~TurnLink() = default;
};

}  // namespace wabah::board
