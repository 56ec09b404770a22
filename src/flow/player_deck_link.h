#pragma once

namespace wabah::flow {

// What the defeat check needs of the player deck: how many cards are still to be drawn. The player
// deck implements it, so the turn flow does not reach into the cards' folder.
class PlayerDeckLink {
 public:
  virtual int CardsLeftToDraw() const = 0;

  virtual ~PlayerDeckLink() = default;
};

}  // namespace wabah::flow
