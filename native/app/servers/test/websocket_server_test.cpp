/*
 * Drives the WebSocket server end to end over real loopback sockets. Each test starts a server on
 * a free port with the fixture's shared RouterContext, connects test clients, raw sockets or node,
 * and checks the items the server streams per client id (Connected, Text, Disconnected), what
 * websocket_send delivers, and how stop, restart, id exhaustion, byte budgets and slow or idle
 * clients behave. Items are pulled through a Puller with a time limit, so a missing item fails a
 * test rather than hanging it. Sends are parsed with read_send_args and run as coroutines on the
 * fixture's thread pool, and the test thread waits on their futures.
 */
#include "kestrolune/servers/websocket_server.hpp"
#include "kestrolune/servers/websocket_send.hpp"
#include "test_support.hpp"
#include "ws_test_client.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <filesystem>
#include <set>
#include <thread>

namespace kestrolune::servers::test {
namespace {

namespace json = boost::json;
using Status = WsTestClient::Status;

// Expected items are two-element arrays of id and event: item(2, "Connected") is [2,"Connected"],
// and text_item(0, "hi") is [0,{"Text":"hi"}].
json::value item(int id, const char* message) { return json::array{id, json::string(message)}; }
json::value text_item(int id, const char* text) { return json::array{id, json::object{{"Text", text}}}; }

// The id of a client is free a moment after its "Disconnected" item has been queued,
// so a client that connects right after that item may still be refused: retry briefly.
std::unique_ptr<WsTestClient> connect_when_an_id_is_free(std::uint16_t port) {
  std::unique_ptr<WsTestClient> client;
  // If every attempt throws for 2s, client stays empty and null is returned, so callers check the
  // pointer before using it.
  eventually(
      [&] {
        try {
          client = std::make_unique<WsTestClient>(port);
          return true;
        } catch (const std::runtime_error&) {
          return false;
        }
      },
      2s);
  return client;
}

// Tests that need other limits replace context before calling start(), because the server is given
// the context at start; items stays null until then.
struct WebSocketServerTest : ::testing::Test {
  asio::thread_pool pool{4};
  std::shared_ptr<RouterContext> context = std::make_shared<RouterContext>();
  // The port is only known to be free when picked, so the bind in start() can still meet a port
  // taken since.
  std::uint16_t port = free_port();
  std::unique_ptr<Puller> items;

  // The Puller owns the returned item stream until a test swaps in the stream of a restarted
  // server.
  void start() { items = std::make_unique<Puller>(start_websocket_server(pool.get_executor(), context, port)); }
  void TearDown() override {
    // Stops whichever server items holds at the end of the test; a test that never called start()
    // has nothing to stop.
    if (items) items->stream().stop();
  }

