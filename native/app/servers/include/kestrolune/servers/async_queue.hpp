#pragma once
// A bounded queue between tasks of the Asio runtime: any number of producers, one consumer.
//
// Producers that find it full wait in line, in the order in which their pushes began, so
// items keep that order. close() refuses further pushes and fails the waiting ones; the
// consumer still receives what was queued before, then an empty optional.
// Completions never run inside the call that caused them: they are posted to the
// handler's executor, so no caller is re-entered while it holds a lock.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/append.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/defer.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrolune::servers {

namespace asio = boost::asio;

enum class PushResult { accepted, refused, waiting };

template <class T>
class AsyncQueue {
 public:
  using PushHandler = asio::any_completion_handler<void(bool)>;
  using PopHandler = asio::any_completion_handler<void(std::optional<T>)>;

  AsyncQueue(asio::any_io_executor executor, std::size_t capacity)
      : executor_(std::move(executor)), capacity_(capacity) {}
  AsyncQueue(const AsyncQueue&) = delete;
  AsyncQueue& operator=(const AsyncQueue&) = delete;
  // Stopping fails only when memory or a mutex does; ending the program then is intended.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  ~AsyncQueue() { close(); }

  // Takes the value at once when there is room and nobody waits before it; otherwise refuses
  // and leaves the value as it was.
  bool try_push(T&& value) {
    std::unique_lock lock(mutex_);
    if (closed_ || !waiting_pushes_.empty() || items_.size() >= capacity_) return false;
    deliver_or_store(lock, std::move(value));
    return true;
  }

  // The oldest item when one is queued (the first waiting push moves in); never waits.
  std::optional<T> try_pop() {
    std::unique_lock lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return take_front(lock);
  }

  // Called under the queue's lock at the moment a value enters the queue, so that what
  // it records is in the same order as the values.
  using OnQueued = std::function<void()>;

  // Takes the value at once when it can (accepted), refuses it when the queue is closed,
  // or lets it wait in line (waiting): make_handler() is then called, under the queue's
  // lock, for the handler that later receives true (queued) or false (refused).
  template <class MakeHandler>
  PushResult push_or_wait(T value, MakeHandler&& make_handler, OnQueued on_queued = {}) {
    std::unique_lock lock(mutex_);
    if (closed_) return PushResult::refused;
    if (waiting_pushes_.empty() && items_.size() < capacity_) {
      if (on_queued) on_queued();
      deliver_or_store(lock, std::move(value));
      return PushResult::accepted;
    }
    waiting_pushes_.push_back(WaitingPush{std::move(value), PushHandler(make_handler()), std::move(on_queued)});
    return PushResult::waiting;
  }

  // Completes with true once the value is queued, false when the queue is closed.
  template <class Token>
  auto async_push(T value, Token&& token) {
    return async_push(std::move(value), OnQueued{}, std::forward<Token>(token));
  }

  template <class Token>
  auto async_push(T value, OnQueued on_queued, Token&& token) {
    return asio::async_initiate<Token, void(bool)>(
        [this](auto handler, T v, OnQueued q) {
          std::optional<decltype(handler)> slot(std::move(handler));
          auto result = push_or_wait(
              std::move(v), [&] { return std::move(*slot); }, std::move(q));
          if (result != PushResult::waiting) post_completion(std::move(*slot), result == PushResult::accepted);
        },
        token, std::move(value), std::move(on_queued));
  }

  // Completes with the oldest item, or an empty optional once the queue is closed and drained.
  // One consumer: a second pop while one is pending is not supported.
  template <class Token>
  auto async_pop(Token&& token) {
    return asio::async_initiate<Token, void(std::optional<T>)>(
        [this](auto handler) {
          std::unique_lock lock(mutex_);
          if (!items_.empty()) {
            std::optional<T> item(take_front(lock));
            if (lock.owns_lock()) lock.unlock();
            post_completion(std::move(handler), std::move(item));
          } else if (closed_) {
            lock.unlock();
            post_completion(std::move(handler), std::optional<T>());
          } else {
            pending_pop_.emplace(std::move(handler));
          }
        },
        token);
  }

  void close() {
    std::unique_lock lock(mutex_);
    if (closed_) return;
    closed_ = true;
    auto refused = std::move(waiting_pushes_);
    waiting_pushes_.clear();
    std::optional<PopHandler> pop;
    if (items_.empty()) pop.swap(pending_pop_);
    lock.unlock();
    for (auto& w : refused) post_completion(std::move(w.handler), false);
    if (pop) post_completion(std::move(*pop), std::optional<T>());
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  // How many items the consumer has taken so far: a consumer that makes no progress leaves
  // it unchanged.
  std::uint64_t taken() const {
    std::lock_guard lock(mutex_);
    return taken_;
  }
  bool has_waiting_pushes() const {
    std::lock_guard lock(mutex_);
    return !waiting_pushes_.empty();
  }

 private:
  struct WaitingPush {
    T value;
    PushHandler handler;
    OnQueued on_queued;
  };

  // With the lock held and room available: hand the value to a waiting consumer or store it.
  void deliver_or_store(std::unique_lock<std::mutex>& lock, T value) {
    if (pending_pop_) {
      auto pop = std::move(*pending_pop_);
      pending_pop_.reset();
      ++taken_;
      lock.unlock();
      post_completion(std::move(pop), std::optional<T>(std::move(value)));
      return;
    }
    items_.push_back(std::move(value));
  }

  // With the lock held and an item present: remove it, moving the first waiting push in.
  T take_front(std::unique_lock<std::mutex>& lock) {
    T item = std::move(items_.front());
    items_.pop_front();
    ++taken_;
    if (!waiting_pushes_.empty()) {
      auto w = std::move(waiting_pushes_.front());
      waiting_pushes_.pop_front();
      if (w.on_queued) w.on_queued();
      items_.push_back(std::move(w.value));
      lock.unlock();
      post_completion(std::move(w.handler), true);
    }
    return item;
  }

  // The handler runs on its own associated executor (the queue's when it has none). Deferred:
  // on a runtime thread it waits for the caller's handler to return and then runs on the same
  // thread, instead of waking another thread for every item.
  template <class Handler, class... Args>
  void post_completion(Handler handler, Args... args) {
    asio::defer(executor_, asio::append(std::move(handler), std::move(args)...));
  }

  asio::any_io_executor executor_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<T> items_;
  std::deque<WaitingPush> waiting_pushes_;
  std::optional<PopHandler> pending_pop_;
  std::uint64_t taken_ = 0;
  bool closed_ = false;
};

}  // namespace kestrolune::servers
