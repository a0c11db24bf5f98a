/*
 * Shares one count of held bytes among readers: a reader either gets a lease at once or waits in a
 * first-come queue, and each lease gives its bytes back when it is shrunk, released or destroyed.
 * Giving bytes back and closing a reader both serve the queue from its head and stop at the first
 * request that does not fit, so a large request is never overtaken. Grants are collected under the
 * mutex and posted to each reader's executor only after it is unlocked, so no handler runs while
 * the budget is locked.
 */
#include "kestrolune/servers/client_budget.hpp"

#include <boost/asio/append.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

namespace kestrolune::servers {

BudgetLease::BudgetLease(std::shared_ptr<ClientBudget> budget, std::size_t bytes)
    : budget_(std::move(budget)), bytes_(bytes) {}

BudgetLease::BudgetLease(BudgetLease&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}

// Releases this lease's own bytes before taking the other's; the moved-from lease is left holding
// nothing.
BudgetLease& BudgetLease::operator=(BudgetLease&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::move(other.budget_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

BudgetLease::~BudgetLease() { release(); }

// Only shrinks: a larger or equal size, or a lease without a budget, changes nothing.
void BudgetLease::shrink_to(std::size_t bytes) {
  if (bytes >= bytes_ || !budget_) return;
  const auto freed = bytes_ - bytes;
  bytes_ = bytes;
  budget_->give_back(freed);
}

void BudgetLease::join(BudgetLease&& other) {
  if (!budget_) budget_ = std::move(other.budget_);
  bytes_ += std::exchange(other.bytes_, 0);
  other.budget_.reset();
}

void BudgetLease::release() noexcept {
  if (budget_ && bytes_ > 0) {
    try {
      budget_->give_back(bytes_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): only a failing mutex throws; the bytes stay taken
    }
  }
  budget_.reset();
  bytes_ = 0;
}

std::shared_ptr<ClientBudget> ClientBudget::create(std::size_t limit) {
  return std::shared_ptr<ClientBudget>(new ClientBudget(limit));
}

std::size_t ClientBudget::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

// Called with mutex_ held. The lease keeps the budget alive through shared_from_this, so the
// budget must be owned by a shared_ptr, as create makes it.
BudgetLease ClientBudget::lease_locked(std::size_t bytes) {
  held_ += bytes;
  return BudgetLease(shared_from_this(), bytes);
}

std::optional<BudgetLease> ClientBudget::try_take(Reader& reader, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // Refused while anyone is waiting, so a newcomer cannot take bytes ahead of the queue.
  if (reader.closed_ || !waiting_.empty() || !fits(bytes)) return std::nullopt;
  return lease_locked(bytes);
}

void ClientBudget::enqueue(Reader& reader, std::size_t bytes, TakeHandler handler) {
  std::deque<Grant> grants;
  {
    std::lock_guard lock(mutex_);
    if (reader.closed_) {
      grants.push_back(Grant{reader.executor_, std::move(handler), std::nullopt});
    } else if (waiting_.empty() && fits(bytes)) {
      grants.push_back(Grant{reader.executor_, std::move(handler), lease_locked(bytes)});
    } else {
      waiting_.push_back(Waiting{&reader, bytes, std::move(handler)});
    }
  }
  complete(std::move(grants));
}

void ClientBudget::close(Reader& reader) {
  std::deque<Grant> grants;
  {
    std::lock_guard lock(mutex_);
    if (reader.closed_) return;
    reader.closed_ = true;
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.reader == &reader; });
    if (it == waiting_.end()) return;
    grants.push_back(Grant{reader.executor_, std::move(it->handler), std::nullopt});
    waiting_.erase(it);
    // The readers behind it may fit now.
    serve_locked(grants);
  }
  complete(std::move(grants));
}

void ClientBudget::give_back(std::size_t bytes) {
  std::deque<Grant> grants;
  {
    std::lock_guard lock(mutex_);
    // Clamped at zero: giving back 15 bytes when 10 are held leaves 0.
    held_ -= std::min(bytes, held_);
    serve_locked(grants);
  }
  complete(std::move(grants));
}

void ClientBudget::serve_locked(std::deque<Grant>& grants) {
  while (!waiting_.empty() && fits(waiting_.front().bytes)) {
    auto& first = waiting_.front();
    grants.push_back(Grant{first.reader->executor_, std::move(first.handler), lease_locked(first.bytes)});
    waiting_.pop_front();
  }
}

void ClientBudget::complete(std::deque<Grant> grants) {
  for (auto& grant : grants)
    boost::asio::post(grant.executor, boost::asio::append(std::move(grant.handler), std::move(grant.lease)));
}

}  // namespace kestrolune::servers
