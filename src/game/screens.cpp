// The game's fixed screens: the quiz frame the questions are written into,
// the title box above the main menu, the instructions, and the display-mode
// question for a caller whose BBS did not say the terminal does ANSI.
//
// The frame and the title box are drawn once as a picture of characters and
// paints; the mono text is the picture's rows joined by crlf, the colour text
// the same rows reached by cursor positioning with a colour change wherever
// the paint changes. So the two can never draw different pictures.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/ansi.h"
#include "door/input.h"
#include "door/more.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "game/game.h"
#include "hw/console/cursor_position.h"
#include "quizdb/game_state.h"

namespace {

// Code page 437 characters of the frames.
constexpr char kHorizontal = '\xc4';
constexpr char kVertical = '\xb3';
// Two of them are the PC glyphs of control codes, a diamond (04h) and an
// arrow (10h). A board that turns its doors' PC characters into UTF-8 for its
// callers may pass control codes on untranslated, and the caller sees nothing
// there, the row one column short: with trovell low glyphs=OFF the frame
// draws a small square (FEh) and a double arrow (AFh) in their place, which
// every PC terminal and every translation shows.
char light() { return game().low_glyphs ? '\x04' : '\xfe'; }
char arrow() { return game().low_glyphs ? '\x10' : '\xaf'; }
constexpr char kFullBlock = '\xdb';
constexpr char kLightShade = '\xb0';

enum Paint : uint8_t {
  kPlain,        // the blank ground outside the drawn parts
  kBars,         // black on red
  kLights,       // bright yellow on green
  kWindow,       // blue on white
  kBox,          // bright blue on black
  kLabel,        // bright green
  kGreeting,     // bright magenta on black
  kBlinkBlue,    // title box: blinking blue on cyan
  kBlinkCyan,    // title box: blinking cyan on blue, only ever after kBlinkBlue
  kInnerBorder,  // bright blue
  kTitle,        // bright yellow
  kPaintCount,
};

// The colour sequence of each paint, in the order above. The frames' own
// colour pairs are written out here, as the frames have always sent them
// (kBlinkCyan has no reset, so the blink before it stays).
constexpr std::array<const char*, kPaintCount> kPaintSequence = {
    ansi::kReset,    "\x1b[0;30;41m",   "\x1b[1;33;42m", "\x1b[0;34;47m",    ansi::kBrightBlue,   ansi::kBrightGreen,
    "\x1b[1;35;40m", "\x1b[0;5;34;46m", "\x1b[36;44m",   ansi::kBrightBlue, ansi::kBrightYellow,
};

// A picture of rows and columns counted from 1, as the screen counts them.
template <int Rows, int Cols>
class Picture {
 public:
  Picture() {
    for (auto& row : glyph_) row.fill(' ');
    for (auto& row : paint_) row.fill(kPlain);
    for (auto& row : colour_only_) row.fill(0);
  }

  void put(int row, int col, char c, Paint paint) { put(row, col, std::string_view(&c, 1), paint); }
  void put(int row, int col, std::string_view text, Paint paint) {
    for (char c : text) {
      glyph_[row][col] = c;
      paint_[row][col] = paint;
      ++col;
    }
  }
  void fill(int row, int from, int to, char c, Paint paint) {
    for (int col = from; col <= to; ++col) put(row, col, c, paint);
  }
  void fill_rows(int first, int last, int from, int to, char c, Paint paint) {
    for (int row = first; row <= last; ++row) fill(row, from, to, c, paint);
  }
  // A character only the colour text draws; the mono text has a blank there.
  void put_colour_only(int row, int col, char c, Paint paint) {
    colour_only_[row][col] = c;
    paint_[row][col] = paint;
  }

  std::string mono() const {
    std::string text;
    for (int row = 1; row <= Rows; ++row) {
      if (row > 1) text += session().crlf;
      text += std::string(&glyph_[row][1], Cols);
    }
    return text;
  }

  // Each row is a piece that begins with its own absolute cursor position, so
  // the line ends joining the pieces (when asked for) cannot move the drawing.
  // Columns before first_col are left as they are on the screen.
  std::string colour(int top_row, int first_col, bool joined_by_crlf) const {
    std::string text;
    for (int row = 1; row <= Rows; ++row) {
      if (row > 1 && joined_by_crlf) text += session().crlf;
      text += hw::cursor_position_short(top_row + row - 1, first_col);
      int current = -1;
      for (int col = first_col; col <= Cols; ++col) {
        if (paint_[row][col] != current) {
          current = paint_[row][col];
          text += kPaintSequence[current];
        }
        text += colour_only_[row][col] != 0 ? colour_only_[row][col] : glyph_[row][col];
      }
    }
    return text;
  }

