// The fixed screens as the local screen shows them: the quiz frame in colour
// and in mono, the title box, the instructions, and the display-mode choice.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "door/output.h"
#include "door/session.h"
#include "game/game.h"
#include "game/quiz_caller.h"
#include "hw/io/io.h"
#include "quizdb/game_state.h"
#include "support/fresh_door.h"

namespace {

using namespace quiz_testing;

using Rows = std::vector<std::string>;

class FixedScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session().crlf = "\r\n";
    session().local_mode = true;
    SETLOCAL(&session().local_mode);
    game().game_over_limit = 5;
    game().low_glyphs = true;
    draw_menu();
  }
  void TearDown() override { game().low_glyphs = true; }
  testing_support::FreshDoor fresh;
  std::optional<hw::Console> afresh;  // the screen of the last drawn()

  // What a text draws on a fresh screen, with colour on or off; the screen
  // stays for the test to look at.
  Rows drawn(const std::string& text, int16_t ansi) {
    afresh.emplace();
    session().ansi_mode = ansi;
    color_print(text, kNoBell, kSameLine);
    Rows rows;
    for (int r = 1; r <= hw::kRows; ++r) rows.push_back(screen().row_text(r));
    return rows;
  }
};

const std::array<std::pair<int, int>, 6> kArrows = {{{8, 24}, {10, 24}, {10, 47}, {10, 60}, {12, 24}, {14, 24}}};

TEST_F(FixedScreenTest, ColourAndMonoFramesDrawTheSamePicture) {
  Rows colour = drawn(game().play_frame_color, 1);
  Rows mono = drawn(game().play_frame_mono, 0);
  // Only the colour frame has the arrows after the labels.
  for (auto [row, col] : kArrows) {
    EXPECT_EQ(colour[row - 1][col - 1], '\x10') << row << "," << col;
    EXPECT_EQ(mono[row - 1][col - 1], ' ') << row << "," << col;
    colour[row - 1][col - 1] = ' ';
  }
  for (int r = 1; r <= hw::kRows; ++r) EXPECT_EQ(colour[r - 1], mono[r - 1]) << "row " << r;
  // 22 rows, each from two blanks to column 75.
  for (int r = 1; r <= 22; ++r) {
    EXPECT_EQ(mono[r - 1].substr(0, 2), "  ") << r;
    EXPECT_NE(mono[r - 1][74], ' ') << r;
    EXPECT_EQ(mono[r - 1].substr(75), std::string(5, ' ')) << r;
  }
  EXPECT_EQ(mono[22], std::string(80, ' '));
}

struct Glyph {
  int row, col;
  std::string text;
};

