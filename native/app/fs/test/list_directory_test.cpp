/*
 * Tests list_directory against a fresh temporary folder for each test, which SetUp makes with
 * mkdtemp and TearDown removes. The tests check kinds, order, the JSON shape, relative paths,
 * failing paths and non-UTF-8 names. The expected order is read independently through readdir.
 */
#include "kestrolune/fs/list_directory.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace kestrolune::fs {
namespace {

namespace stdfs = std::filesystem;

class ListDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (stdfs::temp_directory_path() / "kestrolune-fs-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The locked folder gets its permissions back first, or remove_all could not enter it; errors
    // are ignored so that cleanup never fails a test.
    stdfs::permissions(root / "locked", stdfs::perms::owner_all, ec);
    stdfs::remove_all(root, ec);
  }
  void touch(const stdfs::path& p) { std::ofstream(root / p) << "x"; }

  // The order the system enumerates the folder in, read independently.
  std::vector<std::string> enumeration_order(const stdfs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      // Skips . and .. as list_directory does, so the two name lists compare one to one.
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }

  stdfs::path root;
};

TEST_F(ListDirectoryTest, AnEmptyFolderHasNoEntries) { EXPECT_TRUE(list_directory(root).empty()); }

TEST_F(ListDirectoryTest, KindsFollowTheEntryNotItsTarget) {
  stdfs::create_directory(root / "sub");
  touch("file.txt");
  touch(".hidden");
  // Symbolic links, including one to a folder and one to nothing, must all come out as File.
  stdfs::create_directory_symlink(root / "sub", root / "link-to-sub");
  stdfs::create_symlink(root / "file.txt", root / "link-to-file");
  stdfs::create_symlink(root / "missing", root / "dangling");
  const std::map<std::string, Entry::Kind> expected = {
      {"sub", Entry::Kind::Dir},          {"file.txt", Entry::Kind::File},     {".hidden", Entry::Kind::File},
      {"link-to-sub", Entry::Kind::File}, {"link-to-file", Entry::Kind::File}, {"dangling", Entry::Kind::File},
  };

  const auto entries = list_directory(root);
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    names.push_back(entry.name);
    ASSERT_TRUE(expected.contains(entry.name)) << entry.name;
    EXPECT_EQ(entry.kind, expected.at(entry.name)) << entry.name;
  }
  // Compared with readdir's own order, so any sorting or reordering fails.
  EXPECT_EQ(names, enumeration_order(root)) << "entries keep the enumeration's order";
  EXPECT_EQ(names.size(), expected.size());
}

TEST_F(ListDirectoryTest, EntriesAreWrittenExternallyTagged) {
  const std::vector<Entry> entries = {{Entry::Kind::Dir, "a"}, {Entry::Kind::File, "b"}};
  EXPECT_EQ(boost::json::serialize(boost::json::value_from(entries)), R"([{"Dir":"a"},{"File":"b"}])");
}

TEST_F(ListDirectoryTest, ARelativePathStartsAtTheWorkingDirectory) {
  stdfs::create_directory(root / "inner");
  touch("inner/x");
  const auto previous = stdfs::current_path();
  stdfs::current_path(root);
  std::vector<Entry> entries;
  // EXPECT_NO_THROW keeps a throw from skipping the restore of the working directory below.
  EXPECT_NO_THROW(entries = list_directory("inner"));
  stdfs::current_path(previous);
  const std::vector<Entry> expected = {{Entry::Kind::File, "x"}};
  EXPECT_EQ(entries, expected);
}

TEST_F(ListDirectoryTest, FailuresListNothing) {
  touch("plain");
  stdfs::create_directory(root / "locked");
  touch("locked/inside");
  stdfs::permissions(root / "locked", stdfs::perms::none);

  // A NUL ends the path for the system: this one would list the folder it starts with.
  const stdfs::path cut_short(root.native() + std::string("\0/../..", 7));
  // A missing path, a plain file, the empty path and the NUL-cut path must each throw rather than
  // list anything.
  std::vector<stdfs::path> failing = {root / "missing", root / "plain", "", cut_short};
  // Root ignores permissions; the locked folder only fails for other users.
  if (geteuid() != 0) failing.push_back(root / "locked");
  for (const auto& path : failing) EXPECT_THROW(list_directory(path), ListError) << path;
}

TEST_F(ListDirectoryTest, ANameThatIsNotUtf8FailsTheWholeListing) {
  touch("good");
  // The byte 0xFF never occurs in UTF-8, so this one name fails the whole listing.
  touch("bad-\xff");
  EXPECT_THROW(list_directory(root), ListError);
}

}  // namespace
}  // namespace kestrolune::fs
