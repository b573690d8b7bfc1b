// The UTF-8 filter over a line in memory: the door's PC bytes out as UTF-8,
// the caller's UTF-8 in as PC bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/host/cp437.h"
#include "support/memory_line.h"
#include "hw/line/utf8_filter.h"

namespace {

using testing_support::MemoryLine;
using testing_support::drain;

using namespace std::string_literals;

struct Opened {
  MemoryLine::State state;
  std::unique_ptr<hw::Line> line = hw::utf8_filter(std::make_unique<MemoryLine>(state));
};

TEST(Utf8Filter, TheDoorsPcBytesGoOutAsTheirUnicodeForms) {
  const std::pair<std::string, std::string> cases[] = {
      {"HUMPHREY BOGART", "HUMPHREY BOGART"},
      {"\xc9\xcd\xbb\xba\xc8\xbc", "╔═╗║╚╝"},                   // the frame's double lines
      {"\xda\xc4\xbf\xb3\xc0\xd9", "┌─┐│└┘"},
      {"\xb0\xb1\xb2\xdb\xdc\xdf", "░▒▓█▄▀"},                   // masks and blocks
      {"\x10\x11\x18\x19\x1a", "►◄↑↓→"},                       // pointers and arrows are glyphs
      {"\x82\x81\x84\xa4", "éüäñ"},
      {"\x7f\xff", "⌂\u00a0"},
      {"\x1b[0;1;33m\x1b[12;26H", "\x1b[0;1;33m\x1b[12;26H"},  // escape sequences untouched
      {"\r\n\a\b\t\x0c"s + '\0', "\r\n\a\b\t\x0c"s + '\0'},     // controls the console obeys
  };
  for (const auto& [door, wire] : cases) {
    SCOPED_TRACE(wire);
    Opened u;
    EXPECT_TRUE(u.line->send(door));
    EXPECT_EQ(u.state.sent, wire);
  }
}

struct ReceiveCase {
  const char* name;
  std::vector<std::string> reads;
  std::string keys;
};

TEST(Utf8Filter, TheCallersUtf8ComesInAsPcBytes) {
  const ReceiveCase cases[] = {
      {"ASCII", {"BOGART\r"}, "BOGART\r"},
      {"accented letters", {"é", "ñ"}, "\x82\xa4"},
      {"a box line", {"╔"}, "\xc9"},
      {"two bytes split across reads", {"A\xc3", "\xa9" "B"}, "A\x82" "B"},
      {"three bytes split across reads", {"\xe2", "\x96", "\x91"}, "\xb0"},
      {"no PC form: ignored", {"A€B"}, "AB"},
      {"four-byte characters: ignored", {"A😀B"}, "AB"},
      {"a stray continuation byte", {"\x80" "A"}, "A"},
      {"a character cut short", {"\xc3" "A"}, "A"},
      {"an over-long slash", {"\xc0\xaf" "A"}, "A"},
      {"an over-long A", {"\xe0\x81\x81" "B"}, "B"},
      {"a surrogate", {"\xed\xa0\x80" "C"}, "C"},
      {"bytes that never start a character", {"\xfe\xff" "D"}, "D"},
      {"a PC byte from a terminal that is not UTF-8", {"\x82\r"}, "\r"},
      {"controls", {"\x1b\b\r"}, "\x1b\b\r"},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Opened u;
    for (const std::string& r : c.reads) u.state.reads.push_back(r);
    EXPECT_EQ(drain(*u.line), c.keys);
  }
}

// A glyph comes back as its byte, except the pictures of the control codes:
// typed as pictures they must not end a line, ring the bell or start an
// escape sequence. A control sent as itself comes back as itself.
TEST(Utf8Filter, EveryGlyphComesBackAsTheByteItWasButNoPictureAsAControl) {
  for (int b = 1; b < 256; ++b) {
    std::string wire = hw::cp437_to_utf8_line(std::string(1, static_cast<char>(b)));
    bool picture = (b < 0x20 || b == 0x7F) && static_cast<unsigned char>(wire[0]) >= 0x80;
    Opened u;
    u.state.reads.push_back(wire);
    EXPECT_EQ(drain(*u.line), picture ? std::string() : std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

TEST(Utf8Filter, KeysComeOutWhateverRoomTheRingOffers) {
  for (size_t room : {1u, 2u, 5u}) {
    SCOPED_TRACE(room);
    Opened u;
    u.state.reads = {"Señor ╔═╗ é€!"};
    EXPECT_EQ(drain(*u.line, room), "Se\xa4or \xc9\xcd\xbb \x82!");
  }
}

TEST(Utf8Filter, CarrierAndReleaseAreTheLineBelows) {
  Opened u;
  u.state.refuse_sends = true;
  EXPECT_FALSE(u.line->send("\xc9"));
  EXPECT_FALSE(u.line->carrier());
  u.line->release();
  EXPECT_TRUE(u.state.released);
}

}  // namespace