  std::future<void> send_async(const json::value& args) {
    auto parsed = read_send_args(args);
    EXPECT_TRUE(parsed) << json::serialize(args);
    // The future becomes ready when websocket_send finishes, which lets tests see a send that is
    // still waiting on a slow client.
    return asio::co_spawn(pool, websocket_send(context, *parsed), asio::use_future);
  }
  // Blocks until the send coroutine returns, so the next read or item comes after it.
  void send(const json::value& args) { send_async(args).get(); }
};

TEST_F(WebSocketServerTest, ClientEventsArriveInOrderWithIdsFromZero) {
  start();
  // Connected items of clients that connect at the same time may come in any order.
  WsTestClient c0(port);
  // Waiting for each Connected item before the next connect fixes the ids as 0, 1 and 2.
  EXPECT_EQ(items->item(), item(0, "Connected"));
  WsTestClient c1(port);
  EXPECT_EQ(items->item(), item(1, "Connected"));
  WsTestClient c2(port);
  EXPECT_EQ(items->item(), item(2, "Connected"));

  c0.send_text("first");
  c0.send_binary("ignored");
  c0.ping();
  c0.send_text("second");
  c0.close();
  EXPECT_EQ(items->item(), text_item(0, "first"));
  EXPECT_EQ(items->item(), text_item(0, "second")) << "binary and ping produce no item";
  EXPECT_EQ(items->item(), item(0, "Disconnected"));

  // Id 0 is free again, yet the next client gets 3: ids move forward before any is reused.
  WsTestClient c3(port);
  EXPECT_EQ(items->item(), item(3, "Connected")) << "a disconnected client's id is not given again";
}

TEST_F(WebSocketServerTest, HttpAnswersOtherThanAnUpgradeTakeNoId) {
  start();
  // Each request that is not a valid upgrade gets an HTTP error: 404 for another path, 405 for
  // POST, a 4xx for a plain GET, 400 for Sec-WebSocket-Version 8.
  EXPECT_EQ(curl(port, "/other").status, 404);
  EXPECT_EQ(try_handshake(port, "/other").status, 404u);
  EXPECT_EQ(curl(port, "/", {"-X", "POST"}).status, 405);
  const auto plain = curl(port, "/");
  EXPECT_GE(plain.status, 400);
  EXPECT_LT(plain.status, 500);
  const auto bad_version = curl(port, "/",
                                {"-H", "Connection: Upgrade", "-H", "Upgrade: websocket", "-H",
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "-H", "Sec-WebSocket-Version: 8"});
  EXPECT_EQ(bad_version.status, 400);

  // The client connecting after all those requests still gets id 0, so none of them took an id.
  WsTestClient client(port);
  EXPECT_EQ(items->item(), item(0, "Connected"));
}

TEST_F(WebSocketServerTest, SendReachesOneClientOrEveryClient) {
  start();
  WsTestClient a(port);
  EXPECT_EQ(items->item(), item(0, "Connected"));
  WsTestClient b(port);
  EXPECT_EQ(items->item(), item(1, "Connected"));
  WsTestClient c(port);
  EXPECT_EQ(items->item(), item(2, "Connected"));

  // Client 1 is b, the second to connect.
  send({{"port", port}, {"client", 1}, {"data", "to-b"}});
  EXPECT_EQ(b.read().data, "to-b");
  // Three forms of a broadcast: no client key, an array with a null client, and an explicit null
  // client.
  send({{"port", port}, {"data", "all-1"}});
  send(json::array{port, nullptr, "all-2"});
  send({{"port", port}, {"client", nullptr}, {"data", "all-3"}});
  // Each send completes before the next starts, so every client gets all three broadcasts in send
  // order.
  for (auto* client : {&a, &b, &c})
    for (auto expected : {"all-1", "all-2", "all-3"}) EXPECT_EQ(client->read().data, expected);

  // A send to an id never given out, one to a disconnected id and one to a port where this context
  // has no server all complete without throwing; b and c then read "last" as their next text.
  send({{"port", port}, {"client", 9}, {"data", "to-nobody"}});
  a.close();
  EXPECT_EQ(items->item(), item(0, "Disconnected"));
  send({{"port", port}, {"client", 0}, {"data", "to-gone"}});
  send({{"port", static_cast<std::uint16_t>(port + 1 == 0 ? 1 : port + 1)}, {"data", "no-server"}});
  send({{"port", port}, {"data", "last"}});
  EXPECT_EQ(b.read().data, "last") << "texts to an unknown or gone id went nowhere";
  EXPECT_EQ(c.read().data, "last");
}

TEST_F(WebSocketServerTest, StopDropsClientsSilentlyAndFreesThePort) {
  start();
  WsTestClient a(port);
  EXPECT_EQ(items->item(), item(0, "Connected"));
  WsTestClient b(port);
  EXPECT_EQ(items->item(), item(1, "Connected"));

  // Stop closes every client connection and ends the item stream, and the context no longer lists
  // the port.
  items->stream().stop();
  EXPECT_EQ(a.read().status, Status::closed);
  EXPECT_EQ(b.read().status, Status::closed);
  EXPECT_EQ(items->next(200ms).status, Puller::Status::ended) << "no Disconnected items after a stop";
  EXPECT_FALSE(context->has_port(port));

  // Rebinding is retried for up to 2s because the old listening socket may not be released at
  // once.
  std::shared_ptr<ItemStream> again;
  EXPECT_TRUE(eventually(
      [&] {
        try {
          again = start_websocket_server(pool.get_executor(), context, port);
          return true;
        } catch (const std::runtime_error&) {
          return false;
        }
      },
      2s))
      << "the port can be bound again soon after the stop";
  items = std::make_unique<Puller>(again);
  WsTestClient c(port);
  // Ids start again at 0 although the context is shared, so each server keeps its own id table.
  EXPECT_EQ(items->item(), item(0, "Connected")) << "a new server starts with a new table";
}

// Under a budget with room for one long message in reading and little more: client 0's
// text is read and waits for the page; client 1's text then waits for the budget.
struct WaitingForTheBudget {
  // 4 MiB texts against a 20 MiB budget; holding between 4 and 8 MiB means exactly one text's
  // bytes are held.
  static constexpr std::size_t text_bytes = std::size_t{4} * 1024 * 1024;
  static constexpr std::size_t budget_bytes = std::size_t{20} * 1024 * 1024;

