// The procedures as the page reaches them: requests through the bridge core, replies back.
#include "kestrolune/app/router.hpp"
#include "kestrolune/common/base64.hpp"
#include "kestrolune/rpc/bridge_core.hpp"
#include "kestrolune/servers/procedures.hpp"
#include "test_support.hpp"
#include "ws_test_client.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

namespace kestrolune::servers::test {
namespace {

namespace json = boost::json;
using common::base64_decode;
using common::base64_encode;

// The page's room as the test grants it: an item for each credit, the producers' waits
// recorded so that the test can see a producer hold back.
class PageCredit {
 public:
  // credits_ is the number of items the page may still take; the executor runs the callbacks of
  // producers that waited for room.
  explicit PageCredit(asio::any_io_executor executor, int credits)
      : executor_(std::move(executor)), credits_(credits) {}

  // `deliver` takes the items sent with room claimed for them.
  rpc::BridgeCore::PageRoom room(std::function<void(json::value)> deliver) {
    // The three callbacks report whether a credit is left, claim one, and register a wait for
    // room; the window name and size arguments are ignored.
    return {[this](const std::string&) { return has_room(); },
            [this, deliver = std::move(deliver)](const std::string&, std::size_t) -> rpc::BridgeCore::ClaimedReply {
              std::lock_guard lock(mutex_);
              // An empty ClaimedReply refuses the claim, so producers that all saw room can
              // together deliver no more items than there were credits.
              if (credits_ == 0) return {};
              --credits_;
              return deliver;
            },
            [this](const std::string&, std::function<void()> ready) { when_room(std::move(ready)); }};
  }
  // Replies sent without a claim also use up a credit; the count stops at zero rather than going
  // negative.
  void take_one() {
    std::lock_guard lock(mutex_);
    if (credits_ > 0) --credits_;
  }
  // Every waiting producer is woken, not one per credit; each must still claim, so a grant of 1
  // lets only one item through (the four-server test relies on this).
  void grant(int credits) {
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard lock(mutex_);
      credits_ += credits;
      ready.swap(waiting_);
    }
    // Posted outside the lock, so a woken producer can call back into this object without
    // deadlocking on mutex_.
    for (auto& r : ready) asio::post(executor_, std::move(r));
  }
  // Whether a producer has come to wait for the n-th time (within a few seconds).
  bool waited(int times) {
    std::unique_lock lock(mutex_);
    // waits_ only grows, so waited(2) after waited(1) means a producer came to wait a second time.
    return changed_.wait_for(lock, 5s, [&] { return waits_ >= times; });
  }

 private:
  bool has_room() {
    std::lock_guard lock(mutex_);
    return credits_ > 0;
  }
  // With a credit left, ready is posted at once; otherwise it is parked until the next grant and
  // counted as a wait.
  void when_room(std::function<void()> ready) {
    {
      std::lock_guard lock(mutex_);
      if (credits_ == 0) {
        waiting_.push_back(std::move(ready));
        ++waits_;
        changed_.notify_all();
        return;
      }
    }
    asio::post(executor_, std::move(ready));
  }

  asio::any_io_executor executor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int credits_;
  int waits_ = 0;
  std::vector<std::function<void()>> waiting_;
};

// Drives a BridgeCore for the single window "main" and records every reply it sends; reply() then
// waits for one by its id.
class Bridge {
 public:
  // With a credit, every item the page receives takes one.
  explicit Bridge(rpc::Router router, int credits = -1)
      : credit_(credits < 0 ? nullptr : std::make_unique<PageCredit>(pool_.get_executor(), credits)),
        core_(rpc::BridgeCore::create(
            std::make_shared<const rpc::Router>(std::move(router)), [this](const std::string&) { return context; },
            pool_.get_executor(),
            [this](const std::string&, json::value reply) {
              if (credit_) credit_->take_one();
              record(std::move(reply));
            },
            credit_ ? credit_->room([this](json::value reply) { record(std::move(reply)); })
                    : rpc::BridgeCore::PageRoom{})) {
    // The window is announced before any request is sent to it.
    core_->page_loaded("main");
  }
  ~Bridge() { core_->window_closing("main"); }

