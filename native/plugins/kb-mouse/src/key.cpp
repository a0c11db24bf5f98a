#include "kestrolune/kb_mouse/key.hpp"

#include <boost/json.hpp>

#include <array>
#include <stdexcept>
#include <string>

namespace kestrolune::kb_mouse {
namespace {

constexpr std::array<std::string_view, key_name_count> names = {
    "Alt",          "AltGr",      "Backspace", "CapsLock",   "ControlLeft", "ControlRight", "Delete",
    "DownArrow",    "End",        "Escape",    "F1",         "F10",         "F11",          "F12",
    "F2",           "F3",         "F4",        "F5",         "F6",          "F7",           "F8",
    "F9",           "Home",       "LeftArrow", "MetaLeft",   "MetaRight",   "PageDown",     "PageUp",
    "Return",       "RightArrow", "ShiftLeft", "ShiftRight", "Space",       "Tab",          "UpArrow",
    "PrintScreen",  "ScrollLock", "Pause",     "NumLock",    "BackQuote",   "Num1",         "Num2",
    "Num3",         "Num4",       "Num5",      "Num6",       "Num7",        "Num8",         "Num9",
    "Num0",         "Minus",      "Equal",     "KeyQ",       "KeyW",        "KeyE",         "KeyR",
    "KeyT",         "KeyY",       "KeyU",      "KeyI",       "KeyO",        "KeyP",         "LeftBracket",
    "RightBracket", "KeyA",       "KeyS",      "KeyD",       "KeyF",        "KeyG",         "KeyH",
    "KeyJ",         "KeyK",       "KeyL",      "SemiColon",  "Quote",       "BackSlash",    "IntlBackslash",
    "KeyZ",         "KeyX",       "KeyC",      "KeyV",       "KeyB",        "KeyN",         "KeyM",
    "Comma",        "Dot",        "Slash",     "Insert",     "KpReturn",    "KpMinus",      "KpPlus",
    "KpMultiply",   "KpDivide",   "Kp0",       "Kp1",        "Kp2",         "Kp3",          "Kp4",
    "Kp5",          "Kp6",        "Kp7",       "Kp8",        "Kp9",         "KpDelete",     "Function",
};
static_assert(static_cast<std::size_t>(KeyName::Function) + 1 == key_name_count);

struct NamedCode {
  KeyName name;
  std::uint32_t code;
};

// Letters, digits, keypad digits and F-keys are runs and are computed; these are the rest.
constexpr NamedCode single_codes[] = {
    {KeyName::Backspace, 0x08},   {KeyName::Tab, 0x09},           {KeyName::Return, 0x0D},
    {KeyName::Pause, 0x13},       {KeyName::CapsLock, 0x14},      {KeyName::Escape, 0x1B},
    {KeyName::Space, 0x20},       {KeyName::PageUp, 0x21},        {KeyName::PageDown, 0x22},
    {KeyName::End, 0x23},         {KeyName::Home, 0x24},          {KeyName::LeftArrow, 0x25},
    {KeyName::UpArrow, 0x26},     {KeyName::RightArrow, 0x27},    {KeyName::DownArrow, 0x28},
    {KeyName::PrintScreen, 0x2C}, {KeyName::Insert, 0x2D},        {KeyName::Delete, 0x2E},
    {KeyName::MetaLeft, 0x5B},    {KeyName::KpMultiply, 0x6A},    {KeyName::KpPlus, 0x6B},
    {KeyName::KpMinus, 0x6D},     {KeyName::KpDelete, 0x6E},      {KeyName::KpDivide, 0x6F},
    {KeyName::NumLock, 0x90},     {KeyName::ScrollLock, 0x91},    {KeyName::ShiftLeft, 0xA0},
    {KeyName::ShiftRight, 0xA1},  {KeyName::ControlLeft, 0xA2},   {KeyName::ControlRight, 0xA3},
    {KeyName::Alt, 0xA4},         {KeyName::AltGr, 0xA5},         {KeyName::SemiColon, 0xBA},
    {KeyName::Equal, 0xBB},       {KeyName::Comma, 0xBC},         {KeyName::Minus, 0xBD},
    {KeyName::Dot, 0xBE},         {KeyName::Slash, 0xBF},         {KeyName::BackQuote, 0xC0},
    {KeyName::LeftBracket, 0xDB}, {KeyName::BackSlash, 0xDC},     {KeyName::RightBracket, 0xDD},
    {KeyName::Quote, 0xDE},       {KeyName::IntlBackslash, 0xE2},
};

constexpr KeyName letters[26] = {
    KeyName::KeyA, KeyName::KeyB, KeyName::KeyC, KeyName::KeyD, KeyName::KeyE, KeyName::KeyF, KeyName::KeyG,
    KeyName::KeyH, KeyName::KeyI, KeyName::KeyJ, KeyName::KeyK, KeyName::KeyL, KeyName::KeyM, KeyName::KeyN,
    KeyName::KeyO, KeyName::KeyP, KeyName::KeyQ, KeyName::KeyR, KeyName::KeyS, KeyName::KeyT, KeyName::KeyU,
    KeyName::KeyV, KeyName::KeyW, KeyName::KeyX, KeyName::KeyY, KeyName::KeyZ,
};
constexpr KeyName digits[10] = {
    KeyName::Num0, KeyName::Num1, KeyName::Num2, KeyName::Num3, KeyName::Num4,
    KeyName::Num5, KeyName::Num6, KeyName::Num7, KeyName::Num8, KeyName::Num9,
};
constexpr KeyName keypad_digits[10] = {
    KeyName::Kp0, KeyName::Kp1, KeyName::Kp2, KeyName::Kp3, KeyName::Kp4,
    KeyName::Kp5, KeyName::Kp6, KeyName::Kp7, KeyName::Kp8, KeyName::Kp9,
};
constexpr KeyName function_keys[12] = {
    KeyName::F1, KeyName::F2, KeyName::F3, KeyName::F4,  KeyName::F5,  KeyName::F6,
    KeyName::F7, KeyName::F8, KeyName::F9, KeyName::F10, KeyName::F11, KeyName::F12,
};

struct CodeTable {
  std::array<std::optional<std::uint32_t>, key_name_count> code_of{};
  std::array<std::optional<KeyName>, 256> name_of{};

