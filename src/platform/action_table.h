#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/action_value.h"

namespace wabah::platform {

class Component;

// Calls one registered handler with the arguments of a received action. It returns false, and
// calls nothing, when the argument count or any argument's type does not match the handler.
using ActionInvoker = std::function<bool(Component& target, std::span<const ActionValue> args)>;

// A handler found on a component, ready to call. Empty when nothing was found.
class ActionHandler {
 public:
  ActionHandler() = default;
  ActionHandler(Component* target, const ActionInvoker* invoker) : target_(target), invoker_(invoker) {}

  explicit operator bool() const { return invoker_ != nullptr; }
  Component* Target() const { return target_; }
  bool operator()(std::span<const ActionValue> args) const { return invoker_ && (*invoker_)(*target_, args); }

 private:
  Component* target_ = nullptr;
  const ActionInvoker* invoker_ = nullptr;
};

// The room-wide action handlers of one component, by exact action name. Invokers take the
// component as an argument instead of capturing it, so a copied component (Instantiate) carries
// a table that calls the copy.
class ActionTable {
 public:
  // A second registration under the same name replaces the first.
  void Add(std::string name, ActionInvoker invoker);
  const ActionInvoker* Find(std::string_view name) const;
  size_t Size() const { return invokers_.size(); }

  template <class C, class... Params>
  static ActionInvoker MakeInvoker(void (C::*method)(Params...));

 private:
  std::map<std::string, ActionInvoker, std::less<>> invokers_;
};

namespace detail {

template <class P>
using ActionParam = std::remove_cvref_t<P>;

template <class P>
inline constexpr bool kIsActionParam =
    std::is_same_v<ActionParam<P>, int32_t> || std::is_same_v<ActionParam<P>, std::string>;

template <class C, class... Params, size_t... I>
bool InvokeAction(C& self, void (C::*method)(Params...), std::span<const ActionValue> args,
                  std::index_sequence<I...>) {
  if (args.size() != sizeof...(Params)) return false;
  if (!(std::holds_alternative<ActionParam<Params>>(args[I]) && ...)) return false;
  (self.*method)(std::get<ActionParam<Params>>(args[I])...);
  return true;
}

}  // namespace detail

template <class C, class... Params>
ActionInvoker ActionTable::MakeInvoker(void (C::*method)(Params...)) {
  static_assert((detail::kIsActionParam<Params> && ...),
                "action handler parameters must be int32_t or std::string (by value or const&)");
  return [method](Component& target, std::span<const ActionValue> args) {
    return detail::InvokeAction(static_cast<C&>(target), method, args, std::index_sequence_for<Params...>{});
  };
}

}  // namespace wabah::platform