  // The context must have been made with a client byte limit, since client_budget() is
  // dereferenced. first and second are declared after port, so their initialisers see the port
  // already set; reordering the members would break that.
  explicit WaitingForTheBudget(WebSocketServerTest& test) : port(test.port), budget(*test.context->client_budget()) {
    // The two connected at about the same time: their items may come in either order.
    std::set<std::string> connected{json::serialize(test.items->item()), json::serialize(test.items->item())};
    EXPECT_EQ(connected, (std::set<std::string>{R"([0,"Connected"])", R"([1,"Connected"])"}));
    // The text's first character, '0', marks it as client 0's in the items.
    first.send_text(text('0'));
    // Read whole: what it holds is down from the longest message to its own size.
    EXPECT_TRUE(eventually([&] { return budget.held() >= text_bytes && budget.held() < 2 * text_bytes; }))
        << "client 0's text was read";
    // Its write ends only once the server has read the text.
    blocked = std::async(std::launch::async, [this] { second.send_text(text('1')); });
    // 300ms gives the server time to read client 1's text if the budget let it; held staying below
    // 8 MiB shows it did not.
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(budget.held(), 2 * text_bytes) << "client 1's text was not read";
  }

  // One digit then text_bytes - 1 'x', so the two texts differ while each is exactly 4 MiB.
  static std::string text(char client) { return std::string(1, client) + std::string(text_bytes - 1, 'x'); }

