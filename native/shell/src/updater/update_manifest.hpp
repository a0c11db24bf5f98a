#pragma once
// What the update endpoint answers. 204 No Content (or 404): no update. 200 with a JSON
// object: {"version": "0.2.0", "notes": "...", "pub_date": "...", "url": "https://...",
// "signature": "<the .minisig file's text>"}; an update is offered only when its version
// is above the running one.
#include "version.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrolune::shell {

struct UpdateOffer {
  Version version;
  std::string version_text;
  std::string notes;
  std::string url;
  std::string signature;
};

// Fills the endpoint's placeholders ("{{target}}", "{{arch}}", "{{current_version}}", also
// stored percent-encoded).
std::string update_url(std::string endpoint, const std::string& target, const std::string& arch,
                       const std::string& current_version);

// Nothing when there is no newer version; throws std::runtime_error on a malformed answer.
std::optional<UpdateOffer> parse_update_response(long status, const std::string& body, const Version& current);

// Release packages are signed with the trusted comment "kestrolune <version>" (minisign -t),
// so that an old package, validly signed, cannot be offered as a newer version. Answers that
// version, or nothing when the comment has another form.
std::optional<Version> signed_release_version(std::string_view trusted_comment);

}  // namespace kestrolune::shell
