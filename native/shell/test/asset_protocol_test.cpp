/*
 * Tests the local-file scheme handler. parse_range turns a Range header and a file size into an
 * inclusive byte span: it returns nothing for forms that are served as the whole file and throws
 * std::out_of_range for unsatisfiable ones. serve_local_file answers a request whose path holds an
 * absolute file path, with a 200 or 206 body read lazily through body_reader, 416 for a range past
 * the end, and 404 for anything that is not a regular file. The LocalFile fixture writes a
 * ten-byte file into a per-process temporary folder and removes the folder after each test.
 */
#include "asset_protocol.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kestrolune::shell;

TEST(AssetProtocol, ParsesSingleRanges) {
  struct Case {
    const char* header;
    std::uint64_t first, last;
  };
  // With size 10 the last byte is 9. So "bytes=2-" runs to 9, "5-999" is cut to 9, the suffix "-3"
  // takes 7 to 9, and "-100" is cut to the whole file, 0 to 9.
  const Case cases[] = {
      {"bytes=0-0", 0, 0},   {"bytes=2-5", 2, 5}, {"bytes=2-", 2, 9},
      {"bytes=5-999", 5, 9}, {"bytes=-3", 7, 9},  {"bytes=-100", 0, 9},
  };
  for (const auto& c : cases) {
    auto r = parse_range(c.header, 10);
    ASSERT_TRUE(r) << c.header;
    EXPECT_EQ(r->first, c.first) << c.header;
    EXPECT_EQ(r->last, c.last) << c.header;
  }
  // Forms served as the whole file.
  for (const char* h : {"", "items=0-1", "bytes=0-1,3-4", "bytes=5-2", "bytes=a-b", "bytes=1"})
    EXPECT_FALSE(parse_range(h, 10)) << h;
  // Unsatisfiable: 416.
  for (const char* h : {"bytes=10-", "bytes=10-12", "bytes=-0"})
    EXPECT_THROW(parse_range(h, 10), std::out_of_range) << h;
  // An empty file has no byte to satisfy even an open range.
  EXPECT_THROW(parse_range("bytes=0-", 0), std::out_of_range);
}

class LocalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps concurrent test runs apart.
    dir = std::filesystem::temp_directory_path() / ("asset-protocol-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The space in the name checks that such paths are served; the .mp3 ending is what should give
    // audio/mpeg.
    file = dir / "sound wave.mp3";
    std::ofstream(file, std::ios::binary) << "0123456789";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  SchemeResponse get(const std::string& path, const std::string& range = "") {
    SchemeRequest req{"GET", "/" + path, "", {}};
    // The header is stored under a lowercase key.
    if (!range.empty()) req.headers["range"] = range;
    return serve_local_file(req);
  }
  // The whole body as the web view would read it, in small pieces.
  static std::string body(const SchemeResponse& r) {
    // A response without a reader holds its whole body in memory.
    if (!r.body_reader) return *r.body;
    std::string out;
    // A three-byte buffer forces many reads, so the reader is checked across piece boundaries; the
    // total must match body_length.
    char piece[3];
    while (const auto n = r.body_reader->read(piece, sizeof piece)) out.append(piece, n);
    EXPECT_EQ(out.size(), r.body_length);
    return out;
  }
  static std::string header(const SchemeResponse& r, const std::string& name) {
    for (auto& [k, v] : r.headers)
      if (k == name) return v;
    return "";
  }

  std::filesystem::path dir, file;
};

TEST_F(LocalFile, ServesWholeFilesAndRanges) {
  auto whole = get(file.string());
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(body(whole), "0123456789");
  EXPECT_EQ(whole.content_type, "audio/mpeg");
  EXPECT_EQ(header(whole, "Accept-Ranges"), "bytes");

  auto part = get(file.string(), "bytes=3-6");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(body(part), "3456");
  EXPECT_EQ(header(part, "Content-Range"), "bytes 3-6/10");
  EXPECT_EQ(header(part, "Content-Length"), "4");

  auto tail = get(file.string(), "bytes=-2");
  EXPECT_EQ(body(tail), "89");
  EXPECT_EQ(header(tail, "Content-Range"), "bytes 8-9/10");

  auto beyond = get(file.string(), "bytes=10-");
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(header(beyond, "Content-Range"), "bytes */10");
}

TEST_F(LocalFile, LargeFilesAreReadAsConsumedNotHeld) {
  // 6 GiB of holes and a marker at the end: nothing of it is read before the body is asked for.
  const auto big = dir / "big.webm";
  // 6 GiB. Seeking to size minus 3 and writing three bytes makes a file of exactly that size, made
  // of holes except the marker.
  const std::uint64_t size = 6ull << 30;
  {
    std::ofstream out(big, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 3));
    out << "end";
  }
  for (const std::string range : {"", "bytes=0-"}) {
    auto res = get(big.string(), range);
    EXPECT_EQ(res.status, range.empty() ? 200 : 206);
    ASSERT_TRUE(res.body_reader) << range;
    // The body string stays empty while body_length reports the full size, so nothing has been
    // read yet.
    EXPECT_TRUE(res.body->empty());
    EXPECT_EQ(res.body_length, size);
    char first[4096];
    EXPECT_EQ(res.body_reader->read(first, sizeof first), sizeof first);
    EXPECT_EQ(first[0], '\0');
  }
  auto last = get(big.string(), "bytes=-5");
  EXPECT_EQ(header(last, "Content-Range"),
            "bytes " + std::to_string(size - 5) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
  // The last five bytes are two zero bytes from the hole followed by "end".
  EXPECT_EQ(body(last), std::string("\0\0end", 5));
}

TEST_F(LocalFile, AFileThatShrinksWhileReadFailsTheBody) {
  auto res = get(file.string());
  // The file shrinks after the response was built. The first read returns the 4 bytes that remain,
  // and the next throws because the file ended before body_length.
  std::filesystem::resize_file(file, 4);
  char piece[16];
  EXPECT_EQ(res.body_reader->read(piece, sizeof piece), 4u);
  EXPECT_THROW(res.body_reader->read(piece, sizeof piece), std::runtime_error);
}

TEST_F(LocalFile, MissingFoldersAndRelativePathsAre404) {
  // The cases are a missing file, a folder, a relative path and an empty path.
  for (const auto& p : {(dir / "nope.mp3").string(), dir.string(), std::string("relative.mp3"), std::string("")})
    EXPECT_EQ(get(p).status, 404) << p;
}

TEST_F(LocalFile, FifosAndDevicesAre404AtOnce) {
  // Opening the FIFO, which has no writer, would hold the window's thread for good.
  const auto fifo = dir / "stream.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir / "link.mp3");
  // A link to the FIFO is refused like the FIFO itself, and /dev/zero stands for devices.
  for (const auto& p : {fifo, dir / "link.mp3", std::filesystem::path("/dev/zero")})
    EXPECT_EQ(get(p.string()).status, 404) << p;
}

}  // namespace
