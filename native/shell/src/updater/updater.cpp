/*
 * Runs the update check off the main thread. The settings are fixed first and the endpoint is
 * queried on the application's executor. The question goes to the main thread, and a yes posts the
 * download, verification and install back to the executor. Outcomes after the check starts reach
 * report as text beginning with failed, refused, installed, declined or no update.
 */
#include "updater.hpp"

#include "../atomic_file.hpp"
#include "https_get.hpp"
#include "kestrolune/shell/test_hooks.hpp"
#include "minisign.hpp"
#include "update_manifest.hpp"

#include <boost/asio/post.hpp>

namespace kestrolune::shell {
namespace {

constexpr const char* target_os = "linux";
#if defined(__x86_64__)
constexpr const char* target_arch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* target_arch = "aarch64";
#elif defined(__i386__)
constexpr const char* target_arch = "i686";
#else
constexpr const char* target_arch = "unknown";
#endif

struct Settings {
  std::string endpoint;
  std::string public_key;
  std::string ca_file;
  std::filesystem::path install_path;
  std::function<void(const std::string&)> report = [](const std::string&) {};
};

using Check = std::shared_ptr<const UpdateCheck>;

// Nothing means no check at all: either the updater is inactive or, in a test build, no overrides
// are registered.
std::optional<Settings> settings_for(const UpdateCheck& check) {
  const auto& config = check.updater;
  if (!config.active) return std::nullopt;
  // Empty ca_file and install_path mean the system's authorities and the running executable.
  Settings s{config.endpoint, config.public_key, {}, {}};
#ifdef KESTROLUNE_TEST_BUILD
  auto overrides = check.app.state<test_hooks::UpdaterOverrides>();
  if (!overrides) return std::nullopt;
  if (!overrides->endpoint.empty()) s.endpoint = overrides->endpoint;
  if (!overrides->public_key.empty()) s.public_key = overrides->public_key;
  s.ca_file = overrides->ca_file;
  s.install_path = overrides->install_path;
  s.report = [overrides](const std::string& outcome) { overrides->report(outcome); };
#endif
  return s;
}

HttpsOptions http_options(const Settings& s, std::chrono::seconds total) {
  HttpsOptions o;
  o.ca_file = s.ca_file;
  o.total_timeout = total;
  return o;
}

void install(const Settings& s, const UpdateOffer& offer) {
  // Allows 600 seconds for the package, against 30 for the manifest in check.
  const auto options = http_options(s, std::chrono::seconds(600));
  try {
    const auto key = MinisignPublicKey::parse(s.public_key);
    const auto package = https_get(offer.url, options);
    if (package.status != 200)
      throw std::runtime_error("the package download answered " + std::to_string(package.status));
    // Nothing is written anywhere before the signature has been checked.
    const auto comment = verify_minisign(key, package.body, offer.signature);
    const auto signed_version = signed_release_version(comment);
    // A validly signed older package carries its own version in the comment and is refused here.
    if (!signed_version || !(*signed_version == offer.version))
      throw SignatureError("the package is signed as \"" + comment + "\", not as version " + offer.version_text);
    // /proc/self/exe links to the running program's file, which becomes the target.
    const auto target = s.install_path.empty() ? std::filesystem::read_symlink("/proc/self/exe") : s.install_path;
    using std::filesystem::perms;
    // Mode 0755, so the new program stays runnable by everyone.
    write_file_atomically(
        target, package.body,
        perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
    s.report("installed " + offer.version_text);
  } catch (const ResponseTooLarge&) {
    // max_bytes >> 20 turns bytes into whole MiB; the default 256 << 20 reads as 256.
    s.report("refused: The update package is larger than " + std::to_string(options.max_bytes >> 20) + " MiB");
  } catch (const SignatureError& e) {
    s.report(std::string("refused: ") + e.what());
  } catch (const std::exception& e) {
    s.report(std::string("failed: ") + e.what());
  }
}

void check(const Check& c, const Settings& s) {
  std::optional<UpdateOffer> offer;
  try {
    const auto current = Version::parse(c->version);
    if (!current) throw std::runtime_error("the running version is not a version");
    const auto url = update_url(s.endpoint, target_os, target_arch, c->version);
    if (url.rfind("https://", 0) != 0) throw std::runtime_error("the update endpoint is not HTTPS");
    const auto res = https_get(url, http_options(s, std::chrono::seconds(30)));
    offer = parse_update_response(res.status, res.body, *current);
  } catch (const std::exception& e) {
    s.report(std::string("failed: ") + e.what());
    return;
  }
  if (!offer) {
    s.report("no update");
    return;
  }
  // The dialog runs on the main thread. c, s and offer are copied into the lambdas so that they
  // outlive this call.
  c->app.post_to_main([c, s, offer = *offer] {
    AskRequest ask;
    ask.title = "A new version of " + c->product_name + " is available!";
    ask.message = c->product_name + " " + offer.version_text + " is now available -- you have " + c->version +
                  ".\n\nWould you like to install it now?";
    if (!offer.notes.empty()) ask.message += "\n\nRelease notes:\n" + offer.notes;
    ask.kind = "info";
    c->ask_user(ask, [c, s, offer](bool yes) {
      if (!yes) return s.report("declined");
      // The download goes back to the executor so the main thread is not held for up to ten
      // minutes.
      boost::asio::post(c->app.executor(), [s, offer] { install(s, offer); });
    });
  });
}

}  // namespace

void start_update_check(UpdateCheck update_check) {
  auto settings = settings_for(update_check);
  if (!settings) return;
  // Shared and const, so every posted step sees the same UpdateCheck without copying it.
  const auto c = std::make_shared<const UpdateCheck>(std::move(update_check));
  boost::asio::post(c->app.executor(), [c, s = std::move(*settings)] { check(c, s); });
}

}  // namespace kestrolune::shell
