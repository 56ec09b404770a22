#pragma once

#include <string_view>

#include "net/wire_messages.h"
#include "platform/component.h"

namespace wabah::net {

// The handle on which a scene object sends and receives room-wide actions. Scene builders give
// scene objects their view (equal on every peer, below kFirstCreatedView); objects created through
// the room get theirs from their creator. An arriving action runs the handler registered under
// its exact name on this object's components.
class NetIdentity : public platform::Cloneable<NetIdentity> {
 public:
  enum class InvokeResult : uint8_t { Ran, NoHandler, ArgumentsMismatch };

  NetIdentity() = default;
  explicit NetIdentity(ViewId view) : view_(view) {}
  // A copy has no view of its own yet: two objects must never answer to one view.
  NetIdentity(const NetIdentity& other) : Cloneable(other) {}

  ViewId View() const { return view_; }
  // Before the object wakes up (scene builders), or by the room client for created objects.
  void SetView(ViewId view) { view_ = view; }
  bool IsSceneObject() const { return view_ < kFirstCreatedView; }
  // The actor that created the object; 0 for scene objects.
  ActorNumber Creator() const {
    return IsSceneObject() ? 0 : static_cast<ActorNumber>(view_ >> kCreatedViewShift);
  }
  // Whether the local peer controls the object: its creator, or for a scene object the room master.
  bool IsMine() const;

  InvokeResult Invoke(std::string_view name, const ActionArgs& args);

 protected:
  void Awake() override;

 private:
  ViewId view_ = 0;
};

}  // namespace wabah::net
