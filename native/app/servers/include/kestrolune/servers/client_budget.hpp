#pragma once
// The bytes that all local servers together hold for their clients: messages being read and
// texts on their way to the page. A client's reader takes bytes before it reads; while they
// are spent it reads nothing, so TCP holds the client back.
//
// Readers that have to wait are served in the order in which they began to wait, and none
// overtakes the first one, even when its own take would fit: a reader that needs much is not
// starved by a stream of small takes, and every reader gets its turn as texts go on to the page.
// Completions never run inside the call that caused them: they are posted to the handler's
// executor (the reader's when it has none), so no caller is re-entered while it holds a lock.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrolune::servers {

class ClientBudget;

// Bytes taken from a budget; given back when the lease goes, or in part with shrink_to.
class BudgetLease {
 public:
  BudgetLease() = default;
  BudgetLease(BudgetLease&& other) noexcept;
  BudgetLease& operator=(BudgetLease&& other) noexcept;
  BudgetLease(const BudgetLease&) = delete;
  BudgetLease& operator=(const BudgetLease&) = delete;
  ~BudgetLease();

  std::size_t bytes() const { return bytes_; }
  // Gives back what is held beyond `bytes`.
  void shrink_to(std::size_t bytes);
  // Holds the other lease's bytes too (both of the same budget, or this one empty).
  void join(BudgetLease&& other);

 private:
  friend class ClientBudget;
  BudgetLease(std::shared_ptr<ClientBudget> budget, std::size_t bytes);
  void release() noexcept;

  std::shared_ptr<ClientBudget> budget_;
  std::size_t bytes_ = 0;
};

class ClientBudget : public std::enable_shared_from_this<ClientBudget> {
 public:
  static constexpr std::size_t default_limit = std::size_t{256} * 1024 * 1024;
  using TakeHandler = boost::asio::any_completion_handler<void(std::optional<BudgetLease>)>;

  static std::shared_ptr<ClientBudget> create(std::size_t limit = default_limit);

  // One client's side of the budget, with at most one take waiting at a time. Closing it ends
  // its waiting take at once, with nothing, and so every later one: a client whose server
  // stops is not held up here. Must outlive its waiting take; any thread.
  class Reader {
   public:
    Reader(std::shared_ptr<ClientBudget> budget, boost::asio::any_io_executor executor)
        : budget_(std::move(budget)), executor_(std::move(executor)) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // Closing fails only when a mutex does; ending the program then is intended.
    // NOLINTNEXTLINE(bugprone-exception-escape)
    ~Reader() { close(); }

    // The bytes at once when they are free and nobody waits; otherwise nothing.
    std::optional<BudgetLease> try_take(std::size_t bytes) { return budget_->try_take(*this, bytes); }

    // Completes with the bytes once they are free and the readers that waited before have had
    // theirs, or with nothing once the reader is closed. A take larger than the whole budget
    // is given when nothing else is held.
    template <class Token>
    auto async_take(std::size_t bytes, Token&& token) {
      return boost::asio::async_initiate<Token, void(std::optional<BudgetLease>)>(
          [this](auto handler, std::size_t n) { budget_->enqueue(*this, n, TakeHandler(std::move(handler))); }, token,
          bytes);
    }

    void close() { budget_->close(*this); }

   private:
    friend class ClientBudget;
    std::shared_ptr<ClientBudget> budget_;
    const boost::asio::any_io_executor executor_;
    bool closed_ = false;  // under the budget's mutex
  };

  std::size_t limit() const { return limit_; }
  std::size_t held() const;

 private:
  explicit ClientBudget(std::size_t limit) : limit_(limit) {}
  friend class BudgetLease;

  struct Waiting {
    Reader* reader;
    std::size_t bytes;
    TakeHandler handler;
  };
  struct Grant {
    boost::asio::any_io_executor executor;
    TakeHandler handler;
    std::optional<BudgetLease> lease;
  };

  std::optional<BudgetLease> try_take(Reader& reader, std::size_t bytes);
  void enqueue(Reader& reader, std::size_t bytes, TakeHandler handler);
  void close(Reader& reader);
  void give_back(std::size_t bytes);

  // Under the mutex.
  bool fits(std::size_t bytes) const { return held_ == 0 || (held_ <= limit_ && bytes <= limit_ - held_); }
  BudgetLease lease_locked(std::size_t bytes);
  // Under the mutex: takes the waiting readers' bytes, from the first one on, while they fit.
  void serve_locked(std::deque<Grant>& grants);
  static void complete(std::deque<Grant> grants);

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::size_t held_ = 0;
  // A list: a reader that closes leaves from the middle without the others being moved (a
  // moved-into completion handler of this library version wraps itself).
  std::list<Waiting> waiting_;
};

}  // namespace kestrolune::servers
