/*
 * A thin front on AppCore: an AppHandle shares ownership of the core and forwards each call to it,
 * while a WeakAppHandle only observes the core and yields a handle while the core still lives. A
 * PageClaim carries a PageCharge behind a pointer; an empty claim stands for no reserved room.
 */
#include "kestrolune/shell/app_handle.hpp"

#include "app_core.hpp"

namespace kestrolune::shell {

// These members are defaulted in this file, which includes app_core.hpp and so sees the complete
// PageCharge that the unique_ptr destroys.
PageClaim::PageClaim() = default;
PageClaim::PageClaim(std::unique_ptr<PageCharge> charge) : charge_(std::move(charge)) {}
PageClaim::PageClaim(PageClaim&& other) noexcept = default;
PageClaim& PageClaim::operator=(PageClaim&& other) noexcept = default;
PageClaim::~PageClaim() = default;

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

WeakAppHandle AppHandle::weak() const { return WeakAppHandle(core_); }

// Returns nothing once every owner of the core has let it go.
std::optional<AppHandle> WeakAppHandle::lock() const {
  auto core = core_.lock();
  if (!core) return std::nullopt;
  return AppHandle(std::move(core));
}

void AppHandle::emit_all(const std::string& event, const boost::json::value& payload) const {
  core_->emit_all(event, payload);
}
void AppHandle::emit_to(const std::string& window_label, const std::string& event,
                        const boost::json::value& payload) const {
  core_->emit_to(window_label, event, payload);
}
void AppHandle::emit_to(const std::string& window_label, const std::string& event, const boost::json::value& payload,
                        PageClaim claim) const {
  // An empty claim, one that failed or was moved from, becomes a default PageCharge, so no
  // reserved room is used.
  core_->emit_to(window_label, event, payload, claim.charge_ ? std::move(*claim.charge_) : PageCharge());
}
bool AppHandle::page_has_room(const std::string& window_label) const { return core_->page_has_room(window_label); }
PageClaim AppHandle::try_claim_page_room(const std::string& window_label, std::size_t bytes) const {
  auto charge = core_->try_claim_page_room(window_label, bytes);
  // When the bytes do not fit, the caller gets an empty claim rather than an error.
  if (!charge) return {};
  return PageClaim(std::make_unique<PageCharge>(std::move(*charge)));
}
void AppHandle::when_page_has_room(const std::string& window_label, std::function<void()> ready) const {
  core_->when_page_has_room(window_label, std::move(ready));
}
ListenerId AppHandle::listen(const std::string& event, EventHandler handler) const {
  return core_->listen(event, std::move(handler));
}
void AppHandle::unlisten(ListenerId id) const { core_->unlisten(id); }
bool AppHandle::manage_erased(std::type_index type, std::shared_ptr<void> value) const {
  return core_->manage(type, std::move(value));
}
std::shared_ptr<void> AppHandle::state_erased(std::type_index type) const { return core_->state(type); }
boost::asio::any_io_executor AppHandle::executor() const { return core_->executor(); }
void AppHandle::post_to_main(std::function<void()> task) const { core_->post_to_main(std::move(task)); }
bool AppHandle::open_url(const std::string& url) const { return core_->open_url(url); }
// Unlike open_url above, this goes straight to the backend without the url_may_open check.
bool AppHandle::open_with_default_handler(const std::string& url) const { return core_->backend().open_default(url); }
std::filesystem::path AppHandle::app_data_dir() const { return core_->app_data_dir(); }

}  // namespace kestrolune::shell
