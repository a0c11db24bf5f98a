#include "kestrolune/kb_mouse/button.hpp"
#include "kestrolune/kb_mouse/key.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace json = boost::json;
using namespace kestrolune::kb_mouse;

TEST(KeyVocabulary, NamesKeepTheirWireOrderAndRoundTrip) {
  EXPECT_EQ(key_name_text(KeyName::Alt), "Alt");
  EXPECT_EQ(key_name_text(KeyName::UpArrow), "UpArrow");
  EXPECT_EQ(key_name_text(KeyName::PrintScreen), "PrintScreen");
  EXPECT_EQ(key_name_text(KeyName::Function), "Function");
  for (std::size_t i = 0; i < key_name_count; ++i) {
    auto name = static_cast<KeyName>(i);
    json::value wire = json::value_from(Key(name));
    ASSERT_TRUE(wire.is_string());
    EXPECT_EQ(json::value_to<Key>(wire), Key(name)) << wire;
  }
}

TEST(KeyVocabulary, UnknownCarriesTheCodeAsAOneKeyObject) {
  EXPECT_EQ(json::serialize(json::value_from(Key(UnknownKey{92}))), R"({"Unknown":92})");
  EXPECT_EQ(json::value_to<Key>(json::parse(R"({"Unknown":4294967295})")), Key(UnknownKey{4294967295u}));
}

TEST(KeyVocabulary, RejectsWhatIsNotAKey) {
  for (const char* text : {R"("KeyAA")", R"("keya")", R"("Unknown")", R"({"Unknown":-1})", R"({"Unknown":1.5})",
                           R"({"Unknown":4294967296})", R"({"Unknown":"1"})", R"({"Unknown":1,"x":2})", R"({})", "65",
                           "null", R"(["KeyA"])"}) {
    EXPECT_ANY_THROW(json::value_to<Key>(json::parse(text))) << text;
  }
}

TEST(KeyVocabulary, CodesFollowTheVirtualKeyTable) {
  struct Case {
    KeyName name;
    std::uint32_t code;
  };
  for (auto [name, code] :
       {Case{KeyName::KeyA, 0x41}, Case{KeyName::KeyZ, 0x5A}, Case{KeyName::Num0, 0x30}, Case{KeyName::Num9, 0x39},
        Case{KeyName::Kp0, 0x60}, Case{KeyName::Kp9, 0x69}, Case{KeyName::F1, 0x70}, Case{KeyName::F10, 0x79},
        Case{KeyName::F12, 0x7B}, Case{KeyName::Return, 0x0D}, Case{KeyName::MetaLeft, 0x5B},
        Case{KeyName::KpDelete, 0x6E}, Case{KeyName::AltGr, 0xA5}, Case{KeyName::IntlBackslash, 0xE2},
        Case{KeyName::Quote, 0xDE}}) {
    EXPECT_EQ(key_code(name), code) << key_name_text(name);
  }
  // Every name with a code is reported back as itself.
  int without_code = 0;
  for (std::size_t i = 0; i < key_name_count; ++i) {
    auto name = static_cast<KeyName>(i);
    if (auto code = key_code(name)) EXPECT_EQ(key_from_code(*code), Key(name)) << key_name_text(name);
    else ++without_code;
  }
  EXPECT_EQ(without_code, 3);
}

TEST(KeyVocabulary, WhatCanBeSimulatedAndReported) {
  for (KeyName name : {KeyName::MetaRight, KeyName::KpReturn, KeyName::Function})
    EXPECT_FALSE(code_to_inject(name)) << key_name_text(name);
  EXPECT_EQ(code_to_inject(KeyName::ControlLeft), 0xA2u);
  EXPECT_EQ(code_to_inject(UnknownKey{0xFFFF}), 0xFFFFu);
  EXPECT_FALSE(code_to_inject(UnknownKey{0x10000}));

  EXPECT_EQ(key_from_code(0x5C), Key(UnknownKey{92}));  // right Windows key has no name
  EXPECT_EQ(key_from_code(0x10026), Key(UnknownKey{0x10026}));
}

TEST(ButtonVocabulary, WireForms) {
  struct Case {
    const char* wire;
    Button button;
  };
  for (const auto& [wire, button] :
       {Case{R"("Left")", StandardButton::Left}, Case{R"("Right")", StandardButton::Right},
        Case{R"("Middle")", StandardButton::Middle}, Case{R"({"Unknown":255})", ExtraButton{255}}}) {
    EXPECT_EQ(json::value_to<Button>(json::parse(wire)), button) << wire;
    EXPECT_EQ(json::serialize(json::value_from(button)), wire);
  }
  for (const char* text : {R"("left")", R"("Unknown")", R"({"Unknown":256})", R"({"Unknown":-1})", "1"})
    EXPECT_ANY_THROW(json::value_to<Button>(json::parse(text))) << text;
}
