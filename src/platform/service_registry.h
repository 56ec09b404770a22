#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace wabah::platform {

// Subsystems an App owns without the platform knowing their types (the room-service client is
// one): `app.GetServices().Emplace<net::RoomClient>(...)`. One per type; they are destroyed in the
// reverse order of their creation, after the scene.
class ServiceRegistry {
 public:
  ServiceRegistry() = default;
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;
  ~ServiceRegistry() {
    while (!services_.empty()) services_.pop_back();
  }

  // Replaces a service of the same type.
  template <class T, class... Args>
  T& Emplace(Args&&... args) {
    auto service = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *service;
    Remove<T>();
    services_.emplace_back(std::type_index(typeid(T)), std::move(service));
    return ref;
  }

  template <class T>
  T* Find() const {
    for (auto& [type, service] : services_) {
      if (type == typeid(T)) return static_cast<T*>(service.get());
    }
    return nullptr;
  }

  template <class T>
  void Remove() {
    for (auto it = services_.begin(); it != services_.end(); ++it) {
      if (it->first == typeid(T)) {
        services_.erase(it);
        return;
      }
    }
  }

 private:
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;
};

}  // namespace wabah::platform