  constexpr void add(KeyName name, std::uint32_t code) {
    code_of[static_cast<std::size_t>(name)] = code;
    name_of[code] = name;
  }
  constexpr CodeTable() {
    for (std::uint32_t i = 0; i < 26; ++i) add(letters[i], 0x41 + i);
    for (std::uint32_t i = 0; i < 10; ++i) add(digits[i], 0x30 + i);
    for (std::uint32_t i = 0; i < 10; ++i) add(keypad_digits[i], 0x60 + i);
    for (std::uint32_t i = 0; i < 12; ++i) add(function_keys[i], 0x70 + i);
    for (const auto& entry : single_codes) add(entry.name, entry.code);
  }
};
constexpr CodeTable table;

}  // namespace

std::string_view key_name_text(KeyName name) { return names.at(static_cast<std::size_t>(name)); }

std::optional<KeyName> key_name_from_text(std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == text) return static_cast<KeyName>(i);
  return std::nullopt;
}

std::optional<std::uint32_t> key_code(KeyName name) { return table.code_of.at(static_cast<std::size_t>(name)); }

Key key_from_code(std::uint32_t code) {
  if (code < table.name_of.size())
    if (auto name = table.name_of[code]) return *name;
  return UnknownKey{code};
}

std::optional<std::uint32_t> code_to_inject(const Key& key) {
  if (auto* name = key.name()) return key_code(*name);
  auto code = key.unknown()->code;
  if (code < 0x10000) return code;
  return std::nullopt;
}

void tag_invoke(const boost::json::value_from_tag&, boost::json::value& out, const Key& key) {
  if (auto* name = key.name()) {
    out = boost::json::string(key_name_text(*name));
  } else {
    out = boost::json::object{{"Unknown", key.unknown()->code}};
  }
}

Key tag_invoke(const boost::json::value_to_tag<Key>&, const boost::json::value& in) {
  if (auto* text = in.if_string()) {
    if (auto name = key_name_from_text(*text)) return *name;
    throw std::invalid_argument("unknown variant `" + std::string(*text) + "`");
  }
  if (auto* object = in.if_object(); object && object->size() == 1 && object->contains("Unknown"))
    return UnknownKey{boost::json::value_to<std::uint32_t>(object->at("Unknown"))};
  throw std::invalid_argument("expected a key name or {\"Unknown\": code}");
}

}  // namespace kestrolune::kb_mouse
