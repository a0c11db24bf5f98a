#include "kestrolune/servers/websocket_send.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json.hpp>

#include <chrono>
#include <vector>

namespace kestrolune::servers {

namespace {

namespace json = boost::json;

template <class Int>
std::optional<Int> read_integer(const json::value& v) {
  if (v.is_int64()) {
    auto n = v.get_int64();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<Int>::max()) return static_cast<Int>(n);
  } else if (v.is_uint64()) {
    auto n = v.get_uint64();
    if (n <= std::numeric_limits<Int>::max()) return static_cast<Int>(n);
  }
  return std::nullopt;
}

// Reads "client": null means every client.
bool read_client(const json::value& v, std::optional<std::uint8_t>& out) {
  if (v.is_null()) return true;
  out = read_integer<std::uint8_t>(v);
  return out.has_value();
}

// Counts the targets still waiting for room and wakes the send when none is left.
class Waits {
 public:
  explicit Waits(asio::any_io_executor executor) : executor_(std::move(executor)) {}
  void add() {
    std::lock_guard lock(mutex_);
    ++left_;
  }
  void done() {
    std::unique_lock lock(mutex_);
    if (--left_ > 0 || !waiter_) return;
    auto waiter = std::move(*waiter_);
    waiter_.reset();
    lock.unlock();
    complete(std::move(waiter));
  }
  template <class Token>
  auto async_wait(Token&& token) {
    return asio::async_initiate<Token, void()>(
        [this](auto handler) {
          std::unique_lock lock(mutex_);
          if (left_ == 0) {
            lock.unlock();
            complete(std::move(handler));
          } else {
            waiter_.emplace(std::move(handler));
          }
        },
        token);
  }

 private:
  template <class Handler>
  void complete(Handler h) {
    asio::post(executor_, std::move(h));  // runs on the handler's own executor
  }
  asio::any_io_executor executor_;
  std::mutex mutex_;
  std::size_t left_ = 0;
  std::optional<asio::any_completion_handler<void()>> waiter_;
};

// Watches one client while sends wait for room in its queue. A client whose connection takes
// nothing from the queue for a whole limit does not read: it is dropped, so that the sends go
// on. One that reads, however slowly, is waited for: a burst may take long, but no text is
// lost and no reading client dropped because the sends before it are many.
class StallWatch : public std::enable_shared_from_this<StallWatch> {
 public:
  static void start(const std::shared_ptr<ClientLink>& link, const asio::any_io_executor& executor,
                    std::chrono::milliseconds limit) {
    if (!link->start_watch()) return;  // one runs already
    std::make_shared<StallWatch>(link, executor, limit)->arm();
  }

  StallWatch(std::shared_ptr<ClientLink> link, const asio::any_io_executor& executor, std::chrono::milliseconds limit)
      : link_(std::move(link)), timer_(executor), limit_(limit), seen_(link_->outgoing().taken()) {}

 private:
  void arm() {
    timer_.expires_after(limit_);
    timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) { self->check(ec); });
  }

  void check(boost::system::error_code ec) {
    auto& queue = link_->outgoing();
    if (ec || !queue.has_waiting_pushes()) {
      link_->end_watch();
      // A send that came to wait after the look found this watch still running.
      if (ec || !queue.has_waiting_pushes() || !link_->start_watch()) return;
    } else if (queue.taken() == seen_) {
      link_->abort();  // refuses the waiting sends
      link_->end_watch();
      return;
    }
    seen_ = queue.taken();
    arm();
  }

  std::shared_ptr<ClientLink> link_;
  asio::steady_timer timer_;
  const std::chrono::milliseconds limit_;
  std::uint64_t seen_;
};

}  // namespace

std::optional<std::uint16_t> read_port(const json::value& input) { return read_integer<std::uint16_t>(input); }

std::optional<SendArgs> read_send_args(const json::value& input) {
  SendArgs args;
  if (const auto* obj = input.if_object()) {
    const auto* port = obj->if_contains("port");
    const auto* data = obj->if_contains("data");
    if (!port || !data || !data->is_string()) return std::nullopt;
    auto p = read_integer<std::uint16_t>(*port);
    if (!p) return std::nullopt;
    args.port = *p;
    if (const auto* client = obj->if_contains("client"); client && !read_client(*client, args.client))
      return std::nullopt;
    args.data = std::string(data->get_string());
    return args;
  }
  if (const auto* arr = input.if_array(); arr && arr->size() == 3) {
    auto p = read_integer<std::uint16_t>((*arr)[0]);
    if (!p || !read_client((*arr)[1], args.client) || !(*arr)[2].is_string()) return std::nullopt;
    args.port = *p;
    args.data = std::string((*arr)[2].get_string());
    return args;
  }
  return std::nullopt;
}

asio::awaitable<void> websocket_send(std::shared_ptr<RouterContext> context, SendArgs args) {
  const auto executor = co_await asio::this_coro::executor;
  auto waits = std::make_shared<Waits>(executor);
  std::vector<std::shared_ptr<ClientLink>> waiting;
  const std::size_t bytes = args.data.size();
  context->for_targets(args.port, args.client, [&](std::uint8_t, const std::shared_ptr<ClientLink>& link) {
    std::size_t behind = 0;
    std::size_t all_behind = 0;
    auto result = link->outgoing().push_or_wait(args.data, [&] {
      waits->add();
      // Counted before the text can be taken, so that it is never given back first.
      behind = link->add_waiting(bytes);
      all_behind = context->add_waiting(bytes);
      return [waits, weak_context = std::weak_ptr<RouterContext>(context), weak = std::weak_ptr<ClientLink>(link),
              bytes](bool) {
        if (auto l = weak.lock()) l->remove_waiting(bytes);
        if (auto c = weak_context.lock()) c->remove_waiting(bytes);
        waits->done();
      };
    });
    if (result != PushResult::waiting) return;  // refused: the client has gone; nothing to do
    waiting.push_back(link);
    // Too far behind to catch up, or the clients together are: this one is behind, so it goes.
    const auto& limits = context->limits();
    if (behind > limits.waiting_per_client || all_behind > limits.waiting_total) link->abort();
  });
  if (waiting.empty()) co_return;
  for (const auto& link : waiting) StallWatch::start(link, executor, context->send_limit());
  co_await waits->async_wait(asio::use_awaitable);
}

}  // namespace kestrolune::servers
