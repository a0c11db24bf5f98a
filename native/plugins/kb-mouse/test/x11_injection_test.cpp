// The X11 injector observed from outside with the RECORD extension.
#include <gtest/gtest.h>  // before X11 headers, whose macros clash with it

#include "kestrolune/kb_mouse/commands.hpp"
#include "x11_recorder.hpp"

#include <X11/Xproto.h>
#include <X11/keysym.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

using namespace kestrolune::kb_mouse;
using namespace kb_mouse_test;

namespace {

template <class Awaitable>
void run(Awaitable awaitable) {
  boost::asio::io_context io;
  auto done = boost::asio::co_spawn(io, std::move(awaitable), boost::asio::use_future);
  io.run();
  done.get();
}

std::vector<RecordedEvent> of_type(const std::vector<RecordedEvent>& events, int first, int last) {
  std::vector<RecordedEvent> out;
  for (const auto& e : events)
    if (e.type >= first && e.type <= last) out.push_back(e);
  return out;
}

bool released(const std::vector<RecordedEvent>& events, unsigned detail, int type = KeyRelease) {
  for (const auto& e : events)
    if (e.type == type && e.detail == detail) return true;
  return false;
}

std::string dump(const std::vector<RecordedEvent>& events) {
  std::string out;
  for (const auto& e : events) out += " " + std::to_string(e.type) + ":" + std::to_string(e.detail);
  return out;
}

class X11Injection : public ::testing::Test {
 protected:
  XClient client;
  std::shared_ptr<InputInjector> injector = make_platform_injector();
};

}  // namespace

TEST_F(X11Injection, KeysPressInOrderHoldAndReleaseInTheSameOrder) {
  const unsigned ctrl = client.keycode(XK_Control_L), c = client.keycode(XK_c);
  for (std::uint32_t hold : {50u, 0u}) {
    XRecorder recorder;
    run(simulate_keys(injector, {KeyName::ControlLeft, KeyName::KeyC}, hold));
    ASSERT_TRUE(recorder.wait_for([&](auto& events) { return released(events, c); }))
        << "hold " << hold << dump(recorder.events());
    auto keys = of_type(recorder.events(), KeyPress, KeyRelease);
    ASSERT_EQ(keys.size(), 4u) << "hold " << hold;
    EXPECT_EQ(keys[0].type, KeyPress);
    EXPECT_EQ(keys[0].detail, ctrl);
    EXPECT_EQ(keys[1].type, KeyPress);
    EXPECT_EQ(keys[1].detail, c);
    EXPECT_EQ(keys[2].type, KeyRelease);
    EXPECT_EQ(keys[2].detail, ctrl);
    EXPECT_EQ(keys[3].type, KeyRelease);
    EXPECT_EQ(keys[3].detail, c);
    EXPECT_GE(keys[2].server_time - keys[1].server_time, hold);
  }
}

TEST_F(X11Injection, KeysThatCannotBeSimulatedInjectNothingAndSpareTheOthers) {
  XRecorder recorder;
  run(simulate_keys(injector,
                    {KeyName::Function, KeyName::MetaRight, KeyName::KpReturn, UnknownKey{70000}, KeyName::KeyA}, 0));
  const unsigned a = client.keycode(XK_a);
  ASSERT_TRUE(recorder.wait_for([&](auto& events) { return released(events, a); }));
  auto keys = of_type(recorder.events(), KeyPress, KeyRelease);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].detail, a);
}

TEST_F(X11Injection, UnknownCodesInjectTheirKey) {
  struct Case {
    std::uint32_t code;
    unsigned long keysym;
  };
  for (auto [code, keysym] : {Case{0x5C, XK_Super_R}, Case{0x41, XK_a}, Case{0x7C, XK_F13}}) {
    const unsigned keycode = client.keycode(keysym);
    if (keycode == 0) continue;  // not in this keymap
    XRecorder recorder;
    run(simulate_keys(injector, {UnknownKey{code}}, 0));
    ASSERT_TRUE(recorder.wait_for([&](auto& events) { return released(events, keycode); })) << code;
    EXPECT_EQ(of_type(recorder.events(), KeyPress, KeyRelease).size(), 2u) << code;
  }
}

TEST_F(X11Injection, MouseButtons) {
  // Click far from any window other suites may have open.
  set_mouse_position(*injector, 1270, 1010, true);
  unsigned char map[256];
  const int buttons = XGetPointerMapping(client.display(), map, sizeof map);
  struct Case {
    Button button;
    unsigned x_button;
  };
  for (const auto& [button, x_button] :
       {Case{StandardButton::Right, 3}, Case{StandardButton::Middle, 2}, Case{ExtraButton{1}, 8}}) {
    if (static_cast<int>(x_button) > buttons) continue;
    XRecorder recorder;
    run(simulate_mouse(injector, button, 20));
    ASSERT_TRUE(recorder.wait_for([x_button = x_button](auto& e) { return released(e, x_button, ButtonRelease); }))
        << x_button;
    auto clicks = of_type(recorder.events(), ButtonPress, ButtonRelease);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].type, ButtonPress);
    EXPECT_EQ(clicks[0].detail, x_button);
    EXPECT_GE(clicks[1].server_time - clicks[0].server_time, 20u);
  }
  // A button the pointer does not have is skipped rather than raising a protocol error.
  XRecorder recorder;
  run(simulate_mouse(injector, ExtraButton{250}, 0));
  run(simulate_keys(injector, {KeyName::KeyB}, 0));
  const unsigned b = client.keycode(XK_b);
  ASSERT_TRUE(recorder.wait_for([&](auto& events) { return released(events, b); }));
  EXPECT_TRUE(of_type(recorder.events(), ButtonPress, ButtonRelease).empty());
}

TEST_F(X11Injection, SetMousePositionAbsoluteThenRelative) {
  set_mouse_position(*injector, 100, 200, true);
  set_mouse_position(*injector, 10, -5, false);
  int x = 0, y = 0;
  client.pointer(x, y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 195);
  EXPECT_EQ(injector->cursor_position(), (CursorPosition{110, 195}));
}
