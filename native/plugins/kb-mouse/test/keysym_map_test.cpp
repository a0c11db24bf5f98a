#include <gtest/gtest.h>  // before X11 headers, whose macros clash with it

#include "kestrolune/kb_mouse/key.hpp"
#include "x11/keysym_map.hpp"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace kestrolune::kb_mouse;
using namespace kestrolune::kb_mouse::x11;

TEST(KeysymMap, ReportedKeys) {
  struct Case {
    KeySym keysym;
    Key key;
  };
  for (const auto& [keysym, key] : {
           Case{XK_a, KeyName::KeyA},
           Case{XK_Z, KeyName::KeyZ},
           Case{XK_1, KeyName::Num1},
           Case{XK_KP_7, KeyName::Kp7},
           Case{XK_F11, KeyName::F11},
           Case{XK_Return, KeyName::Return},
           Case{XK_KP_Enter, KeyName::Return},  // both Enter keys
           Case{XK_KP_End, KeyName::End},
           Case{XK_KP_Decimal, KeyName::KpDelete},
           Case{XK_KP_Delete, KeyName::Delete},
           Case{XK_Control_L, KeyName::ControlLeft},
           Case{XK_ISO_Level3_Shift, KeyName::AltGr},
           Case{XK_Super_L, KeyName::MetaLeft},
           Case{XK_Super_R, UnknownKey{92}},
           Case{XK_grave, KeyName::BackQuote},
           Case{XK_less, KeyName::IntlBackslash},
           Case{XK_F13, UnknownKey{0x7C}},
           Case{XF86XK_AudioMute, UnknownKey{0xAD}},
       }) {
    auto code = code_for_keysym(keysym);
    ASSERT_TRUE(code) << XKeysymToString(keysym);
    EXPECT_EQ(key_from_code(*code), key) << XKeysymToString(keysym);
  }
  EXPECT_FALSE(code_for_keysym(XK_ssharp));
  EXPECT_FALSE(code_for_keysym(NoSymbol));
}

TEST(KeysymMap, EveryNamedCodeHasAKeysymThatMapsBack) {
  for (std::size_t i = 0; i < key_name_count; ++i) {
    auto name = static_cast<KeyName>(i);
    auto code = key_code(name);
    if (!code) continue;
    auto keysyms = keysyms_for_code(*code);
    ASSERT_FALSE(keysyms.empty()) << key_name_text(name);
    EXPECT_EQ(code_for_keysym(keysyms.front()), code) << key_name_text(name);
  }
  EXPECT_EQ(keysyms_for_code(0x0D).front(), static_cast<KeySym>(XK_Return));
  EXPECT_EQ(keysyms_for_code(0x5C).front(), static_cast<KeySym>(XK_Super_R));
  EXPECT_TRUE(keysyms_for_code(0xFFFF).empty());
}
