// What a board brings on standard input reaches the door as a caller's keys:
// every kind of Enter as one CR, and the contents of telnet subnegotiations
// that a board let through never at all, however the reads split them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hw/host/clock.h"
#include "hw/line/stdio_keys_filter.h"
#include "support/fake_clock.h"
#include "support/memory_line.h"

namespace {

using namespace std::string_literals;
using testing_support::drain;
using testing_support::MemoryLine;

class StdioKeysFilterTest : public ::testing::Test {
 protected:

  std::unique_ptr<hw::Line> filter_reading(const std::vector<std::string>& reads) {
    state = MemoryLine::State{};
    for (const std::string& r : reads) state.reads.push_back(r);
    return hw::stdio_keys_filter(std::make_unique<MemoryLine>(state));
  }

  testing_support::FakeClock clock;
  MemoryLine::State state;
};

struct Case {
  const char* what;
  std::vector<std::string> reads;
  std::string keys;  // what reaches the door
};

TEST_F(StdioKeysFilterTest, EveryKindOfEnterIsOneCr) {
  const Case cases[] = {
      {"CR", {"Q\r"}, "Q\r"},
      {"a lone LF, as a terminal in line mode sends it", {"Q\n"}, "Q\r"},
      {"CR LF", {"Q\r\n"}, "Q\r"},
      {"CR NUL", {"Q\r\0"s}, "Q\r"},
      {"CR LF split over two reads", {"Q\r", "\nN\r"}, "Q\rN\r"},
      {"CR NUL split over two reads", {"Q\r", "\0N\n"s}, "Q\rN\r"},
      {"two lines in line mode", {"JOHN WAYNE\nSTAGECOACH\n"}, "JOHN WAYNE\rSTAGECOACH\r"},
      {"CR CR is two Enters", {"\r\r"}, "\r\r"},
      {"LF LF is two Enters", {"\n\n"}, "\r\r"},
      {"CR LF CR LF is two", {"\r\n\r\n"}, "\r\r"},
      {"other control keys pass", {"\x08\x1b[A\x7f"}, "\x08\x1b[A\x7f"},
  };
  for (const Case& c : cases) {
    for (size_t room : {size_t{1200}, size_t{1}}) {
      SCOPED_TRACE(std::string(c.what) + ", room " + std::to_string(room));
      auto filter = filter_reading(c.reads);
      EXPECT_EQ(drain(*filter, room), c.keys);
    }
  }
}

TEST_F(StdioKeysFilterTest, SubnegotiationContentsNeverBecomeKeys) {
  const Case cases[] = {
      // A board that drops IAC and the two bytes after it: of IAC SB NAWS
      // 0 80 0 24 IAC SE, the window size is left, and of a terminal type
      // IS and the name.
      {"a window size", {"\0P\0\x18"s}, ""},
      {"a window size byte by byte", {"\0"s, "P", "\0"s, "\x18"}, ""},
      {"a terminal type", {"\0XTERM-256COLOR"s}, ""},
      {"keys typed before it stay", {"Q\0P\0\x18"s}, "Q"},
      // A board that drops the IAC bytes alone.
      {"SB to SE", {"\xfa\x1f\0P\0\x18\xf0Q\r"s}, "Q\r"},
      {"SB to SE over reads", {"\xfa\x18\0"s, "ANSI", "\xf0", "Q\n"}, "Q\r"},
      {"two in a row", {"\xfa\x1f\0P\0\x18\xf0\xfa\x18\0ANSI\xf0N\r"s}, "N\r"},
      // After a CR, a NUL is the Enter's second half, not a leftover.
      {"CR NUL then a key", {"\r\0Q"s}, "\rQ"},
  };
  for (const Case& c : cases) {
    for (size_t room : {size_t{1200}, size_t{1}}) {
      SCOPED_TRACE(std::string(c.what) + ", room " + std::to_string(room));
      auto filter = filter_reading(c.reads);
      EXPECT_EQ(drain(*filter, room), c.keys);
    }
  }
}

TEST_F(StdioKeysFilterTest, KeysTypedOnceTheLeftoverHasPassedAreTheCallers) {
  auto filter = filter_reading({"\0P\0\x18"s});
  EXPECT_EQ(drain(*filter), "");
  clock.advance(hw::StdioKeysFilter::kLeftoverSeconds / 2);
  state.reads.push_back("\x18");  // still the same subnegotiation's
  EXPECT_EQ(drain(*filter), "");
  clock.advance(hw::StdioKeysFilter::kLeftoverSeconds / 2);
  state.reads.push_back("Q\n");
  EXPECT_EQ(drain(*filter), "Q\r");
}

// A line whose every read takes a second, as one can on a machine under load.
class SlowLine : public MemoryLine {
 public:
  SlowLine(State& state, testing_support::FakeClock& clock) : MemoryLine(state), clock_(clock) {}
  long receive(uint8_t* buf, size_t max) override {
    clock_.advance(1.0);
    return MemoryLine::receive(buf, max);
  }

 private:
  testing_support::FakeClock& clock_;
};

TEST_F(StdioKeysFilterTest, WhatCameInOneReadWithALeftoverIsItsOwnHoweverSlowTheRead) {
  state.reads = {"\0P\0\x18"s, "Q\n"};
  auto filter = hw::stdio_keys_filter(std::make_unique<SlowLine>(state, clock));
  EXPECT_EQ(drain(*filter), "Q\r") << "the window size dropped whole, the later key kept";
}

TEST_F(StdioKeysFilterTest, ALeftoverThatNeverEndsTakesNoMoreThanItsLength) {
  // An SB whose SE never comes (a PC terminal's middle dot, say): the
  // bytes after its length are keys again, without any time passing.
  std::string flood(hw::StdioKeysFilter::kLeftoverBytes - 1, 'x');
  auto filter = filter_reading({"\xfa" + flood + "Q\r"});
  EXPECT_EQ(drain(*filter), "Q\r");
}

TEST_F(StdioKeysFilterTest, WhatTheDoorSendsAndTheCarrierPassUnchanged) {
  auto filter = filter_reading({});
  ASSERT_TRUE(filter->send("line\n\0end"s));
  EXPECT_EQ(state.sent, "line\n\0end"s);
  EXPECT_TRUE(filter->carrier());
  state.hang_up_after_reads = true;
  EXPECT_EQ(drain(*filter), "");
  uint8_t byte = 0;
  EXPECT_LT(filter->receive(&byte, 1), 0) << "the hang-up is passed on";
  filter->release();
  EXPECT_TRUE(state.released);
}

}  // namespace
