#pragma once
// The clients of one local WebSocket server run, by id, and the outgoing side of each.
#include "kestrolune/servers/async_queue.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrolune::servers {

// What the client table holds for one client: its queue of texts to send and a way to
// drop its connection. Shared by the table, the connection and "websocket.send".
class ClientLink {
 public:
  static constexpr std::size_t queue_room = 16;

  explicit ClientLink(asio::any_io_executor executor);

  AsyncQueue<std::string>& outgoing() { return outgoing_; }

  // Refuses further texts and drops the connection without a closing handshake.
  // Safe from any thread, any number of times; before the connection runs it takes
  // effect when the connection installs its drop function.
  void abort();
  void set_drop(const std::function<void()>& drop);

  // Bytes of the texts of sends that wait for room in the queue; adding answers the new sum.
  std::size_t add_waiting(std::size_t bytes) { return waiting_bytes_ += bytes; }
  void remove_waiting(std::size_t bytes) { waiting_bytes_ -= bytes; }

  // One watch at a time over sends waiting for room in the queue (see websocket_send): true
  // when the caller is to run it, false when one already runs.
  bool start_watch() { return !watched_.exchange(true); }
  void end_watch() { watched_.store(false); }

  // Set by ClientTable::mark_ended; 0 while the connection runs.
  std::uint64_t ended_at() const { return ended_at_.load(); }

 private:
  AsyncQueue<std::string> outgoing_;
  std::mutex mutex_;
  std::function<void()> drop_;
  bool aborted_ = false;
  std::atomic<bool> watched_{false};
  std::atomic<std::size_t> waiting_bytes_{0};
  std::atomic<std::uint64_t> ended_at_{0};
  friend class ClientTable;
};

class ClientTable {
 public:
  static constexpr int id_count = 256;

  // Gives the link an id: the lowest id never given out in this run; once all have been
  // given out, the id whose connection ended longest ago (so that a stale send to an id
  // is unlikely to reach its next holder). Empty when every id is in use.
  std::optional<std::uint8_t> insert(std::shared_ptr<ClientLink> link);

  // The link's connection has ended and its "Disconnected" item has been queued: its id
  // may be given again.
  void mark_ended(ClientLink& link);

  // Calls visit(id, link) for the targets of a send, in ascending id order, with the
  // table's lock held: every client when client is empty, otherwise that client only
  // (nobody when the table does not hold the id).
  void for_targets(std::optional<std::uint8_t> client,
                   const std::function<void(std::uint8_t, const std::shared_ptr<ClientLink>&)>& visit) const;

  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint8_t, std::shared_ptr<ClientLink>> clients_;
  std::atomic<std::uint64_t> ends_{0};
};

}  // namespace kestrolune::servers