 private:
  std::array<std::array<char, Cols + 1>, Rows + 1> glyph_;
  std::array<std::array<Paint, Cols + 1>, Rows + 1> paint_;
  std::array<std::array<char, Cols + 1>, Rows + 1> colour_only_;
};

// The quiz frame: 22 rows, drawn from column 1 (two blanks) to column 75.
// The quiz writes its values at fixed cells of it (play.cpp), so its geometry
// is fixed too: character 8,26; category 10,26; question 10,48; score 10,61;
// actor 12,26; title 14,26; messages 21,25.
using Frame = Picture<22, 75>;

void draw_bars_and_lights(Frame& f) {
  for (int row : {1, 2, 19, 20, 21, 22}) f.fill(row, 3, 75, kHorizontal, kBars);
  for (int row = 3; row <= 18; ++row) {
    f.fill(row, 3, 7, kHorizontal, kBars);
    f.fill(row, 71, 75, kHorizontal, kBars);
  }
  for (int row : {3, 18})
    for (int col = 8; col <= 70; ++col) f.put(row, col, col % 2 == 0 ? light() : ' ', kLights);
  for (int row = 4; row <= 17; ++row) {
    f.put(row, 8, light(), kLights);
    f.put(row, 70, light(), kLights);
  }
}

void draw_window(Frame& f) {
  f.fill_rows(5, 17, 10, 68, ' ', kWindow);
  f.fill(5, 10, 68, '\xcd', kWindow);
  f.fill(17, 10, 68, '\xcd', kWindow);
  for (int row = 6; row <= 16; ++row) {
    f.put(row, 10, "\xba", kWindow);
    f.put(row, 68, "\xba", kWindow);
  }
  f.put(5, 10, "\xc9", kWindow);
  f.put(5, 68, "\xbb", kWindow);
  f.put(17, 10, "\xc8", kWindow);
  f.put(17, 68, "\xbc", kWindow);
}

// The tab on the window's top line that holds the game's name.
void draw_title_tab(Frame& f) {
  f.fill(4, 24, 52, kHorizontal, kWindow);
  f.put(4, 24, "\xd6", kWindow);
  f.put(4, 52, "\xb7", kWindow);
  f.put(5, 24, "\xb9 The Dalvane Trovell Quiz  \xcc", kWindow);
  f.fill(6, 24, 52, kHorizontal, kWindow);
  f.put(6, 24, "\xd3", kWindow);
  f.put(6, 52, "\xbd", kWindow);
}

void draw_divider(Frame& f, int row, char joint) {
  f.fill(row, 12, 66, kHorizontal, kBox);
  f.put(row, 12, "\xc3", kBox);
  f.put(row, 66, "\xb4", kBox);
  if (joint != 0) {
    f.put(row, 36, joint, kBox);
    f.put(row, 52, joint, kBox);
  }
}

void label(Frame& f, int row, int col, std::string_view text, int arrow_col) {
  f.put(row, col, text, kLabel);
  f.put_colour_only(row, arrow_col, arrow(), kLabel);
}

void draw_answer_box(Frame& f) {
  f.fill_rows(7, 15, 12, 66, ' ', kBox);
  for (int row = 8; row <= 14; ++row) {
    f.put(row, 12, kVertical, kBox);
    f.put(row, 66, kVertical, kBox);
  }
  f.fill(7, 12, 66, kHorizontal, kBox);
  f.put(7, 12, "\xda", kBox);
  f.put(7, 66, "\xbf", kBox);
  draw_divider(f, 9, '\xc2');
  f.put(10, 36, kVertical, kBox);
  f.put(10, 52, kVertical, kBox);
  draw_divider(f, 11, '\xc1');
  draw_divider(f, 13, 0);
  f.fill(15, 12, 66, kHorizontal, kBox);
  f.put(15, 12, "\xc0", kBox);
  f.put(15, 66, "\xd9", kBox);
  label(f, 8, 14, "Character", 24);
  label(f, 10, 14, "Category", 24);
  label(f, 10, 38, "Question", 47);
  label(f, 10, 54, "Score", 60);
  label(f, 12, 14, "Actor", 24);
  label(f, 14, 14, "Title", 24);
}

void draw_message_box(Frame& f) {
  f.put(20, 24, "\xc2", kBars);
  f.put(20, 52, "\xc2", kBars);
  f.put(21, 24, "\xb4", kBars);
  f.put(21, 52, "\xc3", kBars);
  f.put(22, 24, "\xc1", kBars);
  f.put(22, 52, "\xc1", kBars);
  std::string greeting = "    Welcome to TROVELL!";
  greeting.resize(27, ' ');
  f.put(21, 25, greeting, kGreeting);
}

Frame play_frame() {
  Frame f;
  draw_bars_and_lights(f);
  draw_window(f);
  draw_title_tab(f);
  draw_answer_box(f);
  draw_message_box(f);
  return f;
}

// The title box: 42 columns by 7 rows, full blocks outside, light shade
// inside, the game's name in the middle row.
using TitleBox = Picture<7, 44>;

TitleBox title_box() {
  TitleBox b;
  for (int col = 3; col <= 44; ++col) {
    // The outer blocks take the two blinking colours in turn, block by block;
    // the second sequence only changes the colours, so it always follows the
    // first and keeps its blink.
    Paint blink = col % 2 == 1 ? kBlinkBlue : kBlinkCyan;
    for (int row = 1; row <= 7; ++row)
      if (row == 1 || row == 7 || col <= 4 || col >= 43) b.put(row, col, kFullBlock, blink);
  }
  for (int row : {2, 6}) b.fill(row, 5, 42, kLightShade, kInnerBorder);
  for (int row = 3; row <= 5; ++row) {
    b.fill(row, 5, 7, kLightShade, kInnerBorder);
    b.fill(row, 8, 39, ' ', kInnerBorder);
    b.fill(row, 40, 42, kLightShade, kInnerBorder);
  }
  std::string title = "   The Dalvane Trovell Quiz";
  title.resize(32, ' ');
  b.put(4, 8, title, kTitle);
  return b;
}

std::string instructions(int32_t game_over_limit) {
  const std::string& b = session().crlf;
  std::string text;
  text += "                         `The Dalvane Trovell Quiz" + b;
  text += "*@                         -------------------------" + b;
  text += b;
  text += "@YOUR GOAL}" + b;
  text += "The object of the game is to identify fictional characters from movies," + b;
  text += "television, radio, and the stage.  When you see the name of the fictional" + b;
  text += "character, you then have a chance to enter the name of the actor who played" + b;
  text += "the role.  Next enter the title of the show.  For example, if the character" + b;
  text += "shown is {RHETT BUTLER}, the category Movies, then the correct answers would be:" + b;
  text += b;
  text += "`CLARK GABLE" + b;
  text += "`GONE WITH THE WIND" + b;
  text += b;
  text += "}There may be multiple answers, but only the answer that fits the blanks" + b;
  text += "will be counted as correct." + b;
  text += b;
  text += "@The RULES}" + b;
  text += "You get a point for each correct answer given." + b;
  text += "You may continue entering answers until you miss" + number_text(game_over_limit) + " questions!";
  return text;
}

}  // namespace

