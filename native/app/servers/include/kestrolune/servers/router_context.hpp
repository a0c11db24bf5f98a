#pragma once
// The context every procedure receives: the client tables of the running local
// WebSocket servers, by port, and the byte budget that all their clients share. Lock order:
// this context's lock before a table's lock.
#include "kestrolune/servers/client_budget.hpp"
#include "kestrolune/servers/client_table.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kestrolune::servers {

class RouterContext {
 public:
  // How long a client may take nothing from its full queue while "websocket.send" waits for
  // room before that client is dropped.
  static constexpr std::chrono::milliseconds default_send_limit{5000};

  // How many bytes of texts may wait for room in one client's queue: a client that falls
  // further behind what the page sends is dropped, so that a slow client cannot make the
  // host hold without bound.
  static constexpr std::size_t default_waiting_limit = std::size_t{64} * 1024 * 1024;

  explicit RouterContext(std::chrono::milliseconds send_limit = default_send_limit,
                         std::size_t client_bytes = ClientBudget::default_limit,
                         std::size_t waiting_limit = default_waiting_limit)
      : send_limit_(send_limit), client_budget_(ClientBudget::create(client_bytes)), waiting_limit_(waiting_limit) {}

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
  std::chrono::milliseconds send_limit() const { return send_limit_; }
  // What every server's clients hold, together, of what they sent.
  const std::shared_ptr<ClientBudget>& client_budget() const { return client_budget_; }
  std::size_t waiting_limit() const { return waiting_limit_; }

 private:
  const std::chrono::milliseconds send_limit_;
  const std::shared_ptr<ClientBudget> client_budget_;
  const std::size_t waiting_limit_;
  mutable std::mutex mutex_;
  std::map<std::uint16_t, std::shared_ptr<ClientTable>> tables_;
  std::map<std::uint16_t, int> claims_;
};

}  // namespace kestrolune::servers
