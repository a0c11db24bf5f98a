#pragma once
// The application's managed state: one shared object per type, which commands and plugins
// look up by that type. Safe from any thread.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace kestrolune::shell {

class ManagedState {
 public:
  // Answers false when the type was already managed; the first object stays.
  bool manage(std::type_index type, std::shared_ptr<void> value) {
    std::lock_guard lock(mutex_);
    return state_.emplace(type, std::move(value)).second;
  }
  std::shared_ptr<void> state(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = state_.find(type);
    return it == state_.end() ? nullptr : it->second;
  }
  template <class T>
  std::shared_ptr<T> get() const {
    return std::static_pointer_cast<T>(state(std::type_index(typeid(T))));
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace kestrolune::shell
