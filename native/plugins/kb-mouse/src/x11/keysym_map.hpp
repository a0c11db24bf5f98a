#pragma once
// Between X keysyms and the virtual-key codes of the key vocabulary. A key reports the
// keysym of its unshifted level, as the virtual-key code of a key does not depend on Shift.
#include <X11/X.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrolune::kb_mouse::x11 {

std::optional<std::uint32_t> code_for_keysym(KeySym keysym);

// The keysyms that produce a code, most fitting first; empty when X has none.
std::vector<KeySym> keysyms_for_code(std::uint32_t code);

// Keypad keysyms whose key gives a digit or the decimal point with NumLock on.
bool is_keypad_number_keysym(KeySym keysym);

}  // namespace kestrolune::kb_mouse::x11
