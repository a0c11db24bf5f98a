#pragma once
// The application handle: cheap to copy, safe to use from any thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

namespace kestrolune::shell {

class AppCore;  // owned by the running application; defined in the implementation
class PageCharge;
class WeakAppHandle;

// Room claimed in a window's page for one event (see AppHandle::try_claim_page_room): counted
// against the page's budget from the claim on, and as the event once emitted with it; given
// back when dropped unused. Move-only; any thread.
class PageClaim {
 public:
  PageClaim();
  PageClaim(PageClaim&& other) noexcept;
  PageClaim& operator=(PageClaim&& other) noexcept;
  PageClaim(const PageClaim&) = delete;
  PageClaim& operator=(const PageClaim&) = delete;
  ~PageClaim();

  // False when no room was claimed.
  explicit operator bool() const { return charge_ != nullptr; }

 private:
  friend class AppHandle;
  explicit PageClaim(std::unique_ptr<PageCharge> charge);
  std::unique_ptr<PageCharge> charge_;
};

struct PageEvent {
  std::string name;
  std::string window_label;  // the window whose page emitted it
  boost::json::value payload;
};
using EventHandler = std::function<void(const PageEvent&)>;
using ListenerId = std::uint64_t;

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core);

  // Host -> page window events. Safe from any thread; delivery happens on the main thread.
  void emit_all(const std::string& event, const boost::json::value& payload) const;
  void emit_to(const std::string& window_label, const std::string& event, const boost::json::value& payload) const;
  // The same, with room claimed for the event: the claim becomes its charge.
  void emit_to(const std::string& window_label, const std::string& event, const boost::json::value& payload,
               PageClaim claim) const;

  // What waits for a window's page (events, answers) is held to a budget of bytes. Producers
  // that can hold back (a server that can stop reading from its clients) ask before each
  // item: page_has_room answers at once; when it answers false, when_page_has_room runs
  // `ready` on the shell's runtime once the page has taken enough of what waits, or once the
  // page is replaced or the window is gone. Safe from any thread; nothing is held meanwhile.
  bool page_has_room(const std::string& window_label) const;
  // Claims `bytes` for an item at once when the page has room, nothing otherwise. Unlike asking
  // page_has_room and then emitting, producers that claim see each other's claims: however many
  // are woken together, the page's budget is passed by one item at most.
  PageClaim try_claim_page_room(const std::string& window_label, std::size_t bytes) const;
  void when_page_has_room(const std::string& window_label, std::function<void()> ready) const;

  // Page -> host window events (the page's emit). Handlers run on the main thread.
  ListenerId listen(const std::string& event, EventHandler handler) const;
  void unlisten(ListenerId id) const;

  // Managed state by type. manage answers false when the type was already managed.
  template <class T>
  bool manage(std::shared_ptr<T> value) const {
    return manage_erased(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value)));
  }
  // Null when the type is not managed.
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_erased(std::type_index(typeid(T))));
  }

  // The shell's own multi-threaded runtime: every command, RPC request and local server runs here.
  boost::asio::any_io_executor executor() const;
  void post_to_main(std::function<void()> task) const;

  // Opens a URL with the system's default handler when the page's open pattern allows it.
  // Answers false when it is not allowed or could not be handed over.
  bool open_url(const std::string& url) const;
  // Hands a URL to the system's default handler without the page's open pattern: for the
  // host's own callers, which check the URL themselves first.
  bool open_with_default_handler(const std::string& url) const;
  std::filesystem::path app_data_dir() const;

  // A handle that does not keep the application alive.
  WeakAppHandle weak() const;

 private:
  bool manage_erased(std::type_index type, std::shared_ptr<void> value) const;
  std::shared_ptr<void> state_erased(std::type_index type) const;

  std::shared_ptr<AppCore> core_;
};

// Refers to the application without keeping it alive: for threads that must not be the ones
// to end it. Cheap to copy, safe from any thread.
class WeakAppHandle {
 public:
  // Empty once the application has ended.
  std::optional<AppHandle> lock() const;

 private:
  friend class AppHandle;
  explicit WeakAppHandle(std::weak_ptr<AppCore> core) : core_(std::move(core)) {}
  std::weak_ptr<AppCore> core_;
};

}  // namespace kestrolune::shell