void draw_menu() {
  session().routine_name = "draw.menu";
  Frame frame = play_frame();
  game().play_frame_mono = frame.mono();
  game().play_frame_color = frame.colour(1, 1, true) + ansi::kReset;
  TitleBox box = title_box();
  game().title_box_mono = box.mono();
  // Drawn at rows 2 to 8 from column 3, one row lower than the mono box.
  game().title_box_color = box.colour(2, 3, false) + hw::cursor_position_short(9, 1) + ansi::kReset;
  game().instructions_text = instructions(game().game_over_limit);
}

void color_pick() {
  session().routine_name = "color.pick";
  game().display_mode = 0;
  session().mono_layout = false;
  session().plain_layout = false;
  const std::string& b = session().crlf;
  const std::string prompt = "Select Display Option:" + b + b + "[1] IBM ANSI Color" + b + b + "[2] IBM ANSI Mono" + b +
                             b + "[3] Plain Text (ascii)" + b + b + " ->";
  for (;;) {
    color_print(prompt, kNoBell, kSameLine);
    std::string choice = "    ";
    line_input(choice);
    if (choice == "1") {
      session().ansi_mode = 1;
      return;
    }
    if (choice == "2") {
      session().ansi_mode = 0;
      session().mono_layout = true;
      // The reset and then a semicolon, which the caller sees: kept as the
      // door has always sent it.
      color_print(std::string(ansi::kReset) + ";", kNoBell, kSameLine);
      return;
    }
    if (choice == "3") {
      session().ansi_mode = 0;
      game().display_mode = 1;
      session().plain_layout = true;
      return;
    }
    clear_screen();
  }
}

void info() {
  session().routine_name = "info";
  color_print(game().instructions_text + session().crlf, kNoBell, kEndLine);
  press_any_key();
}
