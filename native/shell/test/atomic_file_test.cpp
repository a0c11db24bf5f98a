/*
 * Tests write_file_atomically and read_file. A write replaces a file's contents whole or not at
 * all, keeps its permission bits, follows chains of symbolic links to the final target, and
 * removes temporary names left by writers that died. The optional third argument is a hook run
 * before the rename; the tests use it to make a write fail or to freeze a writer at that point.
 * Each test works in a fresh folder named after the process and counted by entries().
 */
#include "atomic_file.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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
    // Counts every entry, hidden temporary names included, so leftovers show up.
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
  // The hook throws before the rename, so the target must keep its old contents and no temporary
  // file may remain.
  EXPECT_THROW(write_file_atomically(target, "new project", [] { throw std::runtime_error("the process dies here"); }),
               std::runtime_error);
  EXPECT_EQ(read_file(target), "old project");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, FailsIntoAMissingFolderWithoutLeftovers) {
  // Both a write into a missing folder and a read of a missing file report std::system_error.
  EXPECT_THROW(write_file_atomically(dir / "missing" / "p.json", "x"), std::system_error);
  EXPECT_THROW(read_file(dir / "missing.json"), std::system_error);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(AtomicFile, KeepsTheModeAndWritesThroughLinks) {
  const auto target = dir / "private.json";
  write_file_atomically(target, "old");
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  write_file_atomically(target, "new");
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A chain of links, one relative and one absolute: the last target is replaced.
  std::filesystem::create_directories(dir / "real");
  // The relative link target resolves against the link's own folder. real/p.json does not exist
  // yet, so the write creates it.
  std::filesystem::create_symlink("real/p.json", dir / "middle.json");
  std::filesystem::create_symlink(dir / "middle.json", dir / "project.json");
  write_file_atomically(dir / "project.json", "through links");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "project.json"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "middle.json"));
  EXPECT_EQ(read_file(dir / "real" / "p.json"), "through links");
  // Only p.json is in real, so no temporary was left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1);
}

TEST_F(AtomicFile, TheNextSaveRemovesWhatAKilledWriterLeft) {
  const auto target = dir / "project.json";
  write_file_atomically(target, "old");
  // The contents are written to an unnamed file; a name exists only from just before the
  // rename, so a writer killed there leaves a name carrying its process id.
  const pid_t writer = ::fork();
  if (writer == 0) {
    // The child writes 1 MiB and then blocks in the hook, just before the rename, until it is
    // killed.
    write_file_atomically(target, std::string(1 << 20, 'x'), [] { ::pause(); });
    ::_exit(0);
  }
  // Leftover names start with a dot, the target's name, ".tmp-", the writer's process id and a
  // dash.
  const auto leftover = ".project.json.tmp-" + std::to_string(writer) + "-";
  const auto named = [&] {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with(leftover)) return true;
    return false;
  };
  // Waits up to about five seconds (500 rounds of 10 ms) for the child's name to appear.
  for (int i = 0; i < 500 && !named(); ++i) ::usleep(10000);
  ASSERT_TRUE(named());
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_EQ(read_file(target), "old");

  // The name of a writer that is still running stays.
  const auto live = dir / (".project.json.tmp-" + std::to_string(::getpid()) + "-7");
  write_file_atomically(live, "in progress");
  write_file_atomically(target, "new");
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(named());
  EXPECT_TRUE(std::filesystem::exists(live));
  // The target and the live writer's file are all that remain.
  EXPECT_EQ(entries(), 2u);
}

}  // namespace
