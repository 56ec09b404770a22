/*
 * Keeps handlers in a map whose nodes never move, so a pointer from Find outlives later Adds.
 */
#include "platform/action_table.h"

namespace wabah::platform {

void ActionTable::Add(std::string name, ActionInvoker invoker) {
  invokers_.insert_or_assign(std::move(name), std::move(invoker));
}

const ActionInvoker* ActionTable::Find(std::string_view name) const {
  auto it = invokers_.find(name);
  return it == invokers_.end() ? nullptr : &it->second;
}

}  // namespace wabah::platform
