#include "kestrolune/servers/websocket_server.hpp"

#include "client_message_reader.hpp"
#include "kestrolune/servers/local_http_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json.hpp>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrolune::servers {

namespace {

namespace json = boost::json;
using ItemQueue = AsyncQueue<StreamItem>;

constexpr std::chrono::milliseconds rebind_wait{2000};
constexpr std::chrono::milliseconds rebind_pause{5};

constexpr std::string_view connected_text = "Connected";
constexpr std::string_view disconnected_text = "Disconnected";
constexpr std::string_view text_key = "Text";

json::value server_item(std::uint8_t id, json::value message) {
  json::array item;
  item.reserve(2);
  item.emplace_back(id);
  item.emplace_back(std::move(message));  // moved: a text may be as large as a message
  return item;
}

// One upgraded client: a reader that turns its messages into items and a writer that
// sends the texts queued for it, both on the connection's strand. What the reader has read
// and not yet handed on to the page counts against the budget all clients share.
class ClientSession : public std::enable_shared_from_this<ClientSession> {
 public:
  ClientSession(std::shared_ptr<WebSocketConnection> connection, std::shared_ptr<ClientTable> table,
                std::shared_ptr<ItemQueue> items, std::shared_ptr<ClientLink> link, std::uint8_t id,
                std::shared_ptr<ClientBudget> budget)
      : connection_(std::move(connection)),
        table_(std::move(table)),
        items_(std::move(items)),
        link_(std::move(link)),
        id_(id),
        reader_(std::move(budget), connection_->executor()) {}

  void start() {
    link_->set_drop([weak = std::weak_ptr<WebSocketConnection>(connection_)] {
      if (auto c = weak.lock()) c->drop();
    });
    asio::co_spawn(connection_->executor(), read_loop(shared_from_this()), asio::detached);
    asio::co_spawn(connection_->executor(), write_loop(shared_from_this()), asio::detached);
  }

  // The server stops: the connection ends at once, without a "Disconnected" item.
  void end_silently() {
    silent_.store(true);
    link_->abort();
    reader_.close();  // also while it waits for the budget
  }

 private:
  static asio::awaitable<void> read_loop(std::shared_ptr<ClientSession> self) {
    // (Messages are built before co_await: GCC 12 mishandles string literals inside it.)
    json::value connected = json::string(connected_text);
    co_await self->put(std::move(connected));
    for (;;) {
      auto message = co_await read_client_message(*self->connection_, self->reader_);
      if (!message) break;
      if (message->kind != WebSocketConnection::Kind::text) continue;  // binary is ignored
      json::object text;
      text[text_key] = std::move(message->data);
      co_await self->put(std::move(text), std::move(message->held));
    }
    self->link_->abort();  // no more texts for this client; the writer ends
    // The id may go to a new client only once this item is queued, so that its
    // "Connected" cannot overtake it; ids are marked in the order of their items.
    json::value disconnected = json::string(disconnected_text);
    ItemQueue::OnQueued free_id = [session = self.get()] { session->table_->mark_ended(*session->link_); };
    const bool queued = co_await self->put(std::move(disconnected), {}, std::move(free_id));
    if (!queued) self->table_->mark_ended(*self->link_);
  }

  static asio::awaitable<void> write_loop(std::shared_ptr<ClientSession> self) {
    for (;;) {
      auto text = co_await self->link_->outgoing().async_pop(asio::use_awaitable);
      if (!text) co_return;
      co_await self->connection_->write_text(std::move(*text));  // a failed send is ignored
    }
  }

  // False when the item was not queued (the server stops); that is otherwise ignored.
  asio::awaitable<bool> put(json::value message, BudgetLease held = {}, ItemQueue::OnQueued on_queued = {}) {
    if (silent_.load()) co_return false;
    StreamItem item{server_item(id_, std::move(message)), std::move(held)};
    // With room in the queue the reader goes on at once, without a round through the runtime.
    if (!on_queued && items_->try_push(std::move(item))) co_return true;
    // NOLINTNEXTLINE(bugprone-use-after-move): a refused try_push leaves the item with its caller
    co_return co_await items_->async_push(std::move(item), std::move(on_queued), asio::use_awaitable);
  }

  std::shared_ptr<WebSocketConnection> connection_;
  std::shared_ptr<ClientTable> table_;  // kept alive while the connection runs
  std::shared_ptr<ItemQueue> items_;
  std::shared_ptr<ClientLink> link_;
  const std::uint8_t id_;
  ClientBudget::Reader reader_;
  std::atomic<bool> silent_{false};
};

class WebSocketServerRun final : public ItemStream, public std::enable_shared_from_this<WebSocketServerRun> {
 public:
  WebSocketServerRun(asio::any_io_executor executor, std::shared_ptr<RouterContext> context, std::uint16_t port)
      : executor_(std::move(executor)),
        context_(std::move(context)),
        port_(port),
        items_(std::make_shared<ItemQueue>(executor_, server_item_room)),
        table_(std::make_shared<ClientTable>()) {}