TEST_F(FixedScreenTest, FrameGeometry) {
  const Glyph expected[] = {
      // bars and lights
      {1, 3, std::string(73, '\xc4')},
      {2, 3, std::string(73, '\xc4')},
      {19, 3, std::string(73, '\xc4')},
      {3, 3, "\xc4\xc4\xc4\xc4\xc4\x04 \x04"},
      {3, 68, "\x04 \x04\xc4\xc4\xc4\xc4\xc4"},
      {18, 3, "\xc4\xc4\xc4\xc4\xc4\x04 \x04"},
      {4, 3, "\xc4\xc4\xc4\xc4\xc4\x04 "},
      {17, 69, " \x04\xc4\xc4\xc4\xc4\xc4"},
      // the title tab
      {4, 24, "\xd6" + std::string(27, '\xc4') + "\xb7"},
      {5, 10,
       "\xc9" + std::string(13, '\xcd') + "\xb9 The Dalvane Trovell Quiz  \xcc" + std::string(15, '\xcd') + "\xbb"},
      {6, 10,
       "\xba" + std::string(13, ' ') + "\xd3" + std::string(27, '\xc4') + "\xbd" + std::string(15, ' ') + "\xba"},
      // the window and the answer box
      {7, 10, "\xba \xda" + std::string(53, '\xc4') + "\xbf \xba"},
      {8, 12, "\xb3 Character"},
      {8, 66, "\xb3"},
      {9, 12,
       "\xc3" + std::string(23, '\xc4') + "\xc2" + std::string(15, '\xc4') + "\xc2" + std::string(13, '\xc4') + "\xb4"},
      {10, 12, "\xb3 Category"},
      {10, 36, "\xb3 Question"},
      {10, 52, "\xb3 Score"},
      {10, 66, "\xb3"},
      {11, 12,
       "\xc3" + std::string(23, '\xc4') + "\xc1" + std::string(15, '\xc4') + "\xc1" + std::string(13, '\xc4') + "\xb4"},
      {12, 12, "\xb3 Actor"},
      {13, 12, "\xc3" + std::string(53, '\xc4') + "\xb4"},
      {14, 12, "\xb3 Title"},
      {15, 12, "\xc0" + std::string(53, '\xc4') + "\xd9"},
      {16, 10, "\xba" + std::string(57, ' ') + "\xba"},
      {17, 10, "\xc8" + std::string(57, '\xcd') + "\xbc"},
      // the message box
      {20, 3, std::string(21, '\xc4') + "\xc2" + std::string(27, '\xc4') + "\xc2" + std::string(23, '\xc4')},
      {21, 3, std::string(21, '\xc4') + "\xb4    Welcome to TROVELL!    \xc3" + std::string(23, '\xc4')},
      {22, 3, std::string(21, '\xc4') + "\xc1" + std::string(27, '\xc4') + "\xc1" + std::string(23, '\xc4')},
  };
  Rows mono = drawn(game().play_frame_mono, 0);
  for (const Glyph& g : expected)
    EXPECT_EQ(mono[g.row - 1].substr(g.col - 1, g.text.size()), g.text) << g.row << "," << g.col;
  // The cells the quiz writes into are blank in the frame.
  for (auto [row, col, len] : std::initializer_list<std::array<int, 3>>{
           {8, 26, 30}, {10, 26, 10}, {10, 48, 4}, {10, 61, 5}, {12, 26, 25}, {14, 26, 40}})
    EXPECT_EQ(mono[row - 1].substr(col - 1, len), std::string(len, ' ')) << row << "," << col;
}

// trovell low glyphs=OFF: the same frame, with the two glyphs of control
// codes (the diamonds, 04h, and the arrows, 10h) drawn with PC characters
// from 80h up, and no other byte below 20h in it but the line ends and the
// colour sequences' Escape.
TEST_F(FixedScreenTest, WithoutLowGlyphsTheFrameDrawsSquaresAndDoubleArrowsInTheirCells) {
  Rows with = drawn(game().play_frame_color, 1);
  game().low_glyphs = false;
  draw_menu();
  Rows without = drawn(game().play_frame_color, 1);
  for (int r = 1; r <= hw::kRows; ++r)
    for (int c = 1; c <= hw::kCols; ++c) {
      char was = with[r - 1][c - 1], now = without[r - 1][c - 1];
      char expected = was == '\x04' ? '\xfe' : was == '\x10' ? '\xaf' : was;
      EXPECT_EQ(now, expected) << r << "," << c;
    }
  EXPECT_EQ(with[2][7], '\x04') << "the lights are diamonds by default";
  for (const std::string* text : {&game().play_frame_color, &game().play_frame_mono})
    for (char c : *text)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n' || c == '\x1b')
          << "byte " << static_cast<int>(c);
}

TEST_F(FixedScreenTest, FrameColours) {
  drawn(game().play_frame_color, 1);
  struct {
    int row, col;
    uint8_t attr;
  } expected[] = {
      {1, 3, 0x40},  {20, 24, 0x40}, {4, 72, 0x40},   // bars: black on red
      {3, 8, 0x2E},  {3, 9, 0x2E},   {12, 70, 0x2E},  // lights: bright yellow on green
      {5, 10, 0x71}, {6, 30, 0x71},  {5, 26, 0x71},   // window and tab: blue on white
      {16, 40, 0x71}, {7, 12, 0x09}, {12, 40, 0x09},  // answer box: bright blue on black
      {8, 14, 0x0A}, {10, 47, 0x0A},                  // labels and arrows: bright green
      {21, 29, 0x0D},                                 // greeting: bright magenta on black
  };
  for (const auto& e : expected)
    EXPECT_EQ(screen().cell(e.row, e.col).attr, e.attr) << e.row << "," << e.col;
  EXPECT_EQ(screen().attr(), hw::kNormalAttr);  // the frame ends with a reset
}

// ESC [ row H: a piece that begins at an absolute row.
bool starts_with_row_position(const std::string& text) {
  if (text.rfind("\x1b[", 0) != 0) return false;
  size_t i = 2;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > 2 && i < text.size() && text[i] == 'H';
}

