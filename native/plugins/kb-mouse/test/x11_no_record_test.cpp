// A display without the RECORD extension: the listener gives up at once and silently,
// and the commands still work.
#include <gtest/gtest.h>  // before X11 headers, whose macros clash with it

#include "kestrolune/kb_mouse/commands.hpp"
#include "kestrolune/kb_mouse/input_backend.hpp"
#include "run_within.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace kestrolune::kb_mouse;
using namespace kb_mouse_test;
using namespace std::chrono_literals;

namespace {

// An Xvfb of our own, on a display number it picks itself.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(const char* disabled_extension) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-extension", disabled_extension, "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number may arrive in pieces, and the server dies if the pipe closes before it
    // has written all of it: read up to the newline and keep the pipe open until the end.
    read_end_ = fds[0];
    std::string number;
    char c = 0;
    while (read(read_end_, &c, 1) == 1 && c != '\n') number += c;
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (read_end_ >= 0) close(read_end_);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  int read_end_ = -1;
  std::string display_;
};

class NullSink final : public KeyEventSink {
 public:
  void key_down(const Key&) override {}
  void key_up(const Key&) override {}
};

}  // namespace

TEST(X11WithoutRecord, ListenerEndsAtOnceAndCommandsStillWork) {
  PrivateXvfb server("RECORD");
  ASSERT_FALSE(server.display().empty()) << "could not start Xvfb";
  const char* previous = std::getenv("DISPLAY");
  const std::string restore = previous ? previous : "";
  setenv("DISPLAY", server.display().c_str(), 1);

  auto listener = make_platform_listener();
  NullSink sink;
  EXPECT_TRUE(run_returns_within(*listener, sink, 2s));  // gives up instead of blocking

  auto injector = make_platform_injector();
  set_mouse_position(*injector, 100, 200, true);
  set_mouse_position(*injector, 10, -5, false);
  EXPECT_EQ(injector->cursor_position(), (CursorPosition{110, 195}));

  // Without RECORD this server has no XTEST either (one switch turns both off): key
  // injection is skipped, and the command still completes.
  boost::asio::io_context io;
  auto done = boost::asio::co_spawn(io, simulate_keys(injector, {KeyName::KeyA}, 0), boost::asio::use_future);
  io.run();
  EXPECT_NO_THROW(done.get());

  if (previous) setenv("DISPLAY", restore.c_str(), 1);
  else unsetenv("DISPLAY");
}

TEST(X11WithoutDisplay, ListenerEndsInjectorSkipsAndCursorPlacementFails) {
  const char* previous = std::getenv("DISPLAY");
  const std::string restore = previous ? previous : "";
  unsetenv("DISPLAY");
  auto listener = make_platform_listener();
  NullSink sink;
  EXPECT_TRUE(run_returns_within(*listener, sink, 2s));
  auto injector = make_platform_injector();
  injector->press_key(KeyName::KeyA);  // nothing to inject into, no error
  EXPECT_FALSE(injector->cursor_position());
  EXPECT_THROW(set_mouse_position(*injector, 1, 1, true), std::runtime_error);
  if (previous) setenv("DISPLAY", restore.c_str(), 1);
}
