// The last screen kept in a file: the ANSI form, replayed into a screen as a
// terminal would replay it under cat, shows the same cells.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hw/host/cp437.h"
#include "hw/console/screen.h"
#include "hw/console/screen_dump.h"
#include "support/door_harness.h"
#include "support/utf8_text.h"

namespace {

using hw::Cell;
using hw::Screen;

// The dump's UTF-8 back into PC bytes, as the local screen takes them.
std::string cp437_of_utf8(const std::string& text) {
  std::optional<std::u32string> chars = testing_support::decode_utf8(text);
  EXPECT_TRUE(chars) << "the dump is no valid UTF-8";
  std::string bytes;
  for (char32_t ch : chars.value_or(U"")) {
    // 00h and FFh show as blanks and come back as blanks.
    int pc = ch == U'\u00A0' ? ' ' : hw::unicode_to_cp437(ch);
    bytes.push_back(static_cast<char>(pc < 0 ? '?' : pc));
  }
  return bytes;
}

std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  size_t from = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    rows.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return rows;
}

// A screen with colours, blink, a coloured bar to the last column, box and
// block characters, and the blank cells the door leaves behind.
Screen busy_screen() {
  Screen s;
  s.write("\x1b[0;1;33;44m\xc9\xcd\xcd\xbb Title \x1b[0;5;31mblinks\x1b[0m plain");
  s.set_cursor(3, 1);
  s.write("\x1b[0;30;47m");
  for (int c = 1; c <= hw::kCols; ++c) s.write("\xb0");
  s.set_cursor(10, 40);
  s.write("\x1b[0;1;32m\x10 middle \x11\x1b[0;36m   ");
  s.set_cursor(24, 1);
  s.write("\x1b[0;1;37;41m status \x1b[0m");
  return s;
}

TEST(ScreenDump, TheAnsiFormReplaysToTheSameCells) {
  Screen original = busy_screen();
  std::vector<std::string> rows = rows_of(hw::screen_as_ansi(original));
  ASSERT_EQ(rows.size(), static_cast<size_t>(hw::kRows));
  for (int r = 1; r <= hw::kRows; ++r) {
    Screen replay;
    replay.set_cursor(1, 1);
    replay.write(cp437_of_utf8(rows[static_cast<size_t>(r - 1)]));
    for (int c = 1; c <= hw::kCols; ++c) {
      const Cell& want = original.cell(r, c);
      const Cell& got = replay.cell(1, c);
      // A blank on black looks the same whatever its foreground.
      bool blank = (want.ch == ' ') && (want.attr & 0x70) == 0;
      if (blank) {
        EXPECT_EQ(got.ch, ' ') << "row " << r << " column " << c;
        EXPECT_EQ(got.attr & 0x70, 0) << "row " << r << " column " << c;
      } else {
        EXPECT_EQ(got, want) << "row " << r << " column " << c;
      }
    }
  }
}

TEST(ScreenDump, EachRowStartsAndEndsWithTheNormalColours) {
  std::vector<std::string> rows = rows_of(hw::screen_as_ansi(busy_screen()));
  EXPECT_EQ(rows[0].rfind("\x1b[0;1;33;44m", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1], "\x1b[0m") << "an empty row is only the reset";
  for (const std::string& row : rows) EXPECT_EQ(row.substr(row.size() - 4), "\x1b[0m");
  // Blink, bright and both colours in one sequence; a colour is named once
  // for a run of cells.
  Screen s;
  s.write("\x1b[0;1;5;33;44mAB");
  EXPECT_EQ(rows_of(hw::screen_as_ansi(s))[0], "\x1b[0;1;5;33;44mAB\x1b[0m");
}

TEST(ScreenDump, TheFileNameChoosesTheForm) {
  testing_support::TempDoor dir;
  Screen s = busy_screen();
  for (const char* name : {"screen.ans", "SCREEN.ANS"}) {
    hw::dump_screen(dir.path(name), s);
    EXPECT_EQ(dir.read(name), hw::screen_as_ansi(s)) << name;
  }
  for (const char* name : {"screen.txt", "screen", "ans"}) {
    hw::dump_screen(dir.path(name), s);
    EXPECT_EQ(dir.read(name), hw::screen_as_text(s)) << name;
  }
  EXPECT_EQ(rows_of(hw::screen_as_text(s))[0].substr(0, 12), "\u2554\u2550\u2550\u2557");
}

}  // namespace