  void send(const json::value& request) { core_->handle_message("main", request); }
  // The reply id is "r-" plus id, but the subscription's events and errors come under the id
  // inside the input array, which is the id the tests wait on.
  void subscribe(const std::string& id, const std::string& path, const json::value& input) {
    send({{"id", "r-" + id},
          {"method", "subscription"},
          {"params", {{"path", path}, {"input", json::array{id, input}}}}});
  }
  // The tests expect no reply under "stop-" plus id.
  void stop(const std::string& id) {
    send({{"id", "stop-" + id}, {"method", "subscriptionStop"}, {"params", {{"input", id}}}});
  }
  void call(const std::string& method, const std::string& id, const std::string& path, json::value input) {
    send({{"id", id}, {"method", method}, {"params", {{"path", path}, {"input", input}}}});
  }
  // A second load of the same window; the reload test relies on it ending the window's servers.
  void reload() { core_->page_loaded("main"); }

  // The next reply under the id (removed from the record), or null when none came in time.
  json::value reply(const std::string& id, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    json::value found;
    // Replies are scanned in arrival order, so the oldest reply under the id is taken; a 0 ms
    // limit checks once without waiting.
    changed_.wait_for(lock, limit, [&] {
      for (auto it = replies_.begin(); it != replies_.end(); ++it) {
        if (it->at("id") == json::value(id)) {
          found = it->at("result");
          replies_.erase(it);
          return true;
        }
      }
      return false;
    });
    // Stays null on timeout; a recorded result is an object with a type, so null means only that
    // nothing came in time.
    return found;
  }

  PageCredit& credit() { return *credit_; }

  // The core's context callback reads this member on each request, so replacing it (as the reload
  // test does) affects the requests that follow.
  std::shared_ptr<rpc::RouterContext> context = std::make_shared<rpc::RouterContext>();

 private:
  void record(json::value reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
    changed_.notify_all();
  }

