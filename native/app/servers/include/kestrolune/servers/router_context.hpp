#pragma once
// The context every procedure receives: the client tables of the running local
// WebSocket servers, by port, and the byte budget that all their clients share. Lock order:
// this context's lock before a table's lock.
#include "kestrolune/servers/client_budget.hpp"
#include "kestrolune/servers/client_table.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kestrolune::servers {

// What the local servers may hold and wait for, over all of them unless named per client.
struct ServerLimits {
  // How long a client may take nothing from its full queue while "websocket.send" waits for
  // room before that client is dropped.
  std::chrono::milliseconds send_limit{5000};
  // What every server's clients hold, together, of what they sent.
  std::size_t client_bytes = ClientBudget::default_limit;
  // Bytes of texts that may wait for room in one client's queue, and in every client's queue
  // together: a client that is behind when either is passed is dropped, so that slow clients
  // cannot make the host hold without bound.
  std::size_t waiting_per_client = std::size_t{64} * 1024 * 1024;
  std::size_t waiting_total = std::size_t{256} * 1024 * 1024;
};

class RouterContext {
 public:
  static constexpr std::chrono::milliseconds default_send_limit = ServerLimits{}.send_limit;

  explicit RouterContext(std::chrono::milliseconds send_limit = default_send_limit)
      : RouterContext(ServerLimits{.send_limit = send_limit}) {}
  explicit RouterContext(const ServerLimits& limits)
      : limits_(limits), client_budget_(ClientBudget::create(limits.client_bytes)) {}

  // The port's table, inserting a new empty one when the port has none.
  std::shared_ptr<ClientTable> table_for(std::uint16_t port);

  // Makes the table the port's entry (a server that has just bound the port).
  void install(std::uint16_t port, std::shared_ptr<ClientTable> table);

  // Ports whose listening sockets this process holds, from a server's bind until its socket
  // has closed after its stop; a new server on such a port waits a moment for it to close.
  void claim_port(std::uint16_t port);
  void release_port(std::uint16_t port);
  bool port_claimed(std::uint16_t port) const;

  // Removes the port's entry only when it still holds this very table (a newer server
  // on the same port keeps its own).
  void remove_if_same(std::uint16_t port, const std::shared_ptr<ClientTable>& table);

  // Runs visit with this context's lock and then the port's table lock held (see
  // ClientTable::for_targets). False when the port has no entry.
  bool for_targets(std::uint16_t port, std::optional<std::uint8_t> client,
                   const std::function<void(std::uint8_t, const std::shared_ptr<ClientLink>&)>& visit) const;

  bool has_port(std::uint16_t port) const;
  const ServerLimits& limits() const { return limits_; }
  std::chrono::milliseconds send_limit() const { return limits_.send_limit; }
  // What every server's clients hold, together, of what they sent.
  const std::shared_ptr<ClientBudget>& client_budget() const { return client_budget_; }

  // Bytes of texts waiting for room in any client's queue; adding answers the new sum.
  std::size_t add_waiting(std::size_t bytes) { return waiting_bytes_ += bytes; }
  void remove_waiting(std::size_t bytes) { waiting_bytes_ -= bytes; }

 private:
  const ServerLimits limits_;
  const std::shared_ptr<ClientBudget> client_budget_;
  std::atomic<std::size_t> waiting_bytes_{0};
  mutable std::mutex mutex_;
  std::map<std::uint16_t, std::shared_ptr<ClientTable>> tables_;
  std::map<std::uint16_t, int> claims_;
};

}  // namespace kestrolune::servers
