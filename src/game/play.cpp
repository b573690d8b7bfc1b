// One quiz: the questions in a fresh random order, each asking for the actor
// and the title, until the misses reach the limit, the questions run out, or
// the player types QUIT. Drawn into the full-screen frame of screens.cpp at
// its fixed cells, or line by line for a plain-text caller.
#include <cstdint>
#include <random>
#include <string>

#include "door/ansi.h"
#include "door/input.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "game/game.h"
#include "game/run.h"
#include "hw/console/console.h"
#include "hw/console/cursor_position.h"
#include "hw/host/clock.h"
#include "hw/io/io.h"
#include "quizdb/game_state.h"
#include "quizdb/questions.h"

namespace {

const char* const kQuizOver = " Quiz Over! Press [ENTER] ";

// Seconds since midnight, as the door has always seeded its shuffle, unless
// whoever started the door chose a seed (game/run.h).
void seed_shuffle() {
  Run& run = Run::in_force();
  if (run.choices.shuffle_seed != 0) {
    run.shuffle.seed(run.choices.shuffle_seed);
    return;
  }
  hw::LocalTime t = hw::clock().local_now();
  run.shuffle.seed(static_cast<unsigned>(t.hour * 3600 + t.minute * 60 + t.second));
}

// Uniform over [0, 1): a 32-bit draw divided by 2^32 is exact in a double.
double uniform() { return static_cast<double>(Run::in_force().shuffle()) / 4294967296.0; }

// Positions 1 to n + 1 - i of the pool hold the records not yet drawn; each
// draw takes one of them and refills its place with the last one in play.
void shuffle_questions() {
  int n = game().question_count;
  if (game().question_order.size() < static_cast<size_t>(n) + 1) game().question_order.resize(n + 1);
  if (game().question_pool.size() < static_cast<size_t>(n) + 1) game().question_pool.resize(n + 1);
  seed_shuffle();
  for (int i = 1; i <= n; ++i) game().question_pool[i] = static_cast<float>(i);
  for (int i = 1; i <= n; ++i) {
    int in_play = n + 1 - i;
    int r = static_cast<int>(in_play * uniform()) + 1;
    if (r > in_play) r = in_play;
    game().question_order[i] = game().question_pool[r];
    game().question_pool[r] = game().question_pool[in_play];
  }
}

// Letters, digits and "@" are hidden; blanks and punctuation show, so the
// player sees how the answer is made up.
std::string answer_mask(const std::string& answer, char mask) {
  std::string shown = answer;
  for (char& c : shown) {
    unsigned char code = static_cast<unsigned char>(c);
    if ((code >= 48 && code <= 57) || (code >= 64 && code <= 90)) c = mask;
  }
  return shown;
}

enum class Answer { Quit, Right, Wrong };

struct Quiz {
  float number = 0;  // of the question being asked
  float misses = 0;
  std::string category;
  std::string actor;  // the decoded answers, right-trimmed
  std::string title;

  // What the caller's screen shows besides, so that it can be drawn again
  // as it stood after a sysop's break.
  int32_t score_before = 0;  // shown above the answers in the plain layout
  bool asking_title = false;
  std::string actor_typed;   // the actor's field as typed, once answered
  std::string door_note;     // the door's last message in the frame
  bool door_note_sysop_only = false;
  int breaks_drawn = 0;      // sysop_breaks() when the screen was last whole