  // The constructor depends on declaration order: pool_ comes before credit_, whose executor it
  // supplies, and credit_ before core_, whose room it builds.
  asio::thread_pool pool_{4};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json::value> replies_;
  std::unique_ptr<PageCredit> credit_;
  std::shared_ptr<rpc::BridgeCore> core_;
};

rpc::Router router_with_login_port(std::uint16_t port) {
  rpc::RouterBuilder root;
  register_procedures(root, {.login_port = port});
  return root.build();
}

// The result shapes that the tests compare replies with: an event, an error whose own data is
// null, and a response.
json::value event(json::value data) { return {{"type", "event"}, {"data", std::move(data)}}; }
json::value error(int code, const std::string& message) {
  return {{"type", "error"}, {"data", {{"code", code}, {"message", message}, {"data", nullptr}}}};
}
json::value response(json::value data) { return {{"type", "response"}, {"data", std::move(data)}}; }

// Binds a loopback acceptor with reuse_address, so a port still held by a closed connection counts
// as free while a listener does not; the acceptor closes on return.
bool port_is_free(std::uint16_t port) {
  asio::io_context io;
  boost::system::error_code ec;
  asio::ip::tcp::acceptor acceptor(io);
  acceptor.open(asio::ip::tcp::v4());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind({asio::ip::address_v4::loopback(), port}, ec);
  return !ec;
}

TEST(ProceduresThroughTheBridge, InputsOfTheWrongTypeAreRefusedAndStartNothing) {
  Bridge bridge(router_with_login_port(free_port()));
  const auto refused = error(400, "error deserializing procedure arguments");
  int n = 0;
  // None of these is a valid 16-bit port: too large, negative, fractional or not a number.
  for (const auto& input : {json::value(70000), json::value(-1), json::value(1.5), json::value("x")}) {
    const std::string id = "ws" + std::to_string(n++);
    bridge.subscribe(id, "websocket.server", input);
    EXPECT_EQ(bridge.reply(id), refused) << json::serialize(input);
  }
  // 70000 - 65536 is 4464, the port that truncating 70000 to 16 bits would give.
  EXPECT_FALSE(bridge.context->has_port(70000 - 65536)) << "no wrapped-around port";
  EXPECT_TRUE(port_is_free(70000 - 65536));

  bridge.subscribe("login", "loginListen", 5);
  EXPECT_EQ(bridge.reply("login"), refused);
  bridge.subscribe("oauth", "oauth.authorize", json::object{});
  EXPECT_EQ(bridge.reply("oauth"), refused);
  // A two-element array is refused; the forms accepted elsewhere in these tests are a
  // three-element array of port, id and text, and an object with port and data.
  bridge.call("mutation", "two", "websocket.send", json::array{8080, "hi"});
  EXPECT_EQ(bridge.reply("two"), refused);
  bridge.call("query", "as-query", "websocket.send", {{"port", 8080}, {"data", "hi"}});
  // websocket.send is reached as a mutation; called as a query it is answered with 404.
  EXPECT_EQ(bridge.reply("as-query"), error(404, "the requested operation is not supported by this server"));
  bridge.call("mutation", "no-server", "websocket.send", {{"port", free_port()}, {"data", "hi"}});
  // A send to a port where no server runs is still answered with a null response.
  EXPECT_EQ(bridge.reply("no-server"), response(nullptr));
}

TEST(ProceduresThroughTheBridge, AServerDeliversEventsAndStopsWithItsSubscription) {
  Bridge bridge(router_with_login_port(free_port()));
  const auto port = free_port();
  bridge.subscribe("ws", "websocket.server", port);
  ASSERT_TRUE(eventually([&] { return is_listening(port); }));
  {
    WsTestClient client(port);
    // The first client gets id 0, and each event is an array of the client id and the message.
    EXPECT_EQ(bridge.reply("ws"), event(json::array{0, "Connected"}));
    client.send_text("hello");
    EXPECT_EQ(bridge.reply("ws"), event(json::array{0, {{"Text", "hello"}}}));
    bridge.call("mutation", "m1", "websocket.send", json::array{port, 0, "to you"});
    EXPECT_EQ(bridge.reply("m1"), response(nullptr));
    EXPECT_EQ(client.read().data, "to you");

    bridge.stop("ws");
    // After the stop the client sees its connection closed, the port is soon free, and no
    // Disconnected event is sent.
    EXPECT_EQ(client.read().status, WsTestClient::Status::closed);
    EXPECT_TRUE(eventually([&] { return port_is_free(port); }, 2s)) << "the port is free again soon after the stop";
    EXPECT_TRUE(bridge.reply("ws", 200ms).is_null()) << "no Disconnected event after a stop";
    EXPECT_TRUE(bridge.reply("stop-ws", 0ms).is_null()) << "a stop is never answered";
  }

  bridge.subscribe("ws-again", "websocket.server", port);
  ASSERT_TRUE(eventually([&] { return is_listening(port); }));
  WsTestClient client(port);
  EXPECT_EQ(bridge.reply("ws-again"), event(json::array{0, "Connected"}));
}

TEST(ProceduresThroughTheBridge, AServerTakesNoItemWhileThePageHasNoRoomAndLosesNone) {
  // A single credit, which the Connected item uses up.
  Bridge bridge(router_with_login_port(free_port()), 1);
  const auto port = free_port();
  bridge.subscribe("ws", "websocket.server", port);
  ASSERT_TRUE(eventually([&] { return is_listening(port); }));
  WsTestClient client(port);
  EXPECT_EQ(bridge.reply("ws"), event(json::array{0, "Connected"}));
  ASSERT_TRUE(bridge.credit().waited(1)) << "the server holds back once the page has no room";

  // With the page out of room, the 40 texts wait in the server and none is delivered within 200
  // ms.
  const int texts = 40;  // more than the server's queue holds
  for (int i = 0; i < texts; ++i) client.send_text("t" + std::to_string(i));
  EXPECT_TRUE(bridge.reply("ws", 200ms).is_null());

  // Room for five items: exactly five go, in order, and the server waits again.
  bridge.credit().grant(5);
  // A second wait means the server ran out of room again after exactly five items.
  ASSERT_TRUE(bridge.credit().waited(2));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bridge.reply("ws"), event(json::array{0, {{"Text", "t" + std::to_string(i)}}}));
  EXPECT_TRUE(bridge.reply("ws", 0ms).is_null());

  bridge.credit().grant(1000);
  for (int i = 5; i < texts; ++i)
    EXPECT_EQ(bridge.reply("ws"), event(json::array{0, {{"Text", "t" + std::to_string(i)}}}));
}

