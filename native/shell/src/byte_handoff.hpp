#pragma once
// Large byte results reach the page through the app's own scheme instead of as Base64 inside
// an evaluated script (which costs several times the page's own download of the same bytes).
// Each offer is kept under an unguessable one-shot path bound to the window whose call it
// answers; it is freed when that window's page reads it, when the window loads a new page
// (the page that would have read it is gone) or when the window closes.
#include "backend.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrolune::shell {

class ByteHandoff {
 public:
  // Every offered path begins with this; asset paths never do.
  static constexpr std::string_view path_prefix = "/__kalio__/bytes/";

  // Keeps the bytes for one read by the window's page; answers the path to read them from.
  std::string offer(const std::string& window_label, std::shared_ptr<const std::string> bytes);
  // The bytes offered under this path to this window, once; null for anything else.
  std::shared_ptr<const std::string> take(const std::string& window_label, std::string_view path);
  void drop_window(const std::string& window_label);
  std::size_t size() const;

 private:
  struct Entry {
    std::string window_label;
    std::shared_ptr<const std::string> bytes;
  };
  std::string new_token();

  mutable std::mutex mutex_;
  std::random_device random_;                       // the system's secure source, not a seeded generator
  std::unordered_map<std::string, Entry> entries_;  // by token
};

// The app scheme's answer to a read of an offered path: the bytes once, 404 otherwise.
SchemeResponse serve_handoff(ByteHandoff& handoff, const SchemeRequest& request);

}  // namespace kestrolune::shell
