#include "hw/host/cp437.h"

#include <gtest/gtest.h>

namespace {

struct Glyph {
  uint8_t byte;
  char32_t unicode;
  const char* utf8;
};

// The bytes the door's screens are built from, and the edges of each range.
const Glyph kGlyphs[] = {
    {0x00, U' ', " "},                // a blank cell, not a NUL on the terminal
    {0x01, U'\u263A', "\u263A"},      // ☺
    {0x04, U'\u2666', "\u2666"},      // ♦
    {0x10, U'\u25BA', "\u25BA"},      // ►
    {0x18, U'\u2191', "\u2191"},      // ↑
    {0x1F, U'\u25BC', "\u25BC"},      // ▼
    {'A', U'A', "A"},
    {0x7F, U'\u2302', "\u2302"},      // ⌂
    {0x80, U'\u00C7', "\u00C7"},      // Ç
    {0x9E, U'\u20A7', "\u20A7"},      // ₧
    {0xB0, U'\u2591', "\u2591"},      // ░
    {0xB2, U'\u2593', "\u2593"},      // ▓
    {0xB3, U'\u2502', "\u2502"},      // │
    {0xBA, U'\u2551', "\u2551"},      // ║
    {0xC4, U'\u2500', "\u2500"},      // ─
    {0xC9, U'\u2554', "\u2554"},      // ╔
    {0xCE, U'\u256C', "\u256C"},      // ╬
    {0xDB, U'\u2588', "\u2588"},      // █
    {0xDF, U'\u2580', "\u2580"},      // ▀
    {0xE1, U'\u00DF', "\u00DF"},      // ß
    {0xFE, U'\u25A0', "\u25A0"},      // ■
    {0xFF, U'\u00A0', "\u00A0"},      // non-breaking space
};

TEST(Cp437, KeyGlyphs) {
  for (const Glyph& g : kGlyphs) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(g.byte));
    EXPECT_EQ(hw::kCp437ToUnicode[g.byte], g.unicode);
    EXPECT_EQ(hw::utf8_of_cp437(g.byte), g.utf8);
  }
}

TEST(Cp437, EveryByteHasItsOwnCharacter) {
  // 00h shows as a space, so its way back is the space's byte.
  EXPECT_EQ(hw::unicode_to_cp437(hw::kCp437ToUnicode[0]), 0x20);
  for (int byte = 1; byte < 256; ++byte)
    EXPECT_EQ(hw::unicode_to_cp437(hw::kCp437ToUnicode[byte]), byte) << "byte " << byte;
}

TEST(Cp437, UnicodeWithoutPcForm) {
  struct Case {
    char32_t ch;
    int byte;
  };
  const Case cases[] = {
      {U'\r', 13},        // ASCII controls stay controls
      {U'\x1b', 27},
      {U'\x7f', 0x7F},
      {U'\u00E9', 0x82},  // é
      {U'\u00FF', 0x98},  // ÿ
      {U'\u20AC', -1},    // €: not on the PC
      {U'\u4E2D', -1},
      {U'\U0001F600', -1},
  };
  for (const Case& c : cases) EXPECT_EQ(hw::unicode_to_cp437(c.ch), c.byte) << uint32_t(c.ch);
}

TEST(Cp437, Utf8Encoding) {
  struct Case {
    char32_t ch;
    std::string utf8;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u00A0', "\xC2\xA0"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u2588', "\xE2\x96\x88"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
      {char32_t{0xD800}, ""},  // a surrogate is no character
      {char32_t{0x110000}, ""},
  };
  for (const Case& c : cases) {
    char buf[4];
    int n = hw::encode_utf8(c.ch, buf);
    EXPECT_EQ(std::string(buf, n), c.utf8) << uint32_t(c.ch);
  }
}

}  // namespace