  void count(Answer a) {
    if (a == Answer::Right)
      ++game().player_score;
    else
      ++misses;
  }
};

// The player can type at most as many characters as the answer has.
Answer ask(const std::string& answer, FieldScreen& screen) {
  std::string field(answer.size(), ' ');
  line_input(field, screen);
  if (field == "QUIT") return Answer::Quit;
  return field == answer ? Answer::Right : Answer::Wrong;
}

void take_category(Quiz& q) {
  // Any other letter leaves the category of the question before.
  const std::string& type = game().question_record.work_type;
  if (type == "M") q.category = "Movie     ";
  if (type == "R") q.category = "Radio     ";
  if (type == "S") q.category = "Stage     ";
  if (type == "T") q.category = "Television";
}

std::string score_text() { return number_text(game().player_score); }

void show_score_in_frame() {
  GOTOXY(10, 61);
  ansi_print(ansi::kBrightWhite);
  color_print(score_text(), kNoBell, kSameLine);
}

void show_question_in_frame(const Quiz& q) {
  ansi_print(ansi::kBrightYellow);
  GOTOXY(8, 26);
  color_print(game().question_record.character, kNoBell, kEndLine);
  GOTOXY(10, 26);
  color_print(q.category, kNoBell, kEndLine);
  GOTOXY(10, 48);
  ansi_print(ansi::kBrightWhite);
  color_print(number_text(static_cast<long>(q.number)), kNoBell, kEndLine);
  GOTOXY(10, 61);
  ansi_print(ansi::kBrightWhite);
  color_print(score_text() + session().crlf + session().crlf, kNoBell, kEndLine);
  GOTOXY(12, 26);
  color_print(std::string(25, ' '), kNoBell, kSameLine);
  GOTOXY(12, 26);
  ansi_print(ansi::kBrightWhite);
  color_print(answer_mask(q.actor, '\xb0'), kNoBell, kSameLine);
  GOTOXY(14, 26);
  color_print(std::string(40, ' '), kNoBell, kSameLine);
  ansi_print(ansi::kBrightWhite);
  GOTOXY(14, 26);
  color_print(answer_mask(q.title, '\xb0'), kNoBell, kSameLine);
}

constexpr int kActorRow = 12;
constexpr int kTitleRow = 14;
constexpr int kFieldCol = 26;
// The free row below the frame, where the door's own messages go while the
// frame is up: none of them fits the 27 columns of the message cell.
constexpr int kNoteRow = 23;

const char* const kTypeQuit = "   Type QUIT to End Quiz!  ";

void show_type_quit() {
  GOTOXY(21, 25);
  ansi_print(ansi::kBrightCyan);
  color_print(kTypeQuit, kNoBell, kSameLine);
}

int field_row(const Quiz& q) { return q.asking_title ? kTitleRow : kActorRow; }

// For what only the sysop's screen gets: the colour the caller's would get.
std::string colour(const char* sequence) { return session().ansi_mode == 1 ? sequence : ""; }

// The door's message on one line of the frame: its line ends dropped, centred.
std::string note_line(const std::string& text) {
  std::string line;
  for (char c : text)
    if (c != '\r' && c != '\n') line += c;
  size_t first = line.find_first_not_of(' ');
  line = first == std::string::npos ? std::string() : trim_right(line.substr(first));
  return line.substr(0, hw::kCols - 1);
}

void show_note_in_frame(const Quiz& q) {
  if (q.door_note.empty()) return;
  std::string line = note_line(q.door_note);
  int col = static_cast<int>(hw::kCols - line.size()) / 2 + 1;
  std::string blank(hw::kCols - 1, ' ');
  if (q.door_note_sysop_only) {
    hw::write_local(hw::cursor_position(kNoteRow, 1) + blank + hw::cursor_position(kNoteRow, col) +
                    colour(ansi::kBrightRed) + line);
    return;
  }
  GOTOXY(kNoteRow, 1);
  SENDTEXT(blank);
  GOTOXY(kNoteRow, static_cast<int16_t>(col));
  ansi_print(ansi::kBrightRed);
  SENDTEXT(line);
}

void cursor_back(int row, int col, bool sysop_only) {
  if (sysop_only) {
    hw::write_local(hw::cursor_position(row, col) + colour(ansi::kBrightWhite));
    return;
  }
  GOTOXY(static_cast<int16_t>(row), static_cast<int16_t>(col));
  ansi_print(ansi::kBrightWhite);
}

// The frame as it stood when a chat or a shell broke in: the question, the
// answers so far, the message cell, the door's note, and the field with what
// was typed in it.
void redraw_frame(Quiz& q, const std::string& typed) {
  clear_screen();
  color_print(session().ansi_mode == 1 ? game().play_frame_color : game().play_frame_mono, kNoBell, kSameLine);
  // The cell keeps the frame's greeting until the first question is done.
  if (q.number > 1) show_type_quit();
  show_question_in_frame(q);
  if (q.asking_title) {
    GOTOXY(kActorRow, kFieldCol);
    ansi_print(ansi::kBrightWhite);
    SENDTEXT(q.actor_typed);
  }
  show_note_in_frame(q);
  GOTOXY(static_cast<int16_t>(field_row(q)), kFieldCol);
  ansi_print(ansi::kBrightWhite);
  SENDTEXT(typed);
  q.breaks_drawn = sysop_breaks();
}

// A door message while a field of the frame is typed: below the frame, and
// the cursor back where the typing goes on.
FieldScreen frame_prompt(Quiz& q, int row, int col) {
  FieldScreen f;
  f.show_message = [&q, row, col](const std::string& text, bool sysop_only, const std::string& typed) {
    q.door_note = text;
    q.door_note_sysop_only = sysop_only;
    show_note_in_frame(q);
    cursor_back(row, col + static_cast<int>(typed.size()), sysop_only);
  };
  return f;
}

// An answer's field: a sysop's break is no answer, the frame comes again.
FieldScreen frame_field(Quiz& q) {
  FieldScreen f = frame_prompt(q, field_row(q), kFieldCol);
  f.redraw = [&q](const std::string& typed) { redraw_frame(q, typed); };
  return f;
}

// The one-key prompts of the frame ("Quiz Over! Press [ENTER]"): a break's
// Enter ends them as it ends any other prompt.
void press_enter_in_frame(Quiz& q, int col) {
  std::string enter = " ";
  FieldScreen screen = frame_prompt(q, 21, col);
  line_input(enter, screen);
}

// A break at a line end (while the frame was drawn, or after an answer)
// has drawn over the frame as well.
void frame_whole_again(Quiz& q) {
  if (sysop_breaks() != q.breaks_drawn) redraw_frame(q, "");
}

Answer ask_field_in_frame(Quiz& q, const std::string& answer) {
  frame_whole_again(q);
  GOTOXY(static_cast<int16_t>(field_row(q)), kFieldCol);
  if (!q.asking_title) ansi_print(ansi::kBrightWhite);
  FieldScreen screen = frame_field(q);
  Answer a = ask(answer, screen);
  if (!q.asking_title) q.actor_typed = screen.typed;
  return a;
}

// False when the player quit.
bool ask_in_frame(Quiz& q) {
  q.asking_title = false;
  q.breaks_drawn = sysop_breaks();
  Answer a = ask_field_in_frame(q, q.actor);
  if (a == Answer::Quit) return false;
  GOTOXY(21, 25);
  q.count(a);
  show_score_in_frame();

  q.asking_title = true;
  a = ask_field_in_frame(q, q.title);
  if (a == Answer::Quit) {
    // Only here does a QUIT get a prompt, in cyan and one column further
    // right than the quiz-over prompt, without the bell.
    GOTOXY(21, 26);
    ansi_print(ansi::kBrightCyan);
    color_print(kQuizOver, kNoBell, kSameLine);
    press_enter_in_frame(q, 26 + static_cast<int>(std::string(kQuizOver).size()));
    clear_screen();
    return false;
  }
  GOTOXY(21, 25);
  q.count(a);
  show_score_in_frame();

  show_type_quit();
  return true;
}

// The mask, then backspaces back to its start, so typing overwrites it.
std::string plain_prompt(const char* label, const std::string& answer) {
  return label + answer_mask(answer, '#') + std::string(answer.size(), '\b');
}

void show_question_plain(const Quiz& q) {
  clear_screen();
  ansi_print(ansi::kBrightYellow);
  color_print("Type QUIT to end the Quiz..." + session().crlf, kNoBell, kEndLine);
  color_print("Character: ", kNoBell, kSameLine);
  color_print(game().question_record.character, kNoBell, kEndLine);
  color_print("Category : ", kNoBell, kSameLine);
  color_print(q.category, kNoBell, kEndLine);
  color_print("Question :", kNoBell, kSameLine);
  color_print(number_text(static_cast<long>(q.number)), kNoBell, kEndLine);
  // The score before this question; the next question shows the new one.
  color_print("Score    :", kNoBell, kSameLine);
  color_print(number_text(q.score_before) + session().crlf + session().crlf, kNoBell, kEndLine);
}

const char* const kActorLabel = "Actor    : ";
const char* const kTitleLabel = "Title    : ";

void prompt_plain(const Quiz& q, const std::string& typed) {
  color_print(q.asking_title ? plain_prompt(kTitleLabel, q.title) : plain_prompt(kActorLabel, q.actor), kNoBell,
              kSameLine);
  SENDTEXT(typed);
}

// Line by line there is no frame to keep: after a break the question is
// shown again, and after a message the prompt, so the typing goes on in
// the field.
FieldScreen plain_field(Quiz& q) {
  FieldScreen f;
  f.redraw = [&q](const std::string& typed) {
    show_question_plain(q);
    if (q.asking_title) {
      color_print(plain_prompt(kActorLabel, q.actor), kNoBell, kSameLine);
      SENDTEXT(q.actor_typed);
      new_lines(2);
    }
    prompt_plain(q, typed);
  };
  f.show_message = [&q](const std::string& text, bool sysop_only, const std::string& typed) {
    if (!sysop_only) {
      SENDTEXT(text);
      prompt_plain(q, typed);
      return;
    }
    // The caller saw nothing: only the sysop's screen needs the prompt again.
    std::string prompt = q.asking_title ? plain_prompt(kTitleLabel, q.title) : plain_prompt(kActorLabel, q.actor);
    hw::write_local(text + expand_markup(prompt, session().ansi_mode == 1) + typed);
  };
  return f;
}

bool ask_plain(Quiz& q) {
  q.asking_title = false;
  prompt_plain(q, "");
  FieldScreen actor = plain_field(q);
  Answer a = ask(q.actor, actor);
  if (a == Answer::Quit) return false;
  q.actor_typed = actor.typed;
  q.count(a);
  new_lines(1);
  q.asking_title = true;
  prompt_plain(q, "");
  FieldScreen title = plain_field(q);
  a = ask(q.title, title);
  if (a == Answer::Quit) return false;
  q.count(a);
  return true;
}

void quiz_over(Quiz& q) {
  if (game().display_mode != 1) GOTOXY(21, 25);
  ansi_print(ansi::kBrightRed);
  if (session().ansi_mode == 1) color_print(ansi::kBlink, kNoBell, kSameLine);
  if (game().display_mode == 1) new_lines(2);
  color_print(kQuizOver, kBell, kSameLine);
  if (game().display_mode != 1) {
    press_enter_in_frame(q, 25 + static_cast<int>(std::string(kQuizOver).size()));
    return;
  }
  std::string enter = " ";
  line_input(enter);
}

}  // namespace

void play_game() {
  session().routine_name = "play.game";
  shuffle_questions();
  Quiz q;
  for (;;) {
    ++q.number;
    // Tested only between questions: both answers of a question are always
    // asked, so the misses may end one above the limit.
    if (q.misses >= game().game_over_limit || q.number > game().question_count) {
      quiz_over(q);
      return;
    }
    read_question(static_cast<int>(game().question_order[static_cast<size_t>(q.number)]));
    decode();
    take_category(q);
    q.actor = trim_right(game().question_record.actor);
    q.title = trim_right(game().question_record.title);
    q.score_before = game().player_score;
    if (game().display_mode == 1) {
      show_question_plain(q);
      if (!ask_plain(q)) return;
    } else {
      show_question_in_frame(q);
      if (!ask_in_frame(q)) return;
    }
  }
}
