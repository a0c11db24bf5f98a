// The X11 key listener fed with keys injected by the test's own XTest connection.
#include <gtest/gtest.h>  // before X11 headers, whose macros clash with it

#include "kestrolune/kb_mouse/input_backend.hpp"
#include "run_within.hpp"
#include "x11_recorder.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace kestrolune::kb_mouse;
using namespace kb_mouse_test;
using namespace std::chrono_literals;

namespace {

struct Seen {
  bool down;
  Key key;
  bool operator==(const Seen&) const = default;
};

class RecordingSink final : public KeyEventSink {
 public:
  void key_down(const Key& key) override { add({true, key}); }
  void key_up(const Key& key) override { add({false, key}); }

  bool wait_for(const Seen& wanted, std::chrono::milliseconds timeout = 3s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return std::find(seen_.begin(), seen_.end(), wanted) != seen_.end(); });
  }
  std::vector<Seen> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
  }

 private:
  void add(Seen s) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(s);
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

class X11Listener : public ::testing::Test {
 protected:
  void SetUp() override {
    thread = std::thread([this] { listener->run(sink); });
    // The listener has no start signal: tap a key until it is heard.
    bool heard = false;
    for (int i = 0; i < 100 && !heard; ++i) {
      client.key(XK_Pause, true);
      client.key(XK_Pause, false);
      heard = sink.wait_for({false, KeyName::Pause}, 30ms);
    }
    ASSERT_TRUE(heard);
    std::this_thread::sleep_for(30ms);
    sink.take();
  }
  void TearDown() override {
    listener->stop();
    thread.join();
  }

  // Presses and releases, returning what the listener reported for it.
  std::vector<Seen> tap(unsigned keycode, const Key& expected) {
    XTestFakeKeyEvent(client.display(), keycode, True, CurrentTime);
    XTestFakeKeyEvent(client.display(), keycode, False, CurrentTime);
    XFlush(client.display());
    EXPECT_TRUE(sink.wait_for({false, expected}));
    return sink.take();
  }

  XClient client;
  RecordingSink sink;
  std::shared_ptr<KeyListener> listener = make_platform_listener();
  std::thread thread;
};

}  // namespace

TEST_F(X11Listener, ReportsPressAndReleaseWithTheKeyName) {
  struct Case {
    unsigned long keysym;
    Key key;
  };
  for (const auto& [keysym, key] :
       {Case{XK_a, KeyName::KeyA}, Case{XK_Return, KeyName::Return}, Case{XK_KP_Enter, KeyName::Return},
        Case{XK_Control_L, KeyName::ControlLeft}, Case{XK_Super_R, UnknownKey{92}},
        Case{XK_less, KeyName::IntlBackslash}, Case{XK_KP_End, KeyName::End}, Case{XK_F5, KeyName::F5}}) {
    const unsigned keycode = client.keycode(keysym);
    ASSERT_NE(keycode, 0u) << XKeysymToString(keysym);
    EXPECT_EQ(tap(keycode, key), (std::vector<Seen>{{true, key}, {false, key}})) << XKeysymToString(keysym);
  }
}

TEST_F(X11Listener, KeysReportTheirUnshiftedNameAndKeypadFollowsNumLock) {
  client.key(XK_Shift_L, true);
  EXPECT_EQ(tap(client.keycode(XK_a), KeyName::KeyA).back(), (Seen{false, KeyName::KeyA}));
  EXPECT_EQ(tap(client.keycode(XK_1), KeyName::Num1).back(), (Seen{false, KeyName::Num1}));
  client.key(XK_Shift_L, false);

  const unsigned num_lock = client.keycode(XK_Num_Lock);
  XTestFakeKeyEvent(client.display(), num_lock, True, CurrentTime);
  XTestFakeKeyEvent(client.display(), num_lock, False, CurrentTime);
  XFlush(client.display());
  std::vector<Seen> on = tap(client.keycode(XK_KP_End), KeyName::Kp1);
  XTestFakeKeyEvent(client.display(), num_lock, True, CurrentTime);
  XTestFakeKeyEvent(client.display(), num_lock, False, CurrentTime);
  XFlush(client.display());
  EXPECT_EQ(on.back(), (Seen{false, KeyName::Kp1}));
  EXPECT_EQ(tap(client.keycode(XK_KP_End), KeyName::End).back(), (Seen{false, KeyName::End}));
}

TEST_F(X11Listener, KeycodesWithoutAKeysymReportAnUnknownAboveTheSimulatedRange) {
  int min = 0, max = 0;
  XDisplayKeycodes(client.display(), &min, &max);
  unsigned empty = 0;
  for (int kc = min; kc <= max && !empty; ++kc) {
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(client.display(), static_cast<KeyCode>(kc), 1, &per);
    if (syms && syms[0] == NoSymbol) empty = static_cast<unsigned>(kc);
    XFree(syms);
  }
  if (!empty) GTEST_SKIP() << "every keycode has a keysym in this keymap";
  Key expected = UnknownKey{0x10000 + empty};
  EXPECT_EQ(tap(empty, expected), (std::vector<Seen>{{true, expected}, {false, expected}}));
}

TEST_F(X11Listener, AutoRepeatReportsOneKeyDownPerRepeatAndOneKeyUp) {
  Display* d = client.display();
  unsigned old_delay = 0, old_interval = 0;
  XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &old_delay, &old_interval);
  XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 100, 20);
  XSync(d, False);
  client.key(XK_a, true);
  std::this_thread::sleep_for(300ms);
  client.key(XK_a, false);
  XkbSetAutoRepeatRate(d, XkbUseCoreKbd, old_delay, old_interval);
  XSync(d, False);

  ASSERT_TRUE(sink.wait_for({false, KeyName::KeyA}));
  auto seen = sink.take();
  ASSERT_GE(seen.size(), 4u);  // the press and at least two repeats, then the release
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], (Seen{true, KeyName::KeyA})) << i;
  EXPECT_EQ(seen.back(), (Seen{false, KeyName::KeyA}));
}

TEST_F(X11Listener, ARepeatReportedAsReleaseAndPressIsOneKeyDown) {
  // Servers that report a repeat as a release immediately followed by a press.
  const unsigned a = client.keycode(XK_a);
  Display* d = client.display();
  XTestFakeKeyEvent(d, a, True, CurrentTime);
  XTestFakeKeyEvent(d, a, False, CurrentTime);
  XTestFakeKeyEvent(d, a, True, CurrentTime);
  XFlush(d);
  ASSERT_TRUE(sink.wait_for({true, KeyName::KeyA}));
  std::this_thread::sleep_for(50ms);
  XTestFakeKeyEvent(d, a, False, CurrentTime);
  XFlush(d);
  ASSERT_TRUE(sink.wait_for({false, KeyName::KeyA}));
  EXPECT_EQ(sink.take(), (std::vector<Seen>{{true, KeyName::KeyA}, {true, KeyName::KeyA}, {false, KeyName::KeyA}}));
}

TEST(X11ListenerLifecycle, StopBeforeRunEndsRunAtOnce) {
  auto listener = make_platform_listener();
  RecordingSink sink;
  listener->stop();
  EXPECT_TRUE(run_returns_within(*listener, sink, 5s));
}
