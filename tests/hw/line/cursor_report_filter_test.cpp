// The terminal's answer to the door's cursor position request is taken out of
// the caller's bytes, whole or in pieces, and everything else passes in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hw/host/clock.h"
#include "support/fake_clock.h"
#include "hw/line/cursor_report_filter.h"
#include "support/memory_line.h"

namespace {

using testing_support::drain;
using testing_support::MemoryLine;

class CursorReportFilterTest : public ::testing::Test {
 protected:

  std::unique_ptr<hw::CursorReportFilter> filter_reading(const std::vector<std::string>& reads) {
    for (const std::string& r : reads) state.reads.push_back(r);
    return std::make_unique<hw::CursorReportFilter>(std::make_unique<MemoryLine>(state));
  }

  testing_support::FakeClock clock;
  MemoryLine::State state;
};

struct Case {
  const char* what;
  std::vector<std::string> reads;
  std::string keys;  // what reaches the door
  int column;        // 0: no answer taken
};

TEST_F(CursorReportFilterTest, TheAnswerIsTakenOutAndEverythingElsePasses) {
  const Case cases[] = {
      {"the answer alone", {"\x1b[1;2R"}, "", 2},
      {"in pieces", {"\x1b", "[1", ";", "3", "R"}, "", 3},
      {"between keys", {"ab\x1b[24;3Rcd"}, "abcd", 3},
      {"keys in the middle of its pieces", {"P\x1b[1;", "2R\r"}, "P\r", 2},
      {"an arrow key", {"\x1b[A"}, "\x1b[A", 0},
      {"an arrow key, then the answer", {"\x1b[B\x1b[5;2R"}, "\x1b[B", 2},
      {"Escape typed before it", {"\x1b\x1b[1;2R"}, "\x1b", 2},
      {"another final byte", {"\x1b[1;2X"}, "\x1b[1;2X", 0},
      {"no column", {"\x1b[1;R"}, "\x1b[1;R", 0},
      {"no row", {"\x1b[;2R"}, "\x1b[;2R", 0},
      {"numbers too long for a screen", {"\x1b[12345;2R"}, "\x1b[12345;2R", 0},
      {"a second answer is a key", {"\x1b[1;2R\x1b[1;3R"}, "\x1b[1;3R", 2},
      {"column 0 is the first", {"\x1b[1;0R"}, "", 1},
      // Sequences of the same grammar that are no answer: they pass whole.
      {"a private marker", {"\x1b[?1;2R"}, "\x1b[?1;2R", 0},
      {"a sub-parameter", {"\x1b[1:2;3R"}, "\x1b[1:2;3R", 0},
      {"an intermediate byte", {"\x1b[1;2 R"}, "\x1b[1;2 R", 0},
      {"a third number", {"\x1b[1;2;3R"}, "\x1b[1;2;3R", 0},
      {"a key's SS3 form", {"\x1bOR"}, "\x1bOR", 0},
      {"a control inside it, then the answer", {"\x1b[1;\r\x1b[2;4R"}, "\x1b[1;\r", 4},
      {"telnet's bytes are for the filter before it", {"\xff\xfb\x01Q"}, "\xff\xfb\x01Q", 0},
  };
  for (const Case& c : cases) {
    for (size_t room : {size_t{1200}, size_t{1}}) {
      SCOPED_TRACE(std::string(c.what) + ", room " + std::to_string(room));
      state = MemoryLine::State{};
      auto filter = filter_reading(c.reads);
      std::string keys = drain(*filter, room);
      clock.advance(hw::CursorReportFilter::kHoldSeconds);
      keys += drain(*filter, room);
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(filter->column(), c.column);
      EXPECT_EQ(filter->answered(), c.column != 0);
    }
  }
}

TEST_F(CursorReportFilterTest, ALoneEscapeIsHeldOnlyBriefly) {
  auto filter = filter_reading({"\x1b"});
  EXPECT_EQ(drain(*filter), "") << "it may begin the answer";
  clock.advance(hw::CursorReportFilter::kHoldSeconds / 2);
  EXPECT_EQ(drain(*filter), "");
  clock.advance(hw::CursorReportFilter::kHoldSeconds / 2);
  EXPECT_EQ(drain(*filter), "\x1b") << "the caller's own Escape";
}

TEST_F(CursorReportFilterTest, ALateAnswerIsStillTakenButNotForEver) {
  auto late = filter_reading({});
  clock.advance(hw::CursorReportFilter::kLateAnswerSeconds - 1);
  state.reads.push_back("\x1b[1;2R");
  EXPECT_EQ(drain(*late), "");
  EXPECT_EQ(late->column(), 2);

  state = MemoryLine::State{};
  auto too_late = filter_reading({});
  clock.advance(hw::CursorReportFilter::kLateAnswerSeconds);
  state.reads.push_back("\x1b[1;2R");
  EXPECT_EQ(drain(*too_late), "\x1b[1;2R") << "by then it can only be keys";
  EXPECT_FALSE(too_late->answered());
}

TEST_F(CursorReportFilterTest, SendsCarrierAndReleaseAreTheLineBelows) {
  auto filter = filter_reading({});
  EXPECT_TRUE(filter->send("\x1b[6n"));
  EXPECT_EQ(state.sent, "\x1b[6n");
  EXPECT_TRUE(filter->carrier());
  state.hang_up_after_reads = true;
  EXPECT_FALSE(filter->carrier());
  uint8_t b;
  EXPECT_EQ(filter->receive(&b, 1), -1);
  filter->release();
  EXPECT_TRUE(state.released);
}

}  // namespace