// Servers on several ports wait for the same page: room for one item lets exactly one go, not
// one for each server woken by it, and the others keep their texts, in order, for later room.
TEST(ProceduresThroughTheBridge, ServersWokenTogetherSendNoMoreThanThePageHasRoomFor) {
  constexpr int servers = 4;
  constexpr int texts = 3;
  const auto id = [](int server) { return "ws" + std::to_string(server); };
  const auto text = [](int server, int i) {
    return event(json::array{0, {{"Text", std::to_string(server) + "-" + std::to_string(i)}}});
  };
  // Four credits, one for each server's Connected item.
  Bridge bridge(router_with_login_port(free_port()), servers);
  std::vector<std::unique_ptr<WsTestClient>> clients;
  for (int s = 0; s < servers; ++s) {
    const auto port = free_port();
    bridge.subscribe(id(s), "websocket.server", port);
    ASSERT_TRUE(eventually([&] { return is_listening(port); }));
    clients.push_back(std::make_unique<WsTestClient>(port));
    EXPECT_EQ(bridge.reply(id(s)), event(json::array{0, "Connected"}));
  }
  for (int s = 0; s < servers; ++s)
    for (int i = 0; i < texts; ++i) clients[s]->send_text(std::to_string(s) + "-" + std::to_string(i));
  // Each server has used its Connected credit and then waited once, so there are four waits in
  // all.
  ASSERT_TRUE(bridge.credit().waited(servers)) << "the page's room went to the Connected items";

  // The grant wakes all four servers but gives one credit: one claim succeeds and three are
  // refused. Each refused server waits again with its first text, and the one that sent waits with
  // its next, so the count reaches eight.
  bridge.credit().grant(1);
  // Every server woken waits again: those refused with their first text, the one that sent
  // with its next.
  ASSERT_TRUE(bridge.credit().waited(2 * servers));
  // Exactly one server should have delivered its first text; first_left records which one, so the
  // remaining texts can be checked in order afterwards.
  std::vector<int> first_left(servers, 0);
  for (int s = 0; s < servers; ++s) {
    const auto reply = bridge.reply(id(s), 0ms);
    if (reply.is_null()) continue;
    EXPECT_EQ(reply, text(s, 0));
    first_left[s] = 1;
  }
  EXPECT_EQ(std::count(first_left.begin(), first_left.end(), 1), 1) << "one item of room, one text";

  bridge.credit().grant(1000);
  for (int s = 0; s < servers; ++s)
    for (int i = first_left[s]; i < texts; ++i) EXPECT_EQ(bridge.reply(id(s)), text(s, i));
}

// A page sends one text after another without waiting for the answers, as a graph does for a
// burst of events: the client gets them in the order sent, however the runtime's threads pick
// the requests up.
TEST(ProceduresThroughTheBridge, TextsSentOneAfterAnotherReachTheClientInThatOrder) {
  Bridge bridge(router_with_login_port(free_port()));
  const auto port = free_port();
  bridge.subscribe("ws", "websocket.server", port);
  ASSERT_TRUE(eventually([&] { return is_listening(port); }));
  WsTestClient client(port);
  EXPECT_EQ(bridge.reply("ws"), event(json::array{0, "Connected"}));

  // 3000 sends give the pool's four threads many chances to pick requests up out of order.
  constexpr int count = 3000;
  for (int i = 0; i < count; ++i)
    bridge.call("mutation", "m" + std::to_string(i), "websocket.send", {{"port", port}, {"data", std::to_string(i)}});
  for (int i = 0; i < count; ++i) {
    const auto r = client.read();
    ASSERT_EQ(r.status, WsTestClient::Status::text) << "text " << i;
    ASSERT_EQ(r.data, std::to_string(i));
  }
  // Replies come in order too, so the reply to the last send arrives last.
  EXPECT_EQ(bridge.reply("m" + std::to_string(count - 1)), response(nullptr));
}

TEST(ProceduresThroughTheBridge, AReloadFreesThePortWhileASendWaitsForAClientThatNeverReads) {
  Bridge bridge(router_with_login_port(free_port()));
  bridge.context = std::make_shared<rpc::RouterContext>(std::chrono::milliseconds(60000));
  const auto port = free_port();
  bridge.subscribe("ws", "websocket.server", port);
  ASSERT_TRUE(eventually([&] { return is_listening(port); }));
  // A small receive buffer lets the socket fill quickly, since the client never reads.
  WsTestClient stuck(port, {.small_receive_buffer = true});
  EXPECT_EQ(bridge.reply("ws"), event(json::array{0, "Connected"}));

  // Sends of 256 KiB are repeated until one gets no reply within 300 ms, which is taken as a send
  // waiting on the full client; 200 tries at most.
  const std::string payload(256 * 1024, 'x');
  std::string waiting;
  for (int i = 0; i < 200 && waiting.empty(); ++i) {
    const std::string id = "m" + std::to_string(i);
    bridge.call("mutation", id, "websocket.send", {{"port", port}, {"data", payload}});
    if (bridge.reply(id, 300ms).is_null()) waiting = id;
  }
  ASSERT_FALSE(waiting.empty()) << "the client's queue never filled";

  // The reload must end the server: its port is freed and the waiting send is answered.
  bridge.reload();
  EXPECT_TRUE(eventually([&] { return port_is_free(port); }, 2s));
  EXPECT_EQ(bridge.reply(waiting, 2s), response(nullptr)) << "the waiting send ends with the server";
}

