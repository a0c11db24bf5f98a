#pragma once
// The procedure router: queries, mutations and subscriptions under dotted keys.
//
// Libraries register their procedures on a RouterBuilder with the input type the router
// reads for them (read_input) and a body:
//   query<Input>(key, body)       body(const ContextPtr&, Input) -> Result or awaitable<Result>
//   mutation<Input>(key, body)    the same
//   subscription<Input, Item>(key, body)
//                                 body(const ContextPtr&, Input, SubscriptionSink<Item>) -> StopSubscription
// Results and items are written with boost::json::value_from; their TypeScript shape
// comes from TypeScriptType. merge() nests a builder's procedures under a key prefix.
#include "kestrolune/rpc/input.hpp"
#include "kestrolune/rpc/procedure_error.hpp"
#include "kestrolune/rpc/router_context.hpp"
#include "kestrolune/rpc/subscription_sink.hpp"
#include "kestrolune/rpc/type_description.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrolune::rpc {

enum class ProcedureKind { Query, Mutation, Subscription };

// The store names that build errors mention.
const char* store_name(ProcedureKind kind) noexcept;

using CallResolver = std::function<boost::asio::awaitable<boost::json::value>(ContextPtr, boost::json::value)>;
using SubscriptionStarter =
    std::function<StopSubscription(ContextPtr, boost::json::value, std::shared_ptr<SubscriptionChannel>)>;

struct Procedure {
  std::string key;
  ProcedureKind kind = ProcedureKind::Query;
  std::string input_type;   // TypeScript
  std::string result_type;  // TypeScript; for a subscription, one item
  // Query and mutation: reads the input, runs the body, writes the result; throws ProcedureError.
  CallResolver run;
  // Subscription: reads the input (throws ProcedureError) and starts the body.
  SubscriptionStarter start;
};

// A programming error in the procedure table; start-up stops with its text.
class RouterBuildError : public std::logic_error {
  using std::logic_error::logic_error;
};

class Router {
 public:
  using Store = std::map<std::string, Procedure, std::less<>>;

  // Only the store of the given kind is searched: a mutation's key sent as a query is not found.
  const Procedure* find(ProcedureKind kind, std::string_view key) const;
  const Store& store(ProcedureKind kind) const;
  // Named TypeScript types that the procedures' inputs and results mention.
  const std::map<std::string, std::string>& named_types() const noexcept { return named_types_; }

 private:
  friend class RouterBuilder;
  Store& mutable_store(ProcedureKind kind) { return const_cast<Store&>(store(kind)); }
  Store queries_, mutations_, subscriptions_;
  std::map<std::string, std::string> named_types_;
};

namespace detail {

template <class T>
struct Awaited {
  using type = T;
  static constexpr bool is_awaitable = false;
};
template <class T, class E>
struct Awaited<boost::asio::awaitable<T, E>> {
  using type = T;
  static constexpr bool is_awaitable = true;
};

template <class Result>
std::string describe_result(TypeCollector& c) {
  if constexpr (std::is_void_v<Result>) return "null";
  else return describe_type<Result>(c);
}

template <class Result>
boost::json::value write_result(const Result& result) {
  try {
    return boost::json::value_from(result);
  } catch (const std::exception&) {
    throw ProcedureError::bad_result();
  }
}

template <class Input, class Body>
boost::asio::awaitable<boost::json::value> run_call(std::shared_ptr<Body> body, ContextPtr context,
                                                    boost::json::value json) {
  using Returned = std::invoke_result_t<Body&, const ContextPtr&, Input>;
  using Result = typename Awaited<Returned>::type;
  Input input = read_input<Input>(json);
  if constexpr (Awaited<Returned>::is_awaitable) {
    if constexpr (std::is_void_v<Result>) {
      co_await (*body)(context, std::move(input));
      co_return nullptr;
    } else {
      co_return write_result(co_await (*body)(context, std::move(input)));
    }
  } else if constexpr (std::is_void_v<Result>) {
    (*body)(context, std::move(input));
    co_return nullptr;
  } else {
    co_return write_result((*body)(context, std::move(input)));
  }
}

}  // namespace detail

class RouterBuilder {
 public:
  template <class Input, class Body>
  RouterBuilder& query(std::string key, Body body) {
    return add_call<Input>(ProcedureKind::Query, std::move(key), std::move(body));
  }
  template <class Input, class Body>
  RouterBuilder& mutation(std::string key, Body body) {
    return add_call<Input>(ProcedureKind::Mutation, std::move(key), std::move(body));
  }
  template <class Input, class Item, class Body>
  RouterBuilder& subscription(std::string key, Body body) {
    auto shared = std::make_shared<Body>(std::move(body));
    Pending p;
    p.procedure.key = std::move(key);
    p.procedure.kind = ProcedureKind::Subscription;
    p.describe = [](TypeCollector& c, Procedure& proc) {
      proc.input_type = describe_type<Input>(c);
      proc.result_type = describe_type<Item>(c);
    };
    p.procedure.start = [shared](ContextPtr context, boost::json::value json,
                                 std::shared_ptr<SubscriptionChannel> channel) -> StopSubscription {
      Input input = read_input<Input>(json);
      return (*shared)(context, std::move(input), SubscriptionSink<Item>(std::move(channel)));
    };
    pending_.push_back(std::move(p));
    return *this;
  }

  // Appends the other builder's procedures with prefix + key as their keys.
  RouterBuilder& merge(std::string_view prefix, RouterBuilder other);

  // Checks every key and fills the three stores, in registration order. Throws
  // RouterBuildError with the text start-up stops with.
  Router build();

 private:
  struct Pending {
    Procedure procedure;
    std::function<void(TypeCollector&, Procedure&)> describe;
  };

  template <class Input, class Body>
  RouterBuilder& add_call(ProcedureKind kind, std::string key, Body body) {
    using Returned = std::invoke_result_t<Body&, const ContextPtr&, Input>;
    using Result = typename detail::Awaited<Returned>::type;
    auto shared = std::make_shared<Body>(std::move(body));
    Pending p;
    p.procedure.key = std::move(key);
    p.procedure.kind = kind;
    p.describe = [](TypeCollector& c, Procedure& proc) {
      proc.input_type = describe_type<Input>(c);
      proc.result_type = detail::describe_result<Result>(c);
    };
    p.procedure.run = [shared](ContextPtr context, boost::json::value json) {
      return detail::run_call<Input, Body>(shared, std::move(context), std::move(json));
    };
    pending_.push_back(std::move(p));
    return *this;
  }

  std::vector<Pending> pending_;
  bool built_ = false;
};

}  // namespace kestrolune::rpc