// The colour frame's pieces are joined by line ends; every piece begins at an
// absolute position, so the line ends never move the drawing, and the mono
// frame is nothing but text and line ends.
TEST_F(FixedScreenTest, FrameTextsAreJoinedByLineEnds) {
  const std::string& colour = game().play_frame_color;
  size_t joins = 0;
  for (size_t at = colour.find("\r\n"); at != std::string::npos; at = colour.find("\r\n", at + 2), ++joins)
    EXPECT_TRUE(starts_with_row_position(colour.substr(at + 2, 8))) << at;
  EXPECT_EQ(joins, 21u);
  EXPECT_EQ(colour.substr(colour.size() - 4), "\x1b[0m");
  const std::string& mono = game().play_frame_mono;
  EXPECT_EQ(mono.find('\x1b'), std::string::npos);
  EXPECT_EQ(mono.size(), 22u * 75 + 21 * 2);
}

TEST_F(FixedScreenTest, TitleBoxInColourIsTheMonoBoxOneRowLower) {
  Rows colour = drawn(game().title_box_color, 1);
  EXPECT_EQ(screen().cursor_row(), 9);
  EXPECT_EQ(screen().cursor_col(), 1);
  EXPECT_EQ(screen().attr(), hw::kNormalAttr);
  std::string title = "   The Dalvane Trovell Quiz";
  title.resize(32, ' ');
  const std::string shade(3, '\xb0'), full(2, '\xdb');
  const Rows box = {std::string(42, '\xdb'),        full + std::string(38, '\xb0') + full,
                    full + shade + std::string(32, ' ') + shade + full, full + shade + title + shade + full,
                    full + shade + std::string(32, ' ') + shade + full, full + std::string(38, '\xb0') + full,
                    std::string(42, '\xdb')};
  for (int r = 0; r < 7; ++r) EXPECT_EQ(colour[r + 1], "  " + box[r] + std::string(36, ' ')) << r;
  EXPECT_EQ(colour[0], std::string(80, ' '));

  // Blinking blue on cyan and cyan on blue, block by block.
  for (int col = 3; col <= 44; ++col) {
    uint8_t expected = col % 2 == 1 ? 0xB1 : 0x93;
    EXPECT_EQ(screen().cell(2, col).attr, expected) << col;
    EXPECT_EQ(screen().cell(8, col).attr, expected) << col;
  }
  for (int row = 3; row <= 7; ++row) {
    EXPECT_EQ(screen().cell(row, 3).attr, 0xB1);
    EXPECT_EQ(screen().cell(row, 4).attr, 0x93);
    EXPECT_EQ(screen().cell(row, 43).attr, 0xB1);
    EXPECT_EQ(screen().cell(row, 44).attr, 0x93);
  }
  EXPECT_EQ(screen().cell(3, 5).attr, 0x09);   // inner border: bright blue
  EXPECT_EQ(screen().cell(5, 11).attr, 0x0E);  // the title: bright yellow

  Rows mono = drawn(game().title_box_mono, 0);
  for (int r = 0; r < 7; ++r) EXPECT_EQ(mono[r], "  " + box[r] + std::string(36, ' ')) << r;
  EXPECT_EQ(game().title_box_mono.find('\x1b'), std::string::npos);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  return lines;
}

TEST_F(FixedScreenTest, InstructionsNameTheExampleAndTheLimit) {
  std::vector<std::string> lines = lines_of(game().instructions_text);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[8], "shown is {RHETT BUTLER}, the category Movies, then the correct answers would be:");
  EXPECT_EQ(lines[8].size(), 80u);
  EXPECT_EQ(lines[10], "`CLARK GABLE");
  EXPECT_EQ(lines[11], "`GONE WITH THE WIND");
  EXPECT_EQ(lines[18], "You may continue entering answers until you miss 5 questions!");
  // Built with the setting as it is when the screens are made.
  game().game_over_limit = 0;
  draw_menu();
  EXPECT_EQ(lines_of(game().instructions_text)[18], "You may continue entering answers until you miss 0 questions!");
}

