#pragma once
// What waits in the host for each window's page, in bytes: window events, invoke answers and
// the parts of large answers, from the moment they are sent until the page has run them (or
// they are dropped). A page that is busy, or slower than what is sent to it, would otherwise
// let them grow without bound. Producers that can hold back (the local servers) ask for room
// before they produce and wait while a window's account is over its limit. Any thread.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrolune::shell {

class PageCharge;

// One window's account.
class PageAccount : public std::enable_shared_from_this<PageAccount> {
 public:
  explicit PageAccount(std::size_t limit) : limit_(limit) {}
  PageAccount(const PageAccount&) = delete;
  PageAccount& operator=(const PageAccount&) = delete;

  // Counts the bytes until the charge is released or destroyed.
  PageCharge charge(std::size_t bytes);
  // The same, taking over `claim` when it was made on this account (it then counts `bytes`
  // instead of what was claimed); any other claim is given back.
  PageCharge charge(std::size_t bytes, PageCharge claim);
  // Charges at once when the account has room now (or is closed), nothing otherwise. Producers
  // that claim their item's bytes this way before they send it see each other's claims: however
  // many are woken together, the account passes its limit by one item at most.
  std::optional<PageCharge> try_charge(std::size_t bytes);
  bool has_room() const;
  // Calls `ready` once the account has room again, or once it is closed; within this call
  // when it has room now. `ready` must not block (it runs inside releases). Should one
  // `ready` throw, the others waiting are called all the same.
  void when_room(std::function<void()> ready);
  // The window is gone: waiting producers go on (whatever they send is dropped), and from now
  // on there is always room.
  void close();
  std::size_t held() const;

 private:
  friend class PageCharge;
  void add(std::size_t bytes);
  void release(std::size_t bytes);

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::size_t held_ = 0;
  bool closed_ = false;
  std::vector<std::function<void()>> waiting_;
};

// Bytes counted against an account until released; move-only, released when destroyed, so
// that whatever drops a script or an event also gives back its bytes.
class PageCharge {
 public:
  PageCharge() = default;
  PageCharge(PageCharge&& other) noexcept;
  PageCharge& operator=(PageCharge&& other) noexcept;
  PageCharge(const PageCharge&) = delete;
  PageCharge& operator=(const PageCharge&) = delete;
  ~PageCharge() { release(); }

  // Takes over another charge of the same account (an empty one is ignored).
  void absorb(PageCharge&& other);
  void release() noexcept;
  // Counts `bytes` from now on instead (what was claimed for an item, once its size is known).
  void resize(std::size_t bytes);
  std::size_t bytes() const { return bytes_; }

 private:
  friend class PageAccount;
  PageCharge(std::shared_ptr<PageAccount> account, std::size_t bytes) : account_(std::move(account)), bytes_(bytes) {}

  std::shared_ptr<PageAccount> account_;
  std::size_t bytes_ = 0;
};

// The accounts of the windows, by label.
class PageBudget {
 public:
  explicit PageBudget(std::size_t limit_per_window) : limit_(limit_per_window) {}

  // Made on first use.
  std::shared_ptr<PageAccount> account(std::string_view label);
  PageCharge charge(std::string_view label, std::size_t bytes) { return account(label)->charge(bytes); }
  PageCharge charge(std::string_view label, std::size_t bytes, PageCharge claim) {
    return account(label)->charge(bytes, std::move(claim));
  }
  // The window is gone: its account closes, and a later window of the same label starts anew.
  void window_gone(std::string_view label);

 private:
  const std::size_t limit_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<PageAccount>, std::less<>> accounts_;
};

}  // namespace kestrolune::shell
