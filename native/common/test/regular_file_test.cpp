#include "kestrolune/common/regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace kestrolune::common {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("regular-file-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (listener >= 0) ::close(listener);
    fs::remove_all(dir);
  }

  // A listening Unix socket at `path`.
  void bind_socket(const fs::path& path) {
    listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
  }

  fs::path dir;
  int listener = -1;
};

TEST_F(RegularFileTest, OpensRegularFilesAndRefusesEveryOtherKindAtOnce) {
  std::ofstream(dir / "sound.wav", std::ios::binary) << "RIFF....";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: a blocking open would wait for good
  fs::create_directory(dir / "folder");
  bind_socket(dir / "socket");
  fs::create_symlink(dir / "fifo", dir / "link to fifo");
  fs::create_symlink(dir / "sound.wav", dir / "link to sound");

  const struct {
    fs::path path;
    FileRefusal refusal;
  } cases[] = {
      {dir / "sound.wav", FileRefusal::none},
      {dir / "link to sound", FileRefusal::none},
      {dir / "fifo", FileRefusal::not_regular},
      {dir / "link to fifo", FileRefusal::not_regular},
      {"/dev/zero", FileRefusal::not_regular},
      {dir / "folder", FileRefusal::not_regular},
      {dir / "socket", FileRefusal::not_regular},
      {dir / "nothing here", FileRefusal::missing},
      {dir / "sound.wav" / "below a file", FileRefusal::missing},
  };
  for (const auto& c : cases) {
    const auto file = RegularFile::open(c.path);
    EXPECT_EQ(file.refusal(), c.refusal) << c.path;
    EXPECT_EQ(static_cast<bool>(file), c.refusal == FileRefusal::none) << c.path;
    if (!file) continue;
    EXPECT_EQ(file.size(), 8u) << c.path;
    char bytes[8];
    EXPECT_EQ(::pread(file.fd(), bytes, sizeof bytes, 0), 8) << c.path;
    EXPECT_EQ(std::string(bytes, 4), "RIFF") << c.path;
  }
}

TEST_F(RegularFileTest, ClosesWhatItOpenedUnlessReleased) {
  std::ofstream(dir / "a", std::ios::binary) << "a";
  int fd = -1;
  {
    auto file = RegularFile::open(dir / "a");
    ASSERT_TRUE(file);
    fd = file.fd();
    auto moved = std::move(file);
    EXPECT_FALSE(file);  // NOLINT(bugprone-use-after-move): the moved-from object owns nothing
    EXPECT_EQ(moved.fd(), fd);
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed once, by the object that held it last

  auto file = RegularFile::open(dir / "a");
  fd = file.release();
  EXPECT_FALSE(file);
  EXPECT_GE(::fcntl(fd, F_GETFD), 0);
  ::close(fd);
}

}  // namespace
}  // namespace kestrolune::common
