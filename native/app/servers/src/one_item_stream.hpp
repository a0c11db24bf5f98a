#pragma once
// The stream of a sign-in listener: the first value that reaches its queue is the only
// item; taking it shuts the listener down.
#include "kestrolune/servers/async_queue.hpp"
#include "kestrolune/servers/item_stream.hpp"
#include "kestrolune/servers/local_http_server.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/json/value.hpp>

#include <atomic>
#include <memory>

namespace kestrolune::servers {

class OneItemStream final : public ItemStream, public std::enable_shared_from_this<OneItemStream> {
 public:
  using Queue = AsyncQueue<boost::json::value>;

  OneItemStream(const asio::any_io_executor& executor, std::size_t room)
      : executor_(executor), queue_(std::make_shared<Queue>(executor, room)) {}
  // Stopping fails only when memory or a mutex does; ending the program then is intended.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  ~OneItemStream() override { stop(); }

  // What request handlers hold: values pushed after the item was taken are refused.
  std::shared_ptr<Queue> queue() const { return queue_; }
  void set_server(std::unique_ptr<LocalHttpServer> server) { server_ = std::move(server); }
  LocalHttpServer& server() { return *server_; }

  void async_next(NextHandler handler) override {
    auto ex = asio::get_associated_executor(handler, executor_);
    queue_->async_pop(asio::bind_executor(
        ex, [self = shared_from_this(), h = std::move(handler)](std::optional<boost::json::value> item) mutable {
          if (self->taken_.exchange(true)) item.reset();  // one item only, even if more were queued
          if (!item) {
            std::move(h)(std::nullopt);
            return;
          }
          self->stop();
          std::move(h)(StreamItem{std::move(*item), {}});
        }));
  }

  void stop() override {
    queue_->close();
    if (server_) server_->shutdown();
  }

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<Queue> queue_;
  std::unique_ptr<LocalHttpServer> server_;
  std::atomic<bool> taken_{false};
};

}  // namespace kestrolune::servers
