/*
 * Builds the update endpoint's address and reads its answer into an offer. An offer exists only
 * for a 200 answer with a newer version.
 */
#include "update_manifest.hpp"

#include <boost/json.hpp>

#include <stdexcept>

namespace kestrolune::shell {

std::string update_url(std::string endpoint, const std::string& target, const std::string& arch,
                       const std::string& current_version) {
  // Each placeholder is listed both raw and percent-encoded, since an endpoint may store it in
  // either form.
  const std::pair<std::string, std::string> fills[] = {
      {"%7B%7Btarget%7D%7D", target},
      {"{{target}}", target},
      {"%7B%7Barch%7D%7D", arch},
      {"{{arch}}", arch},
      {"%7B%7Bcurrent_version%7D%7D", current_version},
      {"{{current_version}}", current_version},
  };
  for (const auto& [marker, value] : fills)
    for (auto pos = endpoint.find(marker); pos != std::string::npos; pos = endpoint.find(marker, pos + value.size()))
      endpoint.replace(pos, marker.size(), value);
  return endpoint;
}

std::optional<UpdateOffer> parse_update_response(long status, const std::string& body, const Version& current) {
  if (status == 204 || status == 404) return std::nullopt;
  if (status != 200) throw std::runtime_error("the update server answered " + std::to_string(status));
  boost::json::object o;
  try {
    o = boost::json::parse(body).as_object();
  } catch (const std::exception&) {
    throw std::runtime_error("the update server's answer is not a JSON object");
  }
  // Reads a string member; a missing or non-string member is an error when required and empty text
  // otherwise.
  auto text = [&](const char* key, bool required) -> std::string {
    auto* v = o.if_contains(key);
    if (v && v->is_string()) return std::string(v->as_string());
    if (required) throw std::runtime_error(std::string("the update answer has no ") + key);
    return {};
  };
  UpdateOffer offer;
  offer.version_text = text("version", true);
  auto version = Version::parse(offer.version_text);
  if (!version) throw std::runtime_error("the update answer's version is not a version: " + offer.version_text);
  // Returns before the other members are read, so an answer for the same or an older version
  // counts as no update even without url or signature; e.g. running 1.2.0 and offered 1.2.0-rc.1
  // gives nothing.
  if (!(*version > current)) return std::nullopt;
  offer.version = *version;
  offer.notes = text("notes", false);
  offer.url = text("url", true);
  offer.signature = text("signature", true);
  if (offer.url.rfind("https://", 0) != 0) throw std::runtime_error("the update package is not offered over HTTPS");
  return offer;
}

std::optional<Version> signed_release_version(std::string_view trusted_comment) {
  constexpr std::string_view prefix = "kestrolune ";
  if (!trusted_comment.starts_with(prefix)) return std::nullopt;
  return Version::parse(trusted_comment.substr(prefix.size()));
}

}  // namespace kestrolune::shell
