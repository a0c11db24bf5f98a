#include "kestrolune/rpc/bridge_core.hpp"

#include "subscription_table.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <optional>

namespace kestrolune::rpc {

namespace asio = boost::asio;

namespace {

// The text the page sees: Boost's system errors append their source location to what().
std::string error_text(const std::exception& error) {
  if (const auto* system = dynamic_cast<const boost::system::system_error*>(&error)) return system->code().message();
  return error.what();
}

}  // namespace

std::shared_ptr<BridgeCore> BridgeCore::create(std::shared_ptr<const Router> router, ContextFunction context,
                                               asio::any_io_executor executor, Replier replier, PageRoom room) {
  return std::shared_ptr<BridgeCore>(
      new BridgeCore(std::move(router), std::move(context), std::move(executor), std::move(replier), std::move(room)));
}

BridgeCore::BridgeCore(std::shared_ptr<const Router> router, ContextFunction context, asio::any_io_executor executor,
                       Replier replier, PageRoom room)
    : router_(std::move(router)),
      context_(std::move(context)),
      executor_(std::move(executor)),
      replier_(std::move(replier)),
      room_(std::move(room)) {}

BridgeCore::~BridgeCore() = default;

bool BridgeCore::page_loaded(const std::string& window) {
  std::vector<StopSubscription> stops;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) {
      windows_.emplace(window, Window{std::make_shared<SubscriptionTable>(), asio::make_strand(executor_)});
      return true;
    }
    stops = it->second.subscriptions->stop_all();
  }
  run_stops(std::move(stops));
  return false;
}

void BridgeCore::window_closing(const std::string& window) {
  std::shared_ptr<SubscriptionTable> table;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    table = std::move(it->second.subscriptions);
    windows_.erase(it);
  }
  // Marked stopped now, so that no start the page sent before it begins its work; the stop
  // functions run on the runtime.
  run_stops(table->stop_all());
}

void BridgeCore::run_stops(std::vector<StopSubscription> stops) {
  // Stop functions may lock the procedures' own tables; keep them off the caller's thread.
  for (auto& stop : stops) asio::post(executor_, std::move(stop));
}

std::size_t BridgeCore::subscription_count(const std::string& window) const {
  std::shared_ptr<SubscriptionTable> table;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return 0;
    table = it->second.subscriptions;
  }
  std::lock_guard lock(table->mutex);
  return table->entries.size();
}

void BridgeCore::handle_message(const std::string& window, const boost::json::value& payload) {
  if (auto requests = read_message(payload)) dispatch(window, std::move(*requests));
}

void BridgeCore::handle_message(const std::string& window, std::string_view payload_text) {
  if (auto requests = read_message(payload_text)) dispatch(window, std::move(*requests));
}

void BridgeCore::dispatch(const std::string& window, std::vector<RpcRequest> requests) {
  std::shared_ptr<SubscriptionTable> table;
  std::optional<asio::strand<asio::any_io_executor>> mutations;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    table = it->second.subscriptions;
    mutations = it->second.mutations;
  }
  const std::uint64_t generation = table->current_generation();
  for (auto& request : requests) {
    // Starts and stops change the window's table here, in the order the page sent them, so
    // that a stop always finds the entry of the start before it. Their work runs as tasks.
    const bool changes_table = request.method == Method::Subscription || request.method == Method::SubscriptionStop;
    if (!changes_table) {
      // A coroutine runs up to its first wait at once when it starts: a mutation's effect is
      // made in its turn on the strand. Queries may go in any order.
      const asio::any_io_executor runs_on =
          request.method == Method::Mutation ? asio::any_io_executor(*mutations) : executor_;
      asio::co_spawn(runs_on, run_request(shared_from_this(), window, context_(window), std::move(request)),
                     asio::detached);
    } else if (request.jsonrpc && *request.jsonrpc != "2.0") {
      replier_(window, error_reply(request.id, ErrorCode::BadRequest, messages::invalid_version));
    } else if (request.method == Method::Subscription) {
      start_subscription(window, table, generation, context_(window), std::move(request));
    } else {
      stop_subscription(*table, request.subscription_id);
    }
  }
}

void BridgeCore::stop_subscription(SubscriptionTable& table, const RequestId& id) {
  std::shared_ptr<SubscriptionState> state;
  {
    std::lock_guard lock(table.mutex);
    auto it = table.entries.find(id);
    if (it == table.entries.end()) return;  // never started, or stopped already
    state = std::move(it->second);
    table.entries.erase(it);
  }
  if (auto stop = state->signal_stop()) asio::post(executor_, std::move(stop));
}

asio::awaitable<void> BridgeCore::run_request(std::shared_ptr<BridgeCore> self, std::string window, ContextPtr context,
                                              RpcRequest request) {
  const auto reply = [&](boost::json::value json) { self->replier_(window, std::move(json)); };

  if (request.jsonrpc && *request.jsonrpc != "2.0") {
    reply(error_reply(request.id, ErrorCode::BadRequest, messages::invalid_version));
    co_return;
  }

  switch (request.method) {
    case Method::Query:
    case Method::Mutation: {
      const auto kind = request.method == Method::Query ? ProcedureKind::Query : ProcedureKind::Mutation;
      const Procedure* procedure = self->router_->find(kind, request.path);
      if (!procedure) {
        reply(error_reply(request.id, ProcedureError::not_found()));
        co_return;
      }
      boost::json::value answer;
      try {
        answer = response_reply(request.id, co_await procedure->run(std::move(context), std::move(request.input)));
      } catch (const ProcedureError& error) {
        answer = error_reply(request.id, error);
      } catch (const std::exception& error) {
        answer = error_reply(request.id, ErrorCode::InternalServerError, error_text(error));
      }
      reply(std::move(answer));
      co_return;
    }
    case Method::Subscription:
    case Method::SubscriptionStop: co_return;  // carried out in arrival order by dispatch
  }
}

void BridgeCore::start_subscription(const std::string& window, const std::shared_ptr<SubscriptionTable>& table,
                                    std::uint64_t generation, ContextPtr context, RpcRequest request) {
  const RequestId& id = request.subscription_id;
  if (id.is_null()) {
    replier_(window, error_reply(id, ErrorCode::BadRequest, messages::null_subscription_id));
    return;
  }
  std::shared_ptr<SubscriptionState> state;
  const Procedure* procedure = nullptr;
  {
    std::lock_guard lock(table->mutex);
    // The page that sent it has been reloaded or closed since.
    if (table->generation != generation) return;
    if (table->entries.contains(id)) {
      replier_(window, error_reply(id, ErrorCode::BadRequest, messages::duplicate_subscription_id));
      return;
    }
    procedure = router_->find(ProcedureKind::Subscription, request.path);
    if (!procedure) {
      replier_(window, error_reply(id, ProcedureError::not_found()));
      return;
    }
    state = std::make_shared<SubscriptionState>(id, window, replier_, room_, executor_);
    table->entries.emplace(id, state);
  }
  // The started subscription is never confirmed; its work begins in a task of its own.
  asio::post(executor_, [self = shared_from_this(), procedure, state, context = std::move(context),
                         input = std::move(request.input)]() mutable {
    if (state->stopped()) return;
    try {
      state->attach(procedure->start(std::move(context), std::move(input), state));
    } catch (const ProcedureError& error) {
      state->fail(error);
    } catch (const std::exception& error) {
      state->fail(ProcedureError(ErrorCode::InternalServerError, error_text(error)));
    }
  });
}

}  // namespace kestrolune::rpc