  std::uint16_t port;
  ClientBudget& budget;
  WsTestClient first{port};
  WsTestClient second{port};
  std::future<void> blocked;
};

TEST_F(WebSocketServerTest, AClientWaitingForTheBudgetGoesOnOnceWhatWasReadBeforeHasGoneOn) {
  // Only the per-client byte budget is set; the other limits keep what ServerLimits gives them.
  context = std::make_shared<RouterContext>(ServerLimits{.client_bytes = WaitingForTheBudget::budget_bytes});
  start();
  WaitingForTheBudget clients(*this);
  // Taking client 0's text off the stream is what lets client 1's text in: its item follows, and
  // the blocked write can finish.
  EXPECT_EQ(items->item(), text_item(0, WaitingForTheBudget::text('0').c_str()));
  EXPECT_EQ(items->item(), text_item(1, WaitingForTheBudget::text('1').c_str()))
      << "taking client 0's text gave its bytes back";
  EXPECT_EQ(clients.blocked.wait_for(2s), std::future_status::ready);
  // Under 1 MiB held means both 4 MiB texts were given back once taken.
  EXPECT_LT(clients.budget.held(), std::size_t{1024 * 1024}) << "what was read and taken was given back";
}

TEST_F(WebSocketServerTest, AClientWaitingForTheBudgetEndsWithItsServer) {
  context = std::make_shared<RouterContext>(ServerLimits{.client_bytes = WaitingForTheBudget::budget_bytes});
  start();
  WaitingForTheBudget clients(*this);
  // Stopping while client 1 waits for the budget must still end its connection: its write returns,
  // both clients see closed, and held falls to 0.
  items->stream().stop();
  EXPECT_EQ(clients.blocked.wait_for(2s), std::future_status::ready) << "its connection was dropped";
  EXPECT_EQ(clients.second.read().status, Status::closed);
  EXPECT_EQ(clients.first.read().status, Status::closed);
  EXPECT_TRUE(eventually([&] { return clients.budget.held() == 0; }, 2s))
      << "everything was given back: " << clients.budget.held();
}

TEST_F(WebSocketServerTest, ASecondServerOnABusyPortFailsAndLeavesTheFirstAlone) {
  start();
  WsTestClient a(port);
  EXPECT_EQ(items->item(), item(0, "Connected"));
  // The failed second start must leave the first server's entry in the shared context, so a
  // broadcast still reaches its client.
  EXPECT_THROW(start_websocket_server(pool.get_executor(), context, port), std::runtime_error);
  EXPECT_TRUE(context->has_port(port));
  send({{"port", port}, {"data", "still here"}});
  EXPECT_EQ(a.read().data, "still here");
}

TEST_F(WebSocketServerTest, ARestartRightAfterAStopListensEveryTime) {
  start();
  // Twenty stop and start cycles with no pause: each start must succeed at once, be listening, and
  // stay registered after the old server's cleanup.
  for (int round = 0; round < 20; ++round) {
    // The stop's listening socket closes in a task of its own; the new bind must wait for it.
    items->stream().stop();
    std::shared_ptr<ItemStream> again;
    // ASSERT rather than EXPECT ends the loop at the first failing round.
    ASSERT_NO_THROW(again = start_websocket_server(pool.get_executor(), context, port)) << "round " << round;
    items = std::make_unique<Puller>(again);
    ASSERT_TRUE(is_listening(port)) << "round " << round;
    ASSERT_TRUE(context->has_port(port)) << "the old server's end left the new server's entry alone, round " << round;
  }
  WsTestClient client(port);
  EXPECT_EQ(items->item(), item(0, "Connected")) << "the last server has a table of its own";
  send({{"port", port}, {"data", "reached"}});
  EXPECT_EQ(client.read().data, "reached");
}

TEST_F(WebSocketServerTest, APortHeldByAnotherProgramFailsWithTheSystemsMessage) {
  asio::io_context io;
  // Another acceptor holds the same loopback address and port, so the server's bind fails.
  asio::ip::tcp::acceptor other(io, {asio::ip::address_v4::loopback(), port});
  try {
    start_websocket_server(pool.get_executor(), context, port);
    FAIL() << "the bind succeeded";
  } catch (const std::runtime_error& e) {
    // The message joins the address, the port and the system's text for an address already in use.
    EXPECT_EQ(std::string(e.what()), "Failed to bind 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  }
  // A failed start leaves no entry for the port in the context.
  EXPECT_FALSE(context->has_port(port));
}

TEST_F(WebSocketServerTest, IdsAreReusedOnlyAfterAll256HaveBeenGivenOut) {
  start();
  std::vector<int> ids;
  // 300 connect and disconnect cycles, each waiting for the Disconnected item, so at most one test
  // client is connected at a time.
  for (int i = 0; i < 300; ++i) {
    auto connection = connect_when_an_id_is_free(port);
    ASSERT_TRUE(connection) << "client " << i;
    auto& client = *connection;
    auto connected = items->item();
    ASSERT_TRUE(connected.is_array()) << "client " << i;
    // The id is taken from the item itself and checked against i % 256 only after the loop.
    const int id = connected.as_array()[0].to_number<int>();
    ASSERT_EQ(connected, item(id, "Connected"));
    ids.push_back(id);
    // Only the last client, id 299 % 256 = 43, gets a targeted send, showing a reused id still
    // routes.
    if (i == 299) {
      send({{"port", port}, {"client", id}, {"data", "served"}});
      EXPECT_EQ(client.read().data, "served") << "the 300th client is served";
    }
    client.close();
    ASSERT_EQ(items->item(), item(id, "Disconnected"));
  }
  // Ids run 0 to 255 and then wrap: client 256 gets 0 and client 299 gets 43.
  for (int i = 0; i < 300; ++i) EXPECT_EQ(ids[i], i % 256) << "client " << i;
}

TEST_F(WebSocketServerTest, TheClientBeyond256AtOnceIsRefused) {
  start();
  std::vector<std::unique_ptr<WsTestClient>> clients;
  // 256 clients held open take every id from 0 to 255.
  for (int i = 0; i < 256; ++i) {
    clients.push_back(std::make_unique<WsTestClient>(port));
    ASSERT_EQ(items->item(), item(i, "Connected"));
  }
  // The 257th handshake is answered with 503 and a text body instead of an upgrade.
  const auto refused = try_handshake(port);
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.body, "No more ids available");

  clients[5]->close();
  EXPECT_EQ(items->item(), item(5, "Disconnected"));
  // Id 5 is the only free one, so the late client must get it; the retry covers the moment before
  // 5 is released.
  auto late = connect_when_an_id_is_free(port);
  ASSERT_TRUE(late);
  EXPECT_EQ(items->item(), item(5, "Connected")) << "an ended id is free once all have been given out";
}

// Reads texts on its own thread until the connection ends or count texts arrived, pausing
// after each for a slow client.
struct ReadingClient {
  ReadingClient(std::uint16_t port, std::size_t count, const WsTestClient::Options& options = {},
                std::chrono::milliseconds pause = 0ms)
      : client(port, options) {
    // The thread starts in the body, after client and texts are built, so it reads from a
    // connected client.
    thread = std::thread([this, count, pause] {
      while (texts.size() < count) {
        auto r = client.read(20s);
        // Any status other than text, such as closed or a timeout, ends the loop early with fewer
        // than count texts.
        if (r.status != Status::text) break;
        // Keeps only the part before ':', the sequence number the tests put first, so the large
        // payloads are not stored.
        texts.push_back(r.data.substr(0, r.data.find(':')));
        std::this_thread::sleep_for(pause);
      }
    });
  }
  ~ReadingClient() {
    // Joining can wait up to the 20s read limit for each text still expected.
    if (thread.joinable()) thread.join();
  }
  WsTestClient client;
  std::vector<std::string> texts;
  std::thread thread;
};

TEST_F(WebSocketServerTest, AClientThatNeverReadsIsDroppedWithoutStallingOthers) {
  // The context gets a 300ms limit; the timing check on took below relies on it.
  context = std::make_shared<RouterContext>(300ms);
  start();
  // The stuck client never reads and asks for a small receive buffer, so data for it backs up
  // sooner.
  WsTestClient stuck(port, {.small_receive_buffer = true});
  EXPECT_EQ(items->item(), item(0, "Connected"));
  constexpr int count = 64;
  ReadingClient reader(port, count);
  EXPECT_EQ(items->item(), item(1, "Connected"));

  // 64 texts of 256 KiB, 16 MiB in all, far more than the stuck client's socket can take.
  const std::string payload(256 * 1024, 'x');
  std::vector<std::string> expected;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    expected.push_back(std::to_string(i));
    send({{"port", port}, {"data", std::to_string(i) + ":" + payload}});
  }
  const auto took = std::chrono::steady_clock::now() - began;
  // 64 sends waiting 300ms each would take 19.2s; under 5s shows only one send waited out the
  // limit.
  EXPECT_LT(took, 5s) << "sends waited only for the limit, once";
  EXPECT_EQ(items->item(), item(0, "Disconnected")) << "the stuck client was dropped";
  reader.thread.join();
  EXPECT_EQ(reader.texts, expected) << "the reading client got every text in order";

  // What the stuck client did receive is a gap-free beginning of the texts, then the end.
  int next = 0;
  // Drains what reached the stuck client before the drop: 0, 1, 2 and so on in order, then closed,
  // with fewer than 64 texts.
  for (;;) {
    auto r = stuck.read(5s);
    if (r.status != Status::text) {
      EXPECT_EQ(r.status, Status::closed);
      break;
    }
    ASSERT_EQ(r.data.substr(0, r.data.find(':')), std::to_string(next)) << "no text was skipped";
    ++next;
  }
  EXPECT_LT(next, count);
}

// Sends that come all at once, as a page's burst does, wait in line for a client that reads,
// only slowly: each waits far longer than the limit, yet the client is not dropped.
TEST_F(WebSocketServerTest, AClientThatReadsSlowlyIsWaitedForHoweverLongTheLine) {
  context = std::make_shared<RouterContext>(300ms);
  start();
  constexpr int count = 48;
  // A slow reader pausing 30ms after each text: 48 texts take about 48 × 30 = 1.44s, well over the
  // 300ms limit.
  ReadingClient slow(port, count, {.small_receive_buffer = true}, 30ms);
  EXPECT_EQ(items->item(), item(0, "Connected"));

  const std::string payload(256 * 1024, 'x');
  std::vector<std::string> expected;
  std::vector<std::future<void>> sends;
  expected.reserve(count);
  sends.reserve(count);
  // Started in order on one strand, as the bridge starts a page's sends.
  auto strand = asio::make_strand(pool.get_executor());
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    expected.push_back(std::to_string(i));
    auto args = read_send_args(json::value{{"port", port}, {"data", std::to_string(i) + ":" + payload}});
    sends.push_back(asio::co_spawn(strand, websocket_send(context, *args), asio::use_future));
  }
  // Every send completes, none throws, and the reader then has all 48 texts in order.
  for (auto& send : sends) send.get();
  slow.thread.join();
  EXPECT_GT(std::chrono::steady_clock::now() - began, 1s) << "the last sends waited several limits";
  EXPECT_EQ(slow.texts, expected);
  // A timeout rather than an item or the end: the server still runs and the slow client was not
  // dropped.
  EXPECT_EQ(items->next(200ms).status, Puller::Status::timeout) << "no Disconnected item";
}

// A client that falls further behind than the waiting limit is dropped at once, long before
// the time limit: the host holds no more for it.
TEST_F(WebSocketServerTest, AClientTooFarBehindIsDroppedAtOnce) {
  // A 60s send limit, so only the 1 MiB per-client waiting limit can cause the drop.
  context = std::make_shared<RouterContext>(ServerLimits{.send_limit = 60s, .waiting_per_client = 1024 * 1024});
  start();
  WsTestClient stuck(port, {.small_receive_buffer = true});
  EXPECT_EQ(items->item(), item(0, "Connected"));

  const auto args = read_send_args(json::value{{"port", port}, {"data", std::string(256 * 1024, 'x')}});
  auto strand = asio::make_strand(pool.get_executor());
  std::vector<std::future<void>> sends;
  sends.reserve(64);
  // 64 sends of 256 KiB to a client that never reads, 16 MiB in all; each must finish within 5s,
  // far below the 60s send limit.
  for (int i = 0; i < 64; ++i)
    sends.push_back(asio::co_spawn(strand, websocket_send(context, *args), asio::use_future));
  for (auto& send : sends) ASSERT_EQ(send.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(items->item(), item(0, "Disconnected"));
}

// The waiting limit for all clients together holds although each client stays below its own:
// the client whose text passes it is dropped, and the one that was behind before keeps going.
TEST_F(WebSocketServerTest, ClientsTogetherTooFarBehindDropTheOneThatPassesTheLimit) {
  // With a 768 KiB total and a 60s send limit, two clients at 512 KiB each pass the total only
  // together.
  context = std::make_shared<RouterContext>(ServerLimits{.send_limit = 60s, .waiting_total = std::size_t{768} * 1024});
  start();
  WsTestClient first(port, {.small_receive_buffer = true});
  EXPECT_EQ(items->item(), item(0, "Connected"));
  WsTestClient second(port, {.small_receive_buffer = true});
  EXPECT_EQ(items->item(), item(1, "Connected"));

  const std::string payload(256 * 1024, 'x');
  std::vector<std::future<void>> waiting;
  // Fills a client's queue and socket until a send waits, then puts one more text behind it:
  // 512 KiB wait for that client.
  const auto fall_behind = [&](int client) {
    // Up to 400 tries; returns false if no send ever stays pending for 300ms.
    for (int i = 0; i < 400; ++i) {
      auto f = send_async({{"port", port}, {"client", client}, {"data", payload}});
      if (f.wait_for(300ms) == std::future_status::timeout) {
        waiting.push_back(std::move(f));
        waiting.push_back(send_async({{"port", port}, {"client", client}, {"data", payload}}));
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(fall_behind(0));
  // 512 KiB is below 768 KiB, so nobody is dropped yet.
  EXPECT_EQ(items->next(300ms).status, Puller::Status::timeout) << "512 KiB waiting is within the limit";
  ASSERT_TRUE(fall_behind(1));
  EXPECT_EQ(items->item(), item(1, "Disconnected")) << "1 MiB waiting in all, past the limit with the second client's";
  EXPECT_EQ(items->next(300ms).status, Puller::Status::timeout) << "the first client stays";
}

TEST_F(WebSocketServerTest, AStopIsNotDelayedByAClientThatNeverReads) {
  // A 60s limit, so the blocked send can only end within 2s because of the stop.
  context = std::make_shared<RouterContext>(60s);
  start();
  WsTestClient stuck(port, {.small_receive_buffer = true});
  EXPECT_EQ(items->item(), item(0, "Connected"));

  const std::string payload(256 * 1024, 'x');
  std::future<void> blocked;
  // Broadcasts until one is still pending after 300ms, meaning the stuck client's queue is full.
  for (int i = 0; i < 200; ++i) {
    auto f = send_async({{"port", port}, {"data", payload}});
    if (f.wait_for(300ms) == std::future_status::timeout) {
      blocked = std::move(f);
      break;
    }
  }
  ASSERT_TRUE(blocked.valid()) << "the client's queue never filled";

  items->stream().stop();
  EXPECT_EQ(blocked.wait_for(2s), std::future_status::ready) << "the waiting send ends with the server";
  // The listener closes, and a new server can then bind the same port.
  EXPECT_TRUE(eventually([&] { return !is_listening(port); }, 2s));
  EXPECT_NO_THROW(items = std::make_unique<Puller>(start_websocket_server(pool.get_executor(), context, port)));
}

TEST_F(WebSocketServerTest, NodesBuiltInClientTalksToTheServer) {
  start();
  // The script opens a, then b once a is open, and a sends "hello" once b is open; after both have
  // a message it prints them sorted, so the output starts with "a:bye b:bye" whatever the arrival
  // order.
  const std::string script = R"(
    const url = 'ws://127.0.0.1:' + process.argv[1] + '/';
    const got = [];
    let a, b;
    const done = () => {
      if (got.length < 2) return;
      console.log(got.sort().join(' '));
      a.close();
      b.close();
      setTimeout(() => process.exit(0), 300);
    };
    a = new WebSocket(url);
    a.onmessage = (e) => { got.push('a:' + e.data); done(); };
    a.onopen = () => {
      b = new WebSocket(url);
      b.onmessage = (e) => { got.push('b:' + e.data); done(); };
      b.onopen = () => a.send('hello');
    };
    setTimeout(() => { console.log('timeout ' + got.join(' ')); process.exit(1); }, 40000);
  )";
  // Runs on another thread because the test must pull items while node runs; the script's 40s
  // timeout bounds the wait in node.get().
  auto node = std::async(std::launch::async, [&] {
    // --experimental-websocket enables node's built-in WebSocket global.
    return run_process({"node", "--experimental-websocket", "--no-warnings", "-e", script, std::to_string(port)});
  });
  EXPECT_EQ(items->item(30s), item(0, "Connected")) << "(node may start slowly on a busy machine)";
  // Client 1's "Connected" and client 0's text race: items of different clients interleave.
  const auto second = items->item();
  const auto third = items->item();
  EXPECT_TRUE((second == item(1, "Connected") && third == text_item(0, "hello")) ||
              (second == text_item(0, "hello") && third == item(1, "Connected")))
      << second << " " << third;
  send({{"port", port}, {"data", "bye"}});
  const auto gone_first = items->item();
  const auto gone_second = items->item();
  EXPECT_TRUE((gone_first == item(0, "Disconnected") && gone_second == item(1, "Disconnected")) ||
              (gone_first == item(1, "Disconnected") && gone_second == item(0, "Disconnected")));
  auto result = node.get();
  // Only the first 11 characters are compared, leaving out the newline console.log adds.
  EXPECT_EQ(result.out.substr(0, 11), "a:bye b:bye") << result.out;
}

std::size_t open_descriptors() {
  // Counts the entries of /proc/self/fd on Linux; the iterator's own descriptor is counted each
  // time, so it cancels out in differences.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// Reads one byte or the end, waiting at most `limit`; true when the server closed.
bool closed_by_server(asio::ip::tcp::socket& socket, std::chrono::seconds limit = 10s) {
  // SO_RCVTIMEO makes the blocking read give up after limit; a timeout or an actual byte gives
  // false, and only eof or a reset gives true.
  const timeval wait{limit.count(), 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char byte = 0;
  boost::system::error_code ec;
  socket.read_some(asio::buffer(&byte, 1), ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

TEST_F(WebSocketServerTest, IdleConnectionsHoldBoundedDescriptorsAndKeepNoClientOut) {
  start();
  const auto before = open_descriptors();
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> idle;
  // 600 raw TCP connections that never send a request.
  for (int i = 0; i < 600; ++i) {
    idle.emplace_back(io);
    idle.back().connect({asio::ip::address_v4::loopback(), port});
  }
  // Our 600 ends, plus at most the server's bounded share of the other ends (320 waiting
  // for their request, a few more on their way out).
  EXPECT_TRUE(eventually([&] { return open_descriptors() - before <= 600 + 320 + 16; }, 2s))
      << open_descriptors() - before;

  // A real client still connects and gets id 0 despite the 600 idle connections.
  WsTestClient client(port);
  EXPECT_EQ(items->item(), item(0, "Connected"));

  // The oldest were closed to make room; the newest is closed after a few idle seconds.
  EXPECT_TRUE(closed_by_server(idle.front()));
  EXPECT_TRUE(closed_by_server(idle.back()));
}

TEST_F(WebSocketServerTest, All256ClientsConnectingAtOnceAreUpgraded) {
  start();
  asio::io_context io;
  // Every connection is made before any of them sends its handshake.
  std::vector<asio::ip::tcp::socket> clients;
  for (int i = 0; i < 256; ++i) {
    clients.emplace_back(io);
    clients.back().connect({asio::ip::address_v4::loopback(), port});
  }
  const std::string handshake =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  for (auto& socket : clients) {
    boost::system::error_code ec;
    asio::write(socket, asio::buffer(handshake), ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  for (std::size_t i = 0; i < clients.size(); ++i) {
    // A 10s receive timeout makes a missing answer fail the read instead of hanging.
    const timeval wait{10, 0};
    ::setsockopt(clients[i].native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    boost::system::error_code ec;
    asio::read_until(clients[i], asio::dynamic_buffer(answer), "\r\n\r\n", ec);
    // Each connection must get 101 Switching Protocols.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 101")) << "client " << i << ": " << ec.message() << " " << answer;
  }
  std::set<int> ids;
  for (int i = 0; i < 256; ++i) {
    const auto connected = items->item();
    ASSERT_TRUE(connected.is_array()) << i;
    EXPECT_EQ(connected.as_array()[1], "Connected");
    ids.insert(connected.as_array()[0].to_number<int>());
  }
  // 256 distinct ids show that each upgrade produced its own Connected item.
  EXPECT_EQ(ids.size(), 256u);
  // Connections that never send a handshake are still closed.
  std::vector<asio::ip::tcp::socket> idle;
  // 70 more idle connections come after all 256 ids are taken; the first and the last must both be
  // closed by the server within 10s each.
  for (int i = 0; i < 70; ++i) {
    idle.emplace_back(io);
    idle.back().connect({asio::ip::address_v4::loopback(), port});
  }
  EXPECT_TRUE(closed_by_server(idle.front()));
  EXPECT_TRUE(closed_by_server(idle.back()));
}

}  // namespace
}  // namespace kestrolune::servers::test
