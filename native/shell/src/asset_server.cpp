/*
 * Serves the application's embedded, Brotli-compressed assets: serve_asset maps an empty path or
 * "/" to "/index.html", finds the entry by binary search in the path-sorted table, unpacks it
 * whole into the response body and adds the nosniff, no-cache and optional content security policy
 * headers. A path missing from the table answers 404.
 */
#include "asset_server.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace kestrolune::shell {

// lower_bound finds entries only while the table is sorted by path in ascending order.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  // The generator writes the table sorted by path.
  auto it = std::lower_bound(assets.begin(), assets.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  if (it == assets.end() || it->path != path) return nullptr;
  return &*it;
}

std::string decompress_asset(const EmbeddedAsset& asset) {
  // The buffer has the recorded unpacked size; the decoder writes at most that many bytes and
  // reports how many it wrote, so data that unpacks to any other size throws.
  std::string out(asset.size, '\0');
  size_t out_size = out.size();
  const auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &out_size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size)
    throw std::runtime_error("asset " + std::string(asset.path) + " does not unpack");
  return out;
}

namespace {

SchemeResponse not_found() {
  SchemeResponse res;
  res.status = 404;
  res.reason = "Not Found";
  res.content_type = "text/plain; charset=utf-8";
  res.body = std::make_shared<const std::string>("not found");
  return res;
}

}  // namespace

SchemeResponse serve_asset(std::span<const EmbeddedAsset> assets, const std::string& content_security_policy,
                           const SchemeRequest& request) {
  std::string path = request.path.empty() ? "/" : request.path;
  if (path == "/") path = "/index.html";
  const EmbeddedAsset* asset = find_asset(assets, path);
  if (!asset) return not_found();

  SchemeResponse res;
  res.content_type = std::string(asset->mime_type);
  // Each request unpacks the asset again; nothing is cached here.
  res.body = std::make_shared<const std::string>(decompress_asset(*asset));
  res.headers.emplace_back("X-Content-Type-Options", "nosniff");
  res.headers.emplace_back("Cache-Control", "no-cache");
  if (!content_security_policy.empty()) res.headers.emplace_back("Content-Security-Policy", content_security_policy);
  return res;
}

}  // namespace kestrolune::shell