TEST(ProceduresThroughTheBridge, OAuthDeliversTheTokenAndReportsAnOpenFailure) {
  Bridge bridge(router_with_login_port(free_port()));
  std::mutex mutex;
  std::string opened;
  // The opener records the URL and reports it opened, so no browser is started.
  bridge.context->set_url_opener([&](const std::string& url) {
    std::lock_guard lock(mutex);
    opened = url;
    return true;
  });
  bridge.subscribe("oauth", "oauth.authorize", "https://id.example/authorize");
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return !opened.empty();
  }));
  // The state parameter follows "?state=" (seven characters) and is base64-encoded JSON holding
  // the callback server's port.
  const auto state = json::parse(base64_decode(opened.substr(opened.find("?state=") + 7)).value());
  const auto port = static_cast<std::uint16_t>(state.at("port").as_int64());
  const auto answer = curl(port, "/?token=" + base64_encode(R"({"token":"abc"})"));
  EXPECT_EQ(answer.body, "You can return to kestrolune!");
  EXPECT_EQ(bridge.reply("oauth"), event(json::parse(R"({"token":"abc"})")));
  // Once the token is delivered, the callback server stops listening.
  EXPECT_TRUE(eventually([&] { return !is_listening(port); }, 2s));

  bridge.subscribe("bad", "oauth.authorize", "file:///etc/passwd");
  // With the same recording opener still installed, this URL is answered with error 500.
  EXPECT_EQ(bridge.reply("bad"), error(500, "Failed to open twitch URL!"));
}

// The page's start and its stop in one message: the stop must find what the start entered,
// however the runtime's threads pick the work up.
TEST(ProceduresThroughTheBridge, AStopSentRightAfterItsStartAlwaysStopsIt) {
  const auto login_port = free_port();
  Bridge bridge(router_with_login_port(login_port));
  // A single message carrying an array of two requests, the start and then its stop.
  const auto start_then_stop = [&](const std::string& id, const std::string& path, const json::value& input) {
    bridge.send(json::array{{{"id", "r-" + id},
                             {"method", "subscription"},
                             {"params", {{"path", path}, {"input", json::array{id, input}}}}},
                            {{"id", "s-" + id}, {"method", "subscriptionStop"}, {"params", {{"input", id}}}}});
  };
  std::vector<std::uint16_t> ports;
  for (int i = 0; i < 40; ++i) {
    // A freed sign-in port may come back as a free port: keep it for the sign-in server.
    auto port = free_port();
    while (port == login_port) port = free_port();
    // The 40 websocket servers and 40 sign-in starts are each stopped in the same message that
    // started them.
    ports.push_back(port);
    start_then_stop("ws" + std::to_string(i), "websocket.server", ports.back());
    start_then_stop("login" + std::to_string(i), "loginListen", nullptr);
  }
  // A server that keeps running keeps its port's entry (other processes on the machine may
  // take a freed port, so the entries are counted, not the listening ports).
  const auto running_count = [&] {
    return std::count_if(ports.begin(), ports.end(), [&](std::uint16_t p) { return bridge.context->has_port(p); });
  };
  // Success needs every websocket entry removed and the sign-in port free; the count is reported
  // on failure.
  EXPECT_TRUE(eventually([&] { return running_count() == 0 && port_is_free(login_port); }, 3s))
      << running_count() << " of 40 servers left running";

  // The sign-in port is free for the next sign-in.
  bridge.subscribe("login", "loginListen", nullptr);
  ASSERT_TRUE(eventually([&] { return is_listening(login_port); }));
  const auto answer =
      curl(login_port, "/session", {"-X", "POST", "-H", "Content-Type: application/json", "--data-binary", R"("abc")"});
  // A JSON string posted to /session is delivered as the sign-in subscription's event.
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(bridge.reply("login"), event("abc"));
}

// The product's procedure on its fixed port (the test holds a resource lock on it).
TEST(ProceduresThroughTheBridge, LoginListenOnItsFixedPort) {
  // The product router with its fixed sign-in port, rather than a free port chosen by the test.
  Bridge bridge(app::build_product_router());
  bridge.subscribe("login", "loginListen", nullptr);
  ASSERT_TRUE(eventually([&] { return is_listening(login_listen_port); }));
  const auto answer = curl(login_listen_port, "/session",
                           {"-X", "POST", "-H", "Content-Type: application/json", "--data-binary", R"("abc")"});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(bridge.reply("login"), event("abc"));
  // The port is freed once the session has been delivered.
  EXPECT_TRUE(eventually([&] { return port_is_free(login_listen_port); }, 2s));
}

}  // namespace
}  // namespace kestrolune::servers::test
