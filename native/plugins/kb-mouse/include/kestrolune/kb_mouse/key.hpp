#pragma once
// The wire vocabulary of physical keys: 105 names, or {"Unknown": code} for a key
// without a name. The code space is the Windows virtual-key codes on every platform,
// so a key stored by the page means the same key wherever it is read back.
#include <boost/json/fwd.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace kestrolune::kb_mouse {

// In wire order; the names are exactly the enumerators' spelling.
enum class KeyName : std::uint8_t {
  Alt,
  AltGr,
  Backspace,
  CapsLock,
  ControlLeft,
  ControlRight,
  Delete,
  DownArrow,
  End,
  Escape,
  F1,
  F10,
  F11,
  F12,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  Home,
  LeftArrow,
  MetaLeft,
  MetaRight,
  PageDown,
  PageUp,
  Return,
  RightArrow,
  ShiftLeft,
  ShiftRight,
  Space,
  Tab,
  UpArrow,
  PrintScreen,
  ScrollLock,
  Pause,
  NumLock,
  BackQuote,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Num0,
  Minus,
  Equal,
  KeyQ,
  KeyW,
  KeyE,
  KeyR,
  KeyT,
  KeyY,
  KeyU,
  KeyI,
  KeyO,
  KeyP,
  LeftBracket,
  RightBracket,
  KeyA,
  KeyS,
  KeyD,
  KeyF,
  KeyG,
  KeyH,
  KeyJ,
  KeyK,
  KeyL,
  SemiColon,
  Quote,
  BackSlash,
  IntlBackslash,
  KeyZ,
  KeyX,
  KeyC,
  KeyV,
  KeyB,
  KeyN,
  KeyM,
  Comma,
  Dot,
  Slash,
  Insert,
  KpReturn,
  KpMinus,
  KpPlus,
  KpMultiply,
  KpDivide,
  Kp0,
  Kp1,
  Kp2,
  Kp3,
  Kp4,
  Kp5,
  Kp6,
  Kp7,
  Kp8,
  Kp9,
  KpDelete,
  Function,
};
inline constexpr std::size_t key_name_count = 105;

struct UnknownKey {
  std::uint32_t code;
  bool operator==(const UnknownKey&) const = default;
};

class Key {
 public:
  Key(KeyName name) : value_(name) {}           // NOLINT: a name is a key
  Key(UnknownKey unknown) : value_(unknown) {}  // NOLINT: so is an unnamed code
  const KeyName* name() const { return std::get_if<KeyName>(&value_); }
  const UnknownKey* unknown() const { return std::get_if<UnknownKey>(&value_); }
  bool operator==(const Key&) const = default;

 private:
  std::variant<KeyName, UnknownKey> value_;
};

std::string_view key_name_text(KeyName name);
std::optional<KeyName> key_name_from_text(std::string_view text);

// The virtual-key code a key stands for, in both directions. Named keys without a
// code (MetaRight, KpReturn, Function) answer nothing.
std::optional<std::uint32_t> key_code(KeyName name);
// The key a reported code stands for: its name, else {"Unknown": code}. Both Enter
// keys share one code, so both report Return.
Key key_from_code(std::uint32_t code);
// The code to inject for a key, or nothing when the key cannot be simulated:
// an unnamed code is injected only below 65536.
std::optional<std::uint32_t> code_to_inject(const Key& key);

}  // namespace kestrolune::kb_mouse

namespace kestrolune::kb_mouse {
// JSON: a name as a string, an unnamed key as {"Unknown": n}. Decoding throws
// std::invalid_argument (or Boost.JSON's system_error) for anything else.
void tag_invoke(const boost::json::value_from_tag&, boost::json::value& out, const Key& key);
Key tag_invoke(const boost::json::value_to_tag<Key>&, const boost::json::value& in);
}  // namespace kestrolune::kb_mouse
