#include "kestrolune/servers/procedures.hpp"

#include "kestrolune/servers/item_stream.hpp"
#include "kestrolune/servers/websocket_send.hpp"
#include "kestrolune/servers/websocket_server.hpp"

#include <boost/json.hpp>

namespace kestrolune::servers {
namespace {

namespace json = boost::json;

// One item of "websocket.server", already written as [client id, Message].
struct ServerItem {
  json::value json;
};
// A client's text may be as large as a WebSocket message: moved on, not copied.
void tag_invoke(json::value_from_tag, json::value& out, ServerItem&& item) { out = std::move(item.json); }

struct MessageType {};

}  // namespace

// Read as the router reads every input: a value of another shape is its 400 reply.
SendArgs tag_invoke(json::value_to_tag<SendArgs>, const json::value& value) {
  auto args = read_send_args(value);
  if (!args) throw rpc::ProcedureError::bad_input();
  return *args;
}

}  // namespace kestrolune::servers

namespace kestrolune::rpc {

template <>
struct TypeScriptType<servers::MessageType> {
  static std::string describe(TypeCollector& c) {
    c.add("Message", R"({ Text: string } | "Connected" | "Disconnected")");
    return "Message";
  }
};
template <>
struct TypeScriptType<servers::ServerItem> {
  static std::string describe(TypeCollector& c) {
    return "[" + describe_type<std::uint8_t>(c) + ", " + describe_type<servers::MessageType>(c) + "]";
  }
};
template <>
struct TypeScriptType<servers::SendArgs> {
  static std::string describe(TypeCollector& c) {
    c.add("Args", "{ port: " + describe_type<std::uint16_t>(c) +
                      "; client: " + describe_type<std::optional<std::uint8_t>>(c) +
                      "; data: " + describe_type<std::string>(c) + " }");
    return "Args";
  }
};

}  // namespace kestrolune::rpc

namespace kestrolune::servers {
namespace {

// Stops the stream when the bridge stops the subscription or lets go of it.
class StopOnRelease {
 public:
  explicit StopOnRelease(std::shared_ptr<ItemStream> stream) : stream_(std::move(stream)) {}
  StopOnRelease(const StopOnRelease&) = delete;
  StopOnRelease& operator=(const StopOnRelease&) = delete;
  ~StopOnRelease() { stream_->stop(); }
  void stop() { stream_->stop(); }

 private:
  std::shared_ptr<ItemStream> stream_;
};

// Pulls the stream's items into the bridge's sink, then ends it.
template <class Item, class Convert>
class Pump : public std::enable_shared_from_this<Pump<Item, Convert>> {
 public:
  Pump(std::shared_ptr<ItemStream> stream, rpc::SubscriptionSink<Item> sink, Convert convert)
      : stream_(std::move(stream)), sink_(std::move(sink)), convert_(std::move(convert)) {}

  void pull() {
    // While the page has its fill waiting, no item is taken: the stream's queue fills up and
    // its producers (a server's clients) are held back until the page has caught up.
    if (!sink_.has_room()) {
      sink_.when_room([self = this->shared_from_this()] { self->take(); });
      return;
    }
    take();
  }

 private:
  void take() {
    stream_->async_next([self = this->shared_from_this()](std::optional<StreamItem> item) {
      if (!item) {
        self->sink_.end();
        return;
      }
      self->offer(std::move(*item));
    });
  }

  // Sends the item once room is claimed for it, then what queued up meanwhile at once, not one
  // round through the runtime per item; bounded, so that one busy stream does not hold a
  // runtime thread for long. Other subscriptions may claim the room first: the item then waits
  // for the next room, and nothing after it overtakes it.
  void offer(StreamItem item) {
    for (int sent = 0;; ++sent) {
      if (!sink_.claim_room(item.held.bytes())) {
        auto held = std::make_shared<StreamItem>(std::move(item));
        sink_.when_room([self = this->shared_from_this(), held] { self->offer(std::move(*held)); });
        return;
      }
      send(std::move(item));
      if (sent == drain_limit) break;
      auto ready = stream_->try_next();
      if (!ready) break;
      item = std::move(*ready);
    }
    pull();
  }

  // The item's budget is given back only once it has been written out for the page, whose
  // own budget counts it from then on.
  void send(StreamItem item) { sink_.next(convert_(std::move(item.value))); }

  static constexpr int drain_limit = 256;

  std::shared_ptr<ItemStream> stream_;
  rpc::SubscriptionSink<Item> sink_;
  Convert convert_;
};

template <class Item, class Convert>
rpc::StopSubscription run(std::shared_ptr<ItemStream> stream, rpc::SubscriptionSink<Item> sink, Convert convert) {
  std::make_shared<Pump<Item, Convert>>(stream, std::move(sink), std::move(convert))->pull();
  auto guard = std::make_shared<StopOnRelease>(std::move(stream));
  return [guard] { guard->stop(); };
}

std::shared_ptr<rpc::RouterContext> require(const rpc::ContextPtr& context) {
  if (!context) throw std::logic_error("the router context is missing");
  return context;
}

}  // namespace

void register_procedures(rpc::RouterBuilder& root, ProcedureOptions options) {
  rpc::RouterBuilder oauth;
  oauth.subscription<std::string, json::value>(
      "authorize", [](const rpc::ContextPtr& context, const std::string& url, rpc::SubscriptionSink<json::value> sink) {
        auto stream = start_oauth_authorize(sink.executor(), url, require(context)->url_opener());
        return run(std::move(stream), std::move(sink), [](json::value v) { return v; });
      });
  root.merge("oauth.", std::move(oauth));

  rpc::RouterBuilder websocket;
  websocket.subscription<std::uint16_t, ServerItem>(
      "server", [](const rpc::ContextPtr& context, std::uint16_t port, rpc::SubscriptionSink<ServerItem> sink) {
        auto stream = start_websocket_server(sink.executor(), require(context), port);
        return run(std::move(stream), std::move(sink), [](json::value v) { return ServerItem{std::move(v)}; });
      });
  websocket.mutation<SendArgs>("send", [](const rpc::ContextPtr& context, SendArgs args) {
    return websocket_send(require(context), std::move(args));
  });
  root.merge("websocket.", std::move(websocket));

  root.subscription<std::nullptr_t, std::string>(
      "loginListen", [options](const rpc::ContextPtr&, std::nullptr_t, rpc::SubscriptionSink<std::string> sink) {
        LoginListenOptions login;
        login.port = options.login_port;
        auto stream = start_login_listener(sink.executor(), login);
        return run(std::move(stream), std::move(sink), [](json::value v) { return std::string(v.as_string()); });
      });
}

}  // namespace kestrolune::servers
