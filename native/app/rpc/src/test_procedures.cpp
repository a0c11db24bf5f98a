/*
 * Implements the test-only "ticks" subscription and "running" query. Each subscription gets a
 * Ticker that stays alive through the self-references captured by its posted tasks and timer
 * handler; its state is touched only on its own strand, so a stop and a timer completion never run
 * at once. One shared atomic counter, captured by both procedures, counts tickers that have not
 * finished.
 */
#include "kestrolune/rpc/test_procedures.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <optional>

namespace kestrolune::rpc {
namespace {

namespace asio = boost::asio;

class Ticker : public std::enable_shared_from_this<Ticker> {
 public:
  Ticker(SubscriptionSink<std::uint32_t> sink, std::optional<std::uint32_t> count,
         std::shared_ptr<std::atomic<int>> running)
      : strand_(asio::make_strand(sink.executor())),
        timer_(strand_),
        sink_(std::move(sink)),
        count_(count),
        running_(std::move(running)) {
    // Undone exactly once by finish, which done_ guards.
    ++*running_;
  }

  void start() {
    asio::post(strand_, [self = shared_from_this()] { self->schedule(); });
  }
  void stop() {
    asio::post(strand_, [self = shared_from_this()] {
      self->finish();
      // finish comes first, so a handler already queued sees done_ and sends nothing; cancel
      // completes the pending wait with an error.
      self->timer_.cancel();
    });
  }

 private:
  void schedule() {
    if (done_) return;
    // With count 3, items 0, 1 and 2 are sent and the fourth call ends the stream; count 0 ends at
    // once; a null count never ends.
    if (count_ && sent_ >= *count_) {
      finish();
      sink_.end();
      return;
    }
    timer_.expires_after(std::chrono::milliseconds(20));
    timer_.async_wait(asio::bind_executor(strand_, [self = shared_from_this()](boost::system::error_code ec) {
      // An error here is normally the cancellation from stop.
      if (ec || self->done_) return;
      self->sink_.next(self->sent_++);
      self->schedule();
    }));
  }
  void finish() {
    if (done_) return;
    done_ = true;
    --*running_;
  }

  asio::strand<asio::any_io_executor> strand_;
  asio::steady_timer timer_;
  SubscriptionSink<std::uint32_t> sink_;
  std::optional<std::uint32_t> count_;
  std::shared_ptr<std::atomic<int>> running_;
  std::uint32_t sent_ = 0;
  bool done_ = false;
};

}  // namespace

void register_test_procedures(RouterBuilder& root) {
  auto running = std::make_shared<std::atomic<int>>(0);
  RouterBuilder test;
  test.subscription<std::optional<std::uint32_t>, std::uint32_t>(
      "ticks", [running](const ContextPtr&, std::optional<std::uint32_t> count, SubscriptionSink<std::uint32_t> sink) {
        auto ticker = std::make_shared<Ticker>(std::move(sink), count, running);
        ticker->start();
        // The stop function keeps the ticker alive as long as the bridge holds it.
        return StopSubscription([ticker] { ticker->stop(); });
      });
  test.query<std::nullptr_t>("running", [running](const ContextPtr&, std::nullptr_t) { return running->load(); });
  // The page therefore calls "test.ticks" and "test.running".
  root.merge("test.", std::move(test));
}

}  // namespace kestrolune::rpc
