/*
 * Tracks WebSocket clients per port: each port's table maps small ids to client links, ports carry
 * claim counts, and a link can be aborted, closing its outgoing queue and dropping its connection.
 * Every map is guarded by its owner's mutex, and visitors passed to for_targets run while that
 * lock is held, so they must not call back into the same table or context.
 */
#include "kestrolune/servers/router_context.hpp"

namespace kestrolune::servers {

ClientLink::ClientLink(asio::any_io_executor executor) : outgoing_(std::move(executor), queue_room) {}

// The queue closes first; drop is copied under the lock and called outside it.
void ClientLink::abort() {
  outgoing_.close();
  std::function<void()> drop;
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    drop = drop_;
  }
  if (drop) drop();
}

// Whichever of abort and set_drop comes second calls drop, so an abort before the connection set
// its drop still drops it.
void ClientLink::set_drop(const std::function<void()>& drop) {
  bool aborted;
  {
    std::lock_guard lock(mutex_);
    drop_ = drop;
    aborted = aborted_;
  }
  if (aborted && drop) drop();
}

std::optional<std::uint8_t> ClientTable::insert(std::shared_ptr<ClientLink> link) {
  std::lock_guard lock(mutex_);
  if (clients_.size() < id_count) {
    // Ids are never removed, so the lowest id that is not a key is the lowest never given out.
    int id = 0;
    // Keys are always 0 to size-1 here, so with keys 0, 1, 2 the loop ends at 3.
    for (const auto& [key, _] : clients_) {
      if (key != id) break;
      ++id;
    }
    clients_.emplace(static_cast<std::uint8_t>(id), std::move(link));
    return static_cast<std::uint8_t>(id);
  }
  // When full, the id of the link that ended earliest is reused; an ended_at of 0 means still
  // open, and with none ended the link is refused.
  std::shared_ptr<ClientLink>* oldest = nullptr;
  std::uint8_t oldest_id = 0;
  for (auto& [key, held] : clients_) {
    const auto ended = held->ended_at();
    if (ended != 0 && (!oldest || ended < (*oldest)->ended_at())) {
      oldest = &held;
      oldest_id = key;
    }
  }
  if (!oldest) return std::nullopt;
  *oldest = std::move(link);
  return oldest_id;
}

// Ends are numbered from 1, so 0 keeps meaning not ended and a smaller number means an earlier
// end.
void ClientTable::mark_ended(ClientLink& link) { link.ended_at_.store(++ends_); }

void ClientTable::for_targets(
    std::optional<std::uint8_t> client,
    const std::function<void(std::uint8_t, const std::shared_ptr<ClientLink>&)>& visit) const {
  std::lock_guard lock(mutex_);
  if (client) {
    if (auto it = clients_.find(*client); it != clients_.end()) visit(it->first, it->second);
    return;
  }
  for (const auto& [id, link] : clients_) visit(id, link);
}

std::size_t ClientTable::size() const {
  std::lock_guard lock(mutex_);
  return clients_.size();
}

std::shared_ptr<ClientTable> RouterContext::table_for(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  // Creates the table on first use; install replaces whatever is there.
  auto& slot = tables_[port];
  if (!slot) slot = std::make_shared<ClientTable>();
  return slot;
}

void RouterContext::install(std::uint16_t port, std::shared_ptr<ClientTable> table) {
  std::lock_guard lock(mutex_);
  tables_[port] = std::move(table);
}

void RouterContext::claim_port(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  ++claims_[port];
}

void RouterContext::release_port(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  // A release without a claim is ignored; the port counts as claimed until releases match claims.
  if (auto it = claims_.find(port); it != claims_.end() && --it->second <= 0) claims_.erase(it);
}

bool RouterContext::port_claimed(std::uint16_t port) const {
  std::lock_guard lock(mutex_);
  return claims_.contains(port);
}

void RouterContext::remove_if_same(std::uint16_t port, const std::shared_ptr<ClientTable>& table) {
  std::lock_guard lock(mutex_);
  // Only the same table is removed, so one installed later for the port survives.
  if (auto it = tables_.find(port); it != tables_.end() && it->second == table) tables_.erase(it);
}

bool RouterContext::for_targets(
    std::uint16_t port, std::optional<std::uint8_t> client,
    const std::function<void(std::uint8_t, const std::shared_ptr<ClientLink>&)>& visit) const {
  std::lock_guard lock(mutex_);
  auto it = tables_.find(port);
  // False tells an unknown port apart from a port with no clients.
  if (it == tables_.end()) return false;
  it->second->for_targets(client, visit);
  return true;
}

bool RouterContext::has_port(std::uint16_t port) const {
  std::lock_guard lock(mutex_);
  return tables_.contains(port);
}

}  // namespace kestrolune::servers
