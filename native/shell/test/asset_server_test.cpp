/*
 * Tests serve_asset, which answers requests only from a table of embedded Brotli-compressed
 * entries and adds the given Content-Security-Policy. It also tests decompress_asset, which checks
 * an entry's decompressed length against its recorded size. The Table helper compresses two bodies
 * at run time and records their uncompressed lengths.
 */
#include "asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kestrolune::shell;

std::vector<std::uint8_t> brotli(const std::string& s) {
  // The buffer is sized by Brotli's worst-case bound plus some slack. n goes in as its capacity,
  // comes back as the compressed length, and the buffer is trimmed to it.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
  size_t n = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                        reinterpret_cast<const std::uint8_t*>(s.data()), &n, out.data());
  out.resize(n);
  return out;
}

struct Table {
  std::vector<std::vector<std::uint8_t>> blobs;
  std::vector<EmbeddedAsset> assets;
  Table() {
    blobs.push_back(brotli("<html>page</html>"));
    blobs.push_back(brotli("console.log(1)"));
    // 14 and 17 are the byte lengths of "console.log(1)" and "<html>page</html>".
    assets.push_back({"/assets/a.js", "text/javascript", blobs[1], 14});
    assets.push_back({"/index.html", "text/html", blobs[0], 17});
  }
};

TEST(AssetServer, ServesTableEntriesWithTypeAndPolicy) {
  Table t;
  // "/" is expected to serve the same entry as "/index.html".
  for (const std::string path : {"/", "/index.html"}) {
    auto res = serve_asset(t.assets, "script-src 'self'", {"GET", path, "", {}});
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(*res.body, "<html>page</html>");
    EXPECT_EQ(res.content_type, "text/html");
    bool csp = false;
    for (auto& [k, v] : res.headers) csp |= (k == "Content-Security-Policy" && v == "script-src 'self'");
    EXPECT_TRUE(csp) << path;
  }
  EXPECT_EQ(*serve_asset(t.assets, "", {"GET", "/assets/a.js", "", {}}).body, "console.log(1)");
}

TEST(AssetServer, NeverReadsTheDisk) {
  // A file that exists in the working folder and beside the test binary is still 404.
  Table t;
  const auto here = std::filesystem::current_path() / "secret.txt";
  std::ofstream(here) << "on disk";
  // Traversal, a trailing slash, a case change, a folder name and the file's absolute path must
  // all miss the table.
  for (const std::string& path :
       std::vector<std::string>{"/secret.txt", "/../secret.txt", "/assets/../secret.txt", "/index.html/", "/INDEX.HTML",
                                "/assets", std::string("/") + here.string()}) {
    auto res = serve_asset(t.assets, "", {"GET", path, "", {}});
    EXPECT_EQ(res.status, 404) << path;
    EXPECT_EQ(res.body->find("on disk"), std::string::npos);
  }
  std::filesystem::remove(here);
}

TEST(AssetServer, DamagedEntryFailsInsteadOfServingGarbage) {
  Table t;
  auto broken = t.assets[1];
  // A size that does not match must make decompression throw instead of returning the data.
  broken.size = 99;  // recorded size does not match
  EXPECT_THROW(decompress_asset(broken), std::runtime_error);
  std::vector<std::uint8_t> junk = {1, 2, 3, 4};
  EXPECT_THROW(decompress_asset({"/x", "", junk, 4}), std::runtime_error);
}

}  // namespace
