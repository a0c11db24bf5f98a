#include "x11/keysym_map.hpp"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace kestrolune::kb_mouse::x11 {
namespace {

struct Pair {
  std::uint32_t code;
  KeySym keysym;
};

// Everything but the letter, digit and F-key runs. Where several keysyms share a code,
// the first is the one injected.
constexpr Pair pairs[] = {
    {0x08, XK_BackSpace},
    {0x09, XK_Tab},
    {0x09, XK_ISO_Left_Tab},
    {0x0C, XK_KP_Begin},
    {0x0C, XK_Clear},
    // Both Enter keys share the one code, so both report Return.
    {0x0D, XK_Return},
    {0x0D, XK_KP_Enter},
    {0x13, XK_Pause},
    {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},
    {0x20, XK_space},
    {0x20, XK_KP_Space},
    {0x21, XK_Prior},
    {0x21, XK_KP_Prior},
    {0x22, XK_Next},
    {0x22, XK_KP_Next},
    {0x23, XK_End},
    {0x23, XK_KP_End},
    {0x24, XK_Home},
    {0x24, XK_KP_Home},
    {0x25, XK_Left},
    {0x25, XK_KP_Left},
    {0x26, XK_Up},
    {0x26, XK_KP_Up},
    {0x27, XK_Right},
    {0x27, XK_KP_Right},
    {0x28, XK_Down},
    {0x28, XK_KP_Down},
    {0x2C, XK_Print},
    {0x2C, XK_Sys_Req},
    {0x2D, XK_Insert},
    {0x2D, XK_KP_Insert},
    {0x2E, XK_Delete},
    {0x2E, XK_KP_Delete},
    {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},
    {0x5D, XK_Menu},
    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock},
    {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},
    {0xA4, XK_Meta_L},
    {0xA5, XK_Alt_R},
    {0xA5, XK_ISO_Level3_Shift},
    {0xA5, XK_Mode_switch},
    {0xA5, XK_Meta_R},
    {0xAD, XF86XK_AudioMute},
    {0xAE, XF86XK_AudioLowerVolume},
    {0xAF, XF86XK_AudioRaiseVolume},
    {0xB0, XF86XK_AudioNext},
    {0xB1, XF86XK_AudioPrev},
    {0xB2, XF86XK_AudioStop},
    {0xB3, XF86XK_AudioPlay},
    {0xBA, XK_semicolon},
    {0xBB, XK_equal},
    {0xBC, XK_comma},
    {0xBD, XK_minus},
    {0xBE, XK_period},
    {0xBF, XK_slash},
    {0xC0, XK_grave},
    {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},
    {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
    {0xE2, XK_less},
};

}  // namespace

std::optional<std::uint32_t> code_for_keysym(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return 0x41 + static_cast<std::uint32_t>(keysym - XK_a);
  if (keysym >= XK_A && keysym <= XK_Z) return 0x41 + static_cast<std::uint32_t>(keysym - XK_A);
  if (keysym >= XK_0 && keysym <= XK_9) return 0x30 + static_cast<std::uint32_t>(keysym - XK_0);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 0x60 + static_cast<std::uint32_t>(keysym - XK_KP_0);
  // F1 to F24 are 0x70 to 0x87 on both sides.
  if (keysym >= XK_F1 && keysym <= XK_F24) return 0x70 + static_cast<std::uint32_t>(keysym - XK_F1);
  for (const auto& pair : pairs)
    if (pair.keysym == keysym) return pair.code;
  return std::nullopt;
}

std::vector<KeySym> keysyms_for_code(std::uint32_t code) {
  if (code >= 0x41 && code <= 0x5A) return {XK_a + (code - 0x41)};
  if (code >= 0x30 && code <= 0x39) return {XK_0 + (code - 0x30)};
  if (code >= 0x60 && code <= 0x69) return {XK_KP_0 + (code - 0x60)};
  if (code >= 0x70 && code <= 0x87) return {XK_F1 + (code - 0x70)};
  std::vector<KeySym> result;
  for (const auto& pair : pairs)
    if (pair.code == code) result.push_back(pair.keysym);
  return result;
}

bool is_keypad_number_keysym(KeySym keysym) {
  return (keysym >= XK_KP_0 && keysym <= XK_KP_9) || keysym == XK_KP_Decimal || keysym == XK_KP_Separator;
}

}  // namespace kestrolune::kb_mouse::x11
