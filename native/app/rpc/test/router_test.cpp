/*
 * Exercises RouterBuilder and Router directly, with no bridge. Reserved or duplicate keys make
 * build throw RouterBuildError with a fixed message, and a lookup searches only one kind's store.
 * read_input converts JSON strictly, and procedures run as coroutines on a throwaway io_context.
 * It also checks the type strings recorded for each procedure's input and result and the named
 * types gathered while describing them.
 */
#include "kestrolune/rpc/router.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <optional>

namespace kestrolune::rpc {
namespace {

namespace json = boost::json;
namespace asio = boost::asio;

// A subscription handler that returns an empty StopSubscription, for cases where only the key
// matters.
StopSubscription no_stop(const ContextPtr&, std::nullptr_t, const SubscriptionSink<int>&) { return {}; }

// Takes the builder by value, so each call consumes its own copy. It returns the RouterBuildError
// message, or an empty string when the build succeeds.
std::string build_error(RouterBuilder builder) {
  try {
    builder.build();
  } catch (const RouterBuildError& e) {
    return e.what();
  }
  return "";
}

TEST(RouterTest, ReservedKeysStopTheBuildNamingTheStore) {
  struct Case {
    std::string key;
    ProcedureKind kind;
    std::string store;
  };
  // Refused keys include the empty key, "ws", and keys starting with one of the two prefixes
  // shown, even when nothing follows the dot. The message names the store of the kind used:
  // queries, mutations or subscriptions.
  const Case cases[] = {
      {"", ProcedureKind::Query, "queries"},           {"ws", ProcedureKind::Query, "queries"},
      {"rpc.x", ProcedureKind::Mutation, "mutations"}, {"vexa.x", ProcedureKind::Subscription, "subscriptions"},
      {"rpc.", ProcedureKind::Query, "queries"},
  };
  for (const auto& c : cases) {
    RouterBuilder builder;
    auto body = [](const ContextPtr&, std::nullptr_t) { return 1; };
    if (c.kind == ProcedureKind::Query) builder.query<std::nullptr_t>(c.key, body);
    if (c.kind == ProcedureKind::Mutation) builder.mutation<std::nullptr_t>(c.key, body);
    if (c.kind == ProcedureKind::Subscription) builder.subscription<std::nullptr_t, int>(c.key, no_stop);
    EXPECT_EQ(build_error(std::move(builder)), "vexa error: attempted to create " + c.store + " operation named '" +
                                                   c.key + "', however this name is not allowed.")
        << c.key;
  }
}

TEST(RouterTest, KeysThatOnlyLookReservedAreAllowed) {
  RouterBuilder builder;
  auto body = [](const ContextPtr&, std::nullptr_t) { return 1; };
  builder.query<std::nullptr_t>("wss", body).query<std::nullptr_t>("rpc", body).query<std::nullptr_t>("vexaX.a", body);
  // The merge prefix and key are joined as is, so "ws" plus ".list" registers "ws.list", which is
  // allowed although "ws" alone is not.
  builder.merge("ws", RouterBuilder().query<std::nullptr_t>(".list", body));  // "ws.list"
  EXPECT_EQ(build_error(std::move(builder)), "");
}

TEST(RouterTest, AKeyTwiceInOneStoreStopsTheBuild) {
  auto body = [](const ContextPtr&, std::nullptr_t) { return 1; };
  RouterBuilder builder;
  builder.query<std::nullptr_t>("a.b", body);
  // "a." plus "b" produces the same "a.b" already registered as a query, so the build fails naming
  // that key.
  builder.merge("a.", RouterBuilder().query<std::nullptr_t>("b", body));
  EXPECT_EQ(build_error(std::move(builder)), "vexa error: queries operation already has resolver with name 'a.b'");

  // The stores are separate: one key may be a query and a mutation.
  RouterBuilder separate;
  separate.query<std::nullptr_t>("a", body).mutation<std::nullptr_t>("a", body);
  EXPECT_EQ(build_error(std::move(separate)), "");
}

// The first build consumes the builder; the second throws, and the rethrow lets EXPECT_THROW see
// the type after the message is checked.
TEST(RouterTest, BuildingTwiceIsRefused) {
  RouterBuilder builder;
  builder.build();
  EXPECT_THROW(
      {
        try {
          builder.build();
        } catch (const RouterBuildError& e) {
          EXPECT_STREQ(e.what(), "Called '.build()' multiple times!");
          throw;
        }
      },
      RouterBuildError);
}

// find returns nullptr for a key registered only in another kind's store.
TEST(RouterTest, LookupSearchesOnlyTheRequestedStore) {
  RouterBuilder builder;
  builder.mutation<std::nullptr_t>("send", [](const ContextPtr&, std::nullptr_t) {});
  Router router = builder.build();
  EXPECT_NE(router.find(ProcedureKind::Mutation, "send"), nullptr);
  EXPECT_EQ(router.find(ProcedureKind::Query, "send"), nullptr);
  EXPECT_EQ(router.find(ProcedureKind::Subscription, "send"), nullptr);
}

// True when read_input accepts the text. Any refusal must be a ProcedureError with BadRequest and
// the bad_input message; any other exception escapes and fails the test.
template <class T>
bool reads(const char* text) {
  try {
    read_input<T>(json::parse(text));
    return true;
  } catch (const ProcedureError& e) {
    EXPECT_EQ(e.code(), ErrorCode::BadRequest);
    EXPECT_STREQ(e.what(), messages::bad_input);
    return false;
  }
}

TEST(RouterTest, InputReadingIsStrict) {
  struct Case {
    const char* json;
    bool as_u16, as_u8, as_string, as_null, as_optional_u32;
  };
  // For example, 256 reads as uint16_t but not uint8_t, and "5.0" is refused for every integer
  // type. null reads only as nullptr_t or as an empty optional, and 4294967296 is too large even
  // for optional<uint32_t>.
  const Case cases[] = {
      {"0", true, true, false, false, true},
      {"65535", true, false, false, false, true},
      {"70000", false, false, false, false, true},
      {"-1", false, false, false, false, false},
      {"5.0", false, false, false, false, false},
      {"255", true, true, false, false, true},
      {"256", true, false, false, false, true},
      {"\"5\"", false, false, true, false, false},
      {"null", false, false, false, true, true},
      {"true", false, false, false, false, false},
      {"[]", false, false, false, false, false},
      {"{}", false, false, false, false, false},
      {"4294967296", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reads<std::uint16_t>(c.json), c.as_u16) << c.json;
    EXPECT_EQ(reads<std::uint8_t>(c.json), c.as_u8) << c.json;
    EXPECT_EQ(reads<std::string>(c.json), c.as_string) << c.json;
    EXPECT_EQ(reads<std::nullptr_t>(c.json), c.as_null) << c.json;
    EXPECT_EQ(reads<std::optional<std::uint32_t>>(c.json), c.as_optional_u32) << c.json;
  }
}

// Spawns the procedure's coroutine with a null context and runs the io_context to completion.
// future.get returns the JSON result or rethrows the exception the coroutine ended with.
json::value run(const Procedure& p, const char* input) {
  asio::io_context io;
  auto future = asio::co_spawn(io, p.run(nullptr, json::parse(input)), asio::use_future);
  io.run();
  return future.get();
}

struct Unwritable {};
void tag_invoke(json::value_from_tag, json::value&, const Unwritable&) { throw std::runtime_error("no"); }

}  // namespace
template <>
struct TypeScriptType<Unwritable> {
  static std::string describe(TypeCollector&) { return "never"; }
};
namespace {

// Plain, void and awaitable resolvers all work. Void yields null, an element of 256 in a
// vector<uint8_t> input is a BadRequest, and an unconvertible result becomes InternalServerError
// with bad_result.
TEST(RouterTest, ResolversReadRunAndWrite) {
  RouterBuilder builder;
  builder.query<std::vector<std::uint8_t>>("sum", [](const ContextPtr&, const std::vector<std::uint8_t>& v) {
    int total = 0;
    for (auto n : v) total += n;
    return total;
  });
  builder.query<std::string>(
      "later", [](const ContextPtr&, std::string s) -> asio::awaitable<std::string> { co_return s + "!"; });
  builder.mutation<std::nullptr_t>("nothing", [](const ContextPtr&, std::nullptr_t) {});
  builder.query<std::nullptr_t>("unwritable", [](const ContextPtr&, std::nullptr_t) { return Unwritable{}; });
  Router router = builder.build();

  EXPECT_EQ(run(*router.find(ProcedureKind::Query, "sum"), "[1,2,3]"), json::value(6));
  EXPECT_EQ(run(*router.find(ProcedureKind::Query, "later"), "\"a\""), json::value("a!"));
  EXPECT_TRUE(run(*router.find(ProcedureKind::Mutation, "nothing"), "null").is_null());
  try {
    run(*router.find(ProcedureKind::Query, "sum"), "[1,256]");
    ADD_FAILURE() << "an out-of-range element was read";
  } catch (const ProcedureError& e) {
    EXPECT_EQ(e.code(), ErrorCode::BadRequest);
  }
  try {
    run(*router.find(ProcedureKind::Query, "unwritable"), "null");
    ADD_FAILURE() << "an unwritable result was answered";
  } catch (const ProcedureError& e) {
    EXPECT_EQ(e.code(), ErrorCode::InternalServerError);
    EXPECT_STREQ(e.what(), messages::bad_result);
  }
}

struct Named {};
void tag_invoke(json::value_from_tag, json::value& v, const Named&) { v = json::object{{"a", 1}}; }

}  // namespace

// Registers its definition with the collector under "Named" and returns that name, so results
// containing it refer to it by name.
template <>
struct TypeScriptType<Named> {
  static std::string describe(TypeCollector& c) {
    c.add("Named", "{ a: number }");
    return "Named";
  }
};

namespace {

// A vector maps to T[], an optional to "number | null", a void result to "null", json::value to
// JsonValue and a pair to a tuple. Two named types are expected, "Named" being one.
TEST(RouterTest, DescribesInputsResultsAndNamedTypes) {
  RouterBuilder builder;
  builder.query<std::string>("list", [](const ContextPtr&, const std::string&) { return std::vector<Named>{}; });
  builder.mutation<std::optional<std::uint8_t>>("send", [](const ContextPtr&, std::optional<std::uint8_t>) {});
  builder.subscription<json::value, std::pair<std::uint8_t, Named>>(
      "watch", [](const ContextPtr&, const json::value&, const SubscriptionSink<std::pair<std::uint8_t, Named>>&) {
        return StopSubscription{};
      });
  Router router = builder.build();

  const Procedure* list = router.find(ProcedureKind::Query, "list");
  EXPECT_EQ(list->input_type, "string");
  EXPECT_EQ(list->result_type, "Named[]");
  const Procedure* send = router.find(ProcedureKind::Mutation, "send");
  EXPECT_EQ(send->input_type, "number | null");
  EXPECT_EQ(send->result_type, "null");
  const Procedure* watch = router.find(ProcedureKind::Subscription, "watch");
  EXPECT_EQ(watch->input_type, "JsonValue");
  EXPECT_EQ(watch->result_type, "[number, Named]");
  EXPECT_EQ(router.named_types().size(), 2u);
  EXPECT_EQ(router.named_types().at("Named"), "{ a: number }");
}

}  // namespace
}  // namespace kestrolune::rpc
