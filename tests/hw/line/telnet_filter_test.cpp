// The telnet filter over a line in memory: bytes from the caller in, keys and
// answers out; the door's bytes in, the framed bytes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/deflate_bomb.h"
#include "support/memory_line.h"
#include "hw/line/telnet_filter.h"

namespace {

using testing_support::MemoryLine;
using testing_support::drain;

using namespace std::string_literals;

// The door's offers at the start: WILL ECHO, WILL SGA.
const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03"s;

struct Opened {
  MemoryLine::State state;
  std::unique_ptr<hw::Line> line = hw::telnet_filter(std::make_unique<MemoryLine>(state));
};

TEST(TelnetFilter, OffersToEchoAndToSuppressGoAheadAtTheStart) {
  Opened t;
  EXPECT_EQ(t.state.sent, kOffers);
}

struct ReceiveCase {
  const char* name;
  std::vector<std::string> reads;  // as the reads deliver them
  std::string keys;                // what the door gets
  std::string answer;              // what the filter says back to the caller
};

TEST(TelnetFilter, TheCallersBytesReachTheDoorAsKeysOnly) {
  const ReceiveCase cases[] = {
      {"plain keys", {"HELLO"}, "HELLO", ""},
      {"a doubled FFh is one FFh key", {"A\xff\xff" "B"}, "A\xff" "B", ""},
      {"a doubled FFh split across reads", {"A\xff", "\xff" "B"}, "A\xff" "B", ""},
      {"commands between keys", {"A\xff\xf6\xff\xf1\xff\xf4\xff\xf3" "B"}, "AB", ""},
      {"the caller accepts the offers", {"\xff\xfd\x01\xff\xfd\x03" "X"}, "X", ""},
      {"an offer to send the terminal type is refused", {"AB\xff\xfb\x18" "CD"}, "ABCD", "\xff\xfe\x18"},
      {"a request to send the window size is refused", {"\xff\xfd\x1f"}, "", "\xff\xfc\x1f"},
      {"an offer split over three reads", {"A\xff", "\xfb", "\x1f" "B"}, "AB", "\xff\xfe\x1f"},
      {"the caller's own echo is declined", {"\xff\xfb\x01"}, "", "\xff\xfe\x01"},
      {"the caller may suppress go-ahead too", {"\xff\xfb\x03"}, "", "\xff\xfd\x03"},
      {"echo accepted, then stopped by the caller",
       {"\xff\xfd\x01", "\xff\xfe\x01"}, "", "\xff\xfc\x01"},
      // RFC 1143: one answer for each offer, so a stubborn caller gets no more
      // than it sends, and a polite one no loop.
      {"a repeated offer is refused each time", {"\xff\xfb\x18", "\xff\xfb\x18"}, "",
       "\xff\xfe\x18\xff\xfe\x18"},
      {"a refusal of what the door never offered needs no answer", {"\xff\xfe\x18\xff\xfc\x1f"}, "", ""},
      {"a subnegotiation in the middle of typing",
       {"HUM\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0" "PH"s}, "HUMPH", ""},
      {"a subnegotiation split across reads",
       {"HUM\xff\xfa", "\x1f\x00\x50"s, "\x00\x19\xff"s, "\xf0" "PH"}, "HUMPH", ""},
      {"a subnegotiation holding a doubled FFh and an SE byte",
       {"\xff\xfa\x18\x00\xff\xff\xf0x\xff\xf0" "Z"s}, "Z", ""},
      {"CR NUL is one Enter", {"A\r\0B"s}, "A\rB", ""},
      {"CR LF is one Enter", {"A\r\nB"}, "A\rB", ""},
      {"CR NUL split across reads", {"A\r", "\0B"s}, "A\rB", ""},
      {"CR LF split across reads", {"A\r", "\nB"}, "A\rB", ""},
      {"two Enters", {"\r\0\r\n"s}, "\r\r", ""},
      {"CR CR NUL", {"\r\r\0"s}, "\r\r", ""},
      {"a line feed alone stays", {"A\nB"}, "A\nB", ""},
      // Compression (MCCP: COMPRESS 85, COMPRESS2 86) is refused whichever
      // way it is offered or asked for.
      {"the caller's offer of COMPRESS2 is refused", {"\xff\xfb\x56"}, "", "\xff\xfe\x56"},
      {"a request for COMPRESS2 is refused", {"\xff\xfd\x56"}, "", "\xff\xfc\x56"},
      {"a request for COMPRESS is refused", {"\xff\xfd\x55"}, "", "\xff\xfc\x55"},
      {"a subnegotiation for an option never agreed is dropped", {"A\xff\xfa\x56\xff\xf0" "B"}, "AB", ""},
      {"a subnegotiation with no option byte yet", {"A\xff\xfa", "\x56", "\xff", "\xf0" "B"}, "AB", ""},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Opened t;
    t.state.sent.clear();
    for (const std::string& r : c.reads) t.state.reads.push_back(r);
    EXPECT_EQ(drain(*t.line), c.keys);
    EXPECT_EQ(t.state.sent, c.answer);
  }
}

// A caller's IAC SB COMPRESS2 IAC SE does not make the door inflate what
// follows: the deflate stream stays the 88 bytes it is, and what follows it
// reads as keys again.
TEST(TelnetFilter, TheCallerCannotSwitchOnCompression) {
  const std::string deflated = testing_support::deflated_q_and_enter();
  ASSERT_EQ(deflated.size(), 88u);
  Opened t;
  t.state.sent.clear();
  t.state.reads = {"\xff\xfa\x56\xff\xf0"s, deflated, "AFTER"};
  std::string keys = drain(*t.line);
  EXPECT_EQ(keys.find("QQ"), std::string::npos);
  EXPECT_EQ(keys, deflated + "AFTER") << "the bytes as they came, none inflated";
  EXPECT_EQ(t.state.sent, "");
}

TEST(TelnetFilter, KeysComeOutWhateverRoomTheRingOffers) {
  for (size_t room : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(room);
    Opened t;
    t.state.reads = {"HUMPH\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0" "REY\r\0BOG\xff\xff" "ART\r\n"s};
    EXPECT_EQ(drain(*t.line, room), "HUMPHREY\rBOG\xff" "ART\r");
  }
}

TEST(TelnetFilter, EveryFFhTheDoorSendsIsDoubled) {
  const std::pair<std::string, std::string> cases[] = {
      {"SAM SPADE\r\n", "SAM SPADE\r\n"},
      {"SAM\xff" "SPADE", "SAM\xff\xff" "SPADE"},
      {"\xff\xff", "\xff\xff\xff\xff"},
      {"\x1b[0;1;33m\xc9\xcd\xbb", "\x1b[0;1;33m\xc9\xcd\xbb"},
  };
  for (const auto& [door, wire] : cases) {
    Opened t;
    t.state.sent.clear();
    EXPECT_TRUE(t.line->send(door));
    EXPECT_EQ(t.state.sent, wire);
  }
}

TEST(TelnetFilter, AHangUpBelowIsALostCarrier) {
  Opened t;
  t.state.reads = {"AB"};
  t.state.hang_up_after_reads = true;
  uint8_t buf[16];
  EXPECT_EQ(t.line->receive(buf, sizeof buf), 2);
  EXPECT_EQ(t.line->receive(buf, sizeof buf), -1);
  EXPECT_FALSE(t.line->carrier());

  Opened refused;
  refused.state.refuse_sends = true;
  EXPECT_FALSE(refused.line->send("X"));
  EXPECT_FALSE(refused.line->carrier());
}

TEST(TelnetFilter, AnAnswerThatCannotBeSentIsALostCarrier) {
  Opened t;
  t.state.refuse_sends = true;
  t.state.reads = {"\xff\xfd\x1f" "A"};
  uint8_t buf[16];
  EXPECT_EQ(t.line->receive(buf, sizeof buf), -1);
  EXPECT_FALSE(t.line->carrier());
}

TEST(TelnetFilter, ReleasingLetsGoOfTheLineBelow) {
  Opened t;
  t.line->release();
  EXPECT_TRUE(t.state.released);
}

}  // namespace
