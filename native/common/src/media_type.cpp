#include "kestrolune/common/media_type.hpp"

#include "kestrolune/common/ascii.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace kestrolune::common {
namespace {

// Sorted by extension. The page's own files (markup, scripts, styles, fonts) and the
// media that the page plays or shows from local files.
constexpr std::pair<std::string_view, std::string_view> types[] = {
    {".aac", "audio/aac"},
    {".css", "text/css; charset=utf-8"},
    {".flac", "audio/flac"},
    {".gif", "image/gif"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/x-icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".m4a", "audio/mp4"},
    {".map", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".oga", "audio/ogg"},
    {".ogg", "audio/ogg"},
    {".opus", "audio/ogg"},
    {".otf", "font/otf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".wav", "audio/wav"},
    {".webm", "video/webm"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
};

static_assert(std::is_sorted(std::begin(types), std::end(types)));

}  // namespace

std::string_view media_type_of(const std::filesystem::path& file) {
  const std::string extension = ascii_lower(file.extension().string());
  const auto it = std::lower_bound(std::begin(types), std::end(types), extension,
                                   [](const auto& entry, const std::string& key) { return entry.first < key; });
  if (it == std::end(types) || it->first != extension) return "application/octet-stream";
  return it->second;
}

}  // namespace kestrolune::common