TEST(InstructionsTest, ViewShowsThemAndWaitsForAKey) {
  TempDoor door;
  door.write_local_ini(7);
  door.write_questions(three_questions());
  DoorHarness h;
  QuizCaller c(h, three_questions());
  c.type("v");
  c.then([] {
    EXPECT_EQ(trim_right(screen().row_text(1)), "                         The Dalvane Trovell Quiz");
    EXPECT_EQ(screen().cell(1, 26).attr, 0x0A);  // bright green
    EXPECT_EQ(trim_right(screen().row_text(9)),
              "shown is RHETT BUTLER, the category Movies, then the correct answers would be:");
    EXPECT_EQ(trim_right(screen().row_text(11)), "CLARK GABLE");
    EXPECT_EQ(trim_right(screen().row_text(19)), "You may continue entering answers until you miss 7 questions!");
    EXPECT_EQ(trim_right(screen().row_text(21)), "                         Press [ Any Key ] to Continue");
    return "";
  });
  c.then([] {
    EXPECT_TRUE(on_screen("  Would you like to:"));
    return "Q";
  });
  EXPECT_EQ(h.run({"NODE=1", "LOCAL"}, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.steps_left(), 0u);
}

struct PickCase {
  const char* name;
  std::vector<std::string> typed;
  int16_t ansi_mode;
  int32_t display_mode;
  int title_row;  // 0: no title box
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class ColorPickTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(ColorPickTest, ChoiceSetsTheDisplay) {
  const PickCase& p = GetParam();
  TempDoor door;
  door.write_local_ini();
  door.write_questions(three_questions());
  DoorHarness h;
  QuizCaller c(h, three_questions());
  for (const std::string& typed : p.typed) {
    c.then([typed] {
      const char* prompt[] = {"Select Display Option:", "", "[1] IBM ANSI Color", "", "[2] IBM ANSI Mono", "",
                              "[3] Plain Text (ascii)", "", " ->"};
      for (int r = 1; r <= 9; ++r) EXPECT_EQ(trim_right(screen().row_text(r)), prompt[r - 1]) << r;
      return typed;
    });
  }
  c.then([&] {
    for (int r = 1; r <= 9; ++r) {
      bool box_row = p.title_row != 0 && r >= p.title_row && r < p.title_row + 7;
      EXPECT_EQ(screen().row_text(r).substr(2, 2) == "\xdb\xdb", box_row) << r;
    }
    return "Q";
  });
  EXPECT_EQ(h.run({"NODE=1", "LOCAL", "COLOR", "OFF"}, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.steps_left(), 0u);
  EXPECT_EQ(session().ansi_mode, p.ansi_mode);
  EXPECT_EQ(game().display_mode, p.display_mode);
}

INSTANTIATE_TEST_SUITE_P(Choices, ColorPickTest,
                         ::testing::Values(PickCase{"Colour", {"1"}, 1, 0, 2},
                                           PickCase{"ColourThenBlank", {"1 "}, 1, 0, 2},
                                           PickCase{"Mono", {"2"}, 0, 0, 1},
                                           PickCase{"Plain", {"3"}, 0, 1, 0},
                                           PickCase{"AskedAgain", {" 1", "4", "", "2"}, 0, 0, 1}),
                         [](const auto& info) { return info.param.name; });

// After "2" the quiz is positioned exactly as in colour, in the mono frame.
TEST(MonoDisplayTest, QuizUsesTheFramePositions) {
  TempDoor door;
  door.write_local_ini();
  door.write_questions(three_questions());
  DoorHarness h;
  QuizCaller c(h, three_questions());
  c.type("2");
  c.type("P");
  c.then([&] {
    const QuestionRecord& q = c.asked();
    EXPECT_EQ(cells(8, 14, 9), "Character");
    EXPECT_EQ(cells(8, 24, 1), " ");  // no arrow
    EXPECT_EQ(cells(8, 26, 30), q.character);
    EXPECT_EQ(cells(10, 26, 10), "Movie     ");
    EXPECT_EQ(cells(10, 48, 2), " 1");
    EXPECT_EQ(cells(10, 61, 2), " 0");
    EXPECT_EQ(cells(12, 25, 2), " \xb0");
    EXPECT_EQ(cells(14, 25, 2), " \xb0");
    EXPECT_EQ(screen().cursor_row(), 12);
    EXPECT_EQ(screen().cursor_col(), 26);
    return "QUIT";
  });
  c.type("N");
  c.type("");
  EXPECT_EQ(h.run({"NODE=1", "LOCAL", "COLOR", "OFF"}, door.ini_path()), 0);
  EXPECT_FALSE(h.script_ended());
  EXPECT_EQ(c.steps_left(), 0u);
}

}  // namespace
