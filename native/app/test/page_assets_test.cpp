// The table compiled into the application holds exactly the page's dist/ folder.
#include "asset_server.hpp"
#include "shell_context.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Walks every regular file under the dist folder and looks it up by its slash-prefixed generic
// relative path, so dist/js/a.js becomes /js/a.js. The decompressed entry must equal the file's
// bytes.
TEST(PageAssets, EveryEntryUnpacksToItsDistFile) {
  const std::filesystem::path dist = KESTROLUNE_DIST_DIR;
  const auto config = kestrolune::app::shell_context();
  // Keeps an empty table and an empty folder from passing as equal counts.
  ASSERT_FALSE(config.assets.empty());
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const auto path = "/" + std::filesystem::relative(entry.path(), dist).generic_string();
    const auto* asset = kestrolune::shell::find_asset(config.assets, path);
    ASSERT_NE(asset, nullptr) << path;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kestrolune::shell::decompress_asset(*asset), expected) << path;
  }
  // Each file matched an entry under its own distinct path, so equal counts leave no extra entries
  // in the table.
  EXPECT_EQ(config.assets.size(), files);
  EXPECT_NE(kestrolune::shell::find_asset(config.assets, "/index.html"), nullptr);
}

}  // namespace
