#include "kestrolune/common/media_type.hpp"

#include <gtest/gtest.h>

namespace kestrolune::common {
namespace {

TEST(MediaType, ChosenByExtensionWhateverItsCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/_build/assets/index-DQ5.js", "text/javascript; charset=utf-8"},
      {"/app.CSS", "text/css; charset=utf-8"},
      {"/home/me/Sounds/Alert.MP3", "audio/mpeg"},
      {"/clip.webm", "video/webm"},
      {"/notes.txt", "text/plain; charset=utf-8"},
      {"/font.woff2", "font/woff2"},
      {"/data.bin", "application/octet-stream"},
      {"/README", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/.html", "application/octet-stream"},  // a hidden file, not an extension
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(media_type_of(path), type) << path;
}

}  // namespace
}  // namespace kestrolune::common