  // Stopping fails only when memory or a mutex does; ending the program then is intended.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  ~WebSocketServerRun() override { stop(); }

  void begin() {
    Routes routes;
    routes.on("GET", "/", [weak = weak_from_this()](const HttpRequest& request) {
      auto self = weak.lock();
      return self ? self->upgrade(request) : HttpReply::empty(503);
    });
    // A restart stops the port's earlier server just before this start, and its listening
    // socket closes a moment later on its own strand: while this process still holds the
    // port, the bind is tried again for a short while.
    const auto deadline = std::chrono::steady_clock::now() + rebind_wait;
    for (;;) {
      // Read before the bind: the earlier socket may close between a failed bind and a check.
      const bool held_here = context_->port_claimed(port_);
      try {
        http_ = LocalHttpServer::start(executor_, port_, routes,
                                       [context = context_, port = port_] { context->release_port(port); });
        break;
      } catch (const std::exception& e) {
        if (!held_here || std::chrono::steady_clock::now() >= deadline)
          throw std::runtime_error("Failed to bind 127.0.0.1:" + std::to_string(port_) + ": " + e.what());
      }
      std::this_thread::sleep_for(rebind_pause);
    }
    context_->claim_port(port_);
    // Taken only once bound: an earlier server's entry is gone by the time its socket has
    // closed, and a failed start leaves a running server's entry alone.
    context_->install(port_, table_);
  }

  void async_next(NextHandler handler) override { items_->async_pop(std::move(handler)); }
  std::optional<StreamItem> try_next() override { return items_->try_pop(); }

  void stop() override {
    std::vector<std::weak_ptr<ClientSession>> sessions;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      stopped_ = true;
      sessions.swap(sessions_);
    }
    if (http_) {
      context_->remove_if_same(port_, table_);
      http_->shutdown();
    }
    items_->close();
    // Nothing reaches the page after the stop: what waited gives its budget back at once.
    while (items_->try_pop()) {
    }
    for (auto& weak : sessions)
      if (auto s = weak.lock()) s->end_silently();
  }

 private:
  HttpReply upgrade(const HttpRequest& request) {
    if (!request.is_valid_upgrade())
      return HttpReply::text(400, request.upgrade_problem.value_or("Not a WebSocket upgrade"));
    auto link = std::make_shared<ClientLink>(executor_);
    auto id = table_->insert(link);
    if (!id) return HttpReply::text(503, "No more ids available");
    HttpReply reply = HttpReply::empty(101);
    reply.upgrade = [weak = weak_from_this(), link, id = *id](std::shared_ptr<WebSocketConnection> connection) {
      auto self = weak.lock();
      if (!connection) {
        // The handshake failed: no items were produced for the id, so it may be given again
        // (once all ids have been given out) instead of staying taken for the whole run.
        link->abort();
        if (self) self->table_->mark_ended(*link);
        return;
      }
      if (self) {
        self->adopt(std::move(connection), link, id);
      } else {
        link->abort();
        connection->drop();
      }
    };
    return reply;
  }

  void adopt(std::shared_ptr<WebSocketConnection> connection, std::shared_ptr<ClientLink> link, std::uint8_t id) {
    auto session = std::make_shared<ClientSession>(std::move(connection), table_, items_, std::move(link), id,
                                                   context_->client_budget());
    bool stopped;
    {
      std::lock_guard lock(mutex_);
      stopped = stopped_;
      if (!stopped) {
        std::erase_if(sessions_, [](const auto& w) { return w.expired(); });
        sessions_.push_back(session);
      }
    }
    if (stopped) session->end_silently();
    session->start();
  }

  asio::any_io_executor executor_;
  std::shared_ptr<RouterContext> context_;
  const std::uint16_t port_;
  std::shared_ptr<ItemQueue> items_;
  std::shared_ptr<ClientTable> table_;
  std::unique_ptr<LocalHttpServer> http_;

  std::mutex mutex_;
  bool stopped_ = false;
  std::vector<std::weak_ptr<ClientSession>> sessions_;
};

}  // namespace

std::shared_ptr<ItemStream> start_websocket_server(asio::any_io_executor executor,
                                                   std::shared_ptr<RouterContext> context, std::uint16_t port) {
  auto run = std::make_shared<WebSocketServerRun>(std::move(executor), std::move(context), port);
  run->begin();
  return run;
}

}  // namespace kestrolune::servers
