#include "atomic_file.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace kestrolune::shell;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("atomic-file-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
  }
  std::filesystem::path dir;
};

TEST_F(AtomicFile, ReplacesContentsAndLeavesNoTemporary) {
  const auto target = dir / "project.json";
  write_file_atomically(target, "first, longer contents");
  write_file_atomically(target, "second");
  EXPECT_EQ(read_file(target), "second");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, AWriteInterruptedBeforeRenameLeavesTheOldFile) {
  const auto target = dir / "project.json";
  write_file_atomically(target, "old project");
  EXPECT_THROW(write_file_atomically(target, "new project",
                                     [] { throw std::runtime_error("the process dies here"); }),
               std::runtime_error);
  EXPECT_EQ(read_file(target), "old project");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, FailsIntoAMissingFolderWithoutLeftovers) {
  EXPECT_THROW(write_file_atomically(dir / "missing" / "p.json", "x"), std::system_error);
  EXPECT_THROW(read_file(dir / "missing.json"), std::system_error);
  EXPECT_EQ(entries(), 0u);
}

TEST(Utf8, AcceptsStrictUtf8Only) {
  EXPECT_TRUE(is_valid_utf8("plain é € 𝄞"));
  for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\x80"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
}

}  // namespace
