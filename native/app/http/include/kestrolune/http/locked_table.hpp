#pragma once
// A table of entries by request id whose lock is held only to insert, take or replace one.
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kestrolune::http {

template <class Value>
class LockedTable {
 public:
  void insert(std::uint32_t rid, Value value) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(rid, std::move(value));
  }

  std::optional<Value> take(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto node = entries_.extract(rid);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  }

  // Calls `visit` with the entry under the lock; answers false when there is none.
  template <class Visit>
  bool visit(std::uint32_t rid, Visit&& visit) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end()) return false;
    visit(it->second);
    return true;
  }

  // Replaces an existing entry; answers false when there is none.
  bool replace(std::uint32_t rid, Value value) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end()) return false;
    it->second = std::move(value);
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, Value> entries_;
};

}  // namespace kestrolune::http
