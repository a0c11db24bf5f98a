// The generated table must give back every file byte for byte, whatever bytes it holds.
#include "asset_server.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// The asset table under test: one EmbeddedAsset per fixture file, each with a path and a MIME
// type.
std::span<const kestrolune::shell::EmbeddedAsset> fixture_assets();

namespace {

// Binary mode keeps the bytes as they are stored, so the comparison is exact.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbedAssets, EveryFileRoundTripsByteForByte) {
  const std::filesystem::path root = FIXTURE_DIR;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // A file at nested/style.css under the root is looked up as "/nested/style.css", with forward
    // slashes on any platform.
    const auto path = "/" + std::filesystem::relative(entry.path(), root).generic_string();
    const auto* asset = kestrolune::shell::find_asset(fixture_assets(), path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(kestrolune::shell::decompress_asset(*asset), read_file(entry.path())) << path;
  }
  // The counts match only if the table holds no entry without a file on disk.
  EXPECT_EQ(fixture_assets().size(), files);
}

TEST(EmbedAssets, TableIsSortedWithTypes) {
  auto table = fixture_assets();
  // Each path must be strictly greater than the one before it, so the table is sorted and holds no
  // duplicate paths.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].path, table[i].path);
  EXPECT_EQ(kestrolune::shell::find_asset(table, "/index.html")->mime_type, "text/html; charset=utf-8");
  EXPECT_EQ(kestrolune::shell::find_asset(table, "/nested/style.css")->mime_type, "text/css; charset=utf-8");
  // A file with the .bin extension gets the generic binary type.
  EXPECT_EQ(kestrolune::shell::find_asset(table, "/nested/deeper/bytes.bin")->mime_type, "application/octet-stream");
}

}  // namespace
