#pragma once
// Serves the page from the compiled-in asset table. Only table entries are ever served:
// a path that is not in the table is answered 404 and never looked up on disk.
#include "backend.hpp"
#include "kestrolune/shell/config.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrolune::shell {

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// Throws when the compressed bytes are damaged or do not unpack to the recorded size.
std::string decompress_asset(const EmbeddedAsset& asset);

SchemeResponse serve_asset(std::span<const EmbeddedAsset> assets, const std::string& content_security_policy,
                           const SchemeRequest& request);

}  // namespace kestrolune::shell
