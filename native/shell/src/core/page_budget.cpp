#include "page_budget.hpp"

#include <exception>
#include <utility>

namespace kestrolune::shell {
namespace {

// Every waiting producer is woken, also when waking one of them throws: one that is left out
// would wait for room for good. The first failure is passed on once all have been woken.
void wake_all(std::vector<std::function<void()>>& ready) {
  std::exception_ptr first;
  for (auto& r : ready) {
    try {
      r();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

PageCharge PageAccount::charge(std::size_t bytes) {
  add(bytes);
  return PageCharge(shared_from_this(), bytes);
}

PageCharge PageAccount::charge(std::size_t bytes, PageCharge claim) {
  if (claim.account_.get() != this) return charge(bytes);
  claim.resize(bytes);
  return claim;
}

std::optional<PageCharge> PageAccount::try_charge(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_ && held_ >= limit_) return std::nullopt;
    held_ += bytes;
  }
  return PageCharge(shared_from_this(), bytes);
}

void PageAccount::add(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  held_ += bytes;
}

bool PageAccount::has_room() const {
  std::lock_guard lock(mutex_);
  return closed_ || held_ < limit_;
}

std::size_t PageAccount::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void PageAccount::when_room(std::function<void()> ready) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_ && held_ >= limit_) {
      waiting_.push_back(std::move(ready));
      return;
    }
  }
  ready();
}

void PageAccount::close() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready.swap(waiting_);
  }
  wake_all(ready);
}

void PageAccount::release(std::size_t bytes) {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
    if (held_ < limit_) ready.swap(waiting_);
  }
  // Outside the lock: a producer that goes on may charge this account again.
  wake_all(ready);
}

PageCharge::PageCharge(PageCharge&& other) noexcept
    : account_(std::move(other.account_)), bytes_(std::exchange(other.bytes_, 0)) {}

PageCharge& PageCharge::operator=(PageCharge&& other) noexcept {
  if (this != &other) {
    release();
    account_ = std::move(other.account_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void PageCharge::absorb(PageCharge&& other) {
  if (!other.account_) return;
  if (!account_) {
    *this = std::move(other);
    return;
  }
  bytes_ += std::exchange(other.bytes_, 0);
  other.account_.reset();
}

void PageCharge::resize(std::size_t bytes) {
  if (!account_) return;
  const std::size_t before = std::exchange(bytes_, bytes);
  if (bytes >= before) {
    account_->add(bytes - before);
    return;
  }
  // As in release: the bytes are given back even if waking a producer fails.
  try {
    account_->release(before - bytes);
  } catch (...) {
  }
}

void PageCharge::release() noexcept {
  auto account = std::move(account_);
  account_.reset();
  if (!account) return;
  const std::size_t bytes = std::exchange(bytes_, 0);
  // Waking producers only posts their work; should that fail, the bytes are still given back.
  try {
    account->release(bytes);
  } catch (...) {
  }
}

std::shared_ptr<PageAccount> PageBudget::account(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(label);
  if (it == accounts_.end()) it = accounts_.emplace(std::string(label), std::make_shared<PageAccount>(limit_)).first;
  return it->second;
}

void PageBudget::window_gone(std::string_view label) {
  std::shared_ptr<PageAccount> gone;
  {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(label);
    if (it == accounts_.end()) return;
    gone = std::move(it->second);
    accounts_.erase(it);
  }
  gone->close();
}

}  // namespace kestrolune::shell
