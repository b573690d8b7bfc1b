#include "quizdb/editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>

#include "door/ansi.h"
#include "door/caller_keys.h"
#include "door/input.h"
#include "door/more.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/host/errors.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "quizdb/game_state.h"
#include "quizdb/questions.h"

namespace {

void cyan() { ansi_print(ansi::kBrightCyan); }
void yellow() { ansi_print(ansi::kBrightYellow); }
void white() { ansi_print(ansi::kBrightWhite); }
void green() { ansi_print(ansi::kBrightGreen); }
void red() { ansi_print(ansi::kBrightRed); }
void magenta() { ansi_print(ansi::kBrightMagenta); }

void say(std::string_view text) { color_print(text, kNoBell, kSameLine); }
void say_line(std::string_view text) { color_print(text, kNoBell, kEndLine); }

// An answer field of the given width, returned trimmed and upper-cased.
std::string answer(size_t width) {
  std::string field(width, ' ');
  line_input(field);
  return field;
}

// Numbers typed at the editor's prompts keep their fraction: "2.5" is shown
// as 2.5 beside "Question:" while record 2 is the one read or written.
std::string number_text_of(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e9) return number_text(static_cast<long>(value));
  std::ostringstream out;
  out.precision(7);
  out << value;
  return value < 0 ? out.str() : " " + out.str();
}

int record_number(double value) { return to_int16(value); }

void read_and_decode(double display_number) {
  read_question(record_number(display_number));
  decode();
}

// The question already read and decoded. Whole fields, blanks included, so
// that each value stands under its heading; stored texts go through the
// markup like any other, so a markup character in a name acts as one.
void show_question(double display_number) {
  const QuestionRecord& q = game().question_record;
  new_lines(1);
  cyan();
  say("Question:");
  red();
  say_line(number_text_of(display_number));
  new_lines(1);
  yellow();
  say("Fictional Character: ");
  magenta();
  say_line(q.character);
  new_lines(1);
  green();
  say_line("Actor" + std::string(20, ' ') + "Title" + std::string(41, ' ') + "Type");
  yellow();
  say_line(q.actor + q.title + " (" + q.work_type + ")");
  new_lines(1);
}

// One pass of the entry form. Appends go to the file's end as it is now,
// under the file's lock, so an editor on another node cannot be overwritten;
// the header still shows the number this editor counted. False when the
// character name was left empty and nothing was written.
bool entry_form(double entry_number, bool change_mode) {
  QuestionRecord& q = game().question_record;
  if (!change_mode) clear_screen();
  new_lines(1);
  white();
  say("Question:");
  red();
  say_line(number_text_of(entry_number));
  white();
  new_lines(1);

  say("What is the Character's Name?");
  std::string character = answer(30);
  if (character.empty()) return false;
  q.character = pad(character, kCharacterWidth);
  new_lines(1);
  say("Enter Actor who played the role: ");
  q.actor = pad(answer(25), kActorWidth);
  new_lines(1);
  say("Enter the Title of the work: ");
  q.title = pad(answer(40), kTitleWidth);
  new_lines(1);
  say("Enter type of work (R=Radio, T=Televsion, M=Movie, S=Stage): ");
  q.work_type = pad(answer(1), 1);

  encode();
  if (change_mode) {
    write_question(record_number(entry_number));
  } else {
    // The count follows the file, which may have grown on another node.
    game().question_count = append_question();
  }
  return true;
}

void add_questions() {
  double entry_number = game().question_count;
  for (;;) {
    entry_number += 1;
    if (!entry_form(entry_number, false)) return;
    new_lines(1);
    say("Add another question to the Trovell Database?  (Y/n) :");
    if (answer(1) == "N") {
      clear_screen();
      return;
    }
  }
}

// False when the display number has run past the last question.
bool display_one(double display_number) {
  if (display_number > game().question_count) {
    red();
    say_line(session().crlf + "Sorry!  No more questions found in the Data Base...");
    new_lines(1);
    press_any_key();
    clear_screen();
    return false;
  }
  read_and_decode(display_number);
  show_question(display_number);
  return true;
}

void display_questions() {
  double display_number = 1;
  // With no questions the prompt could never be answered: the end message
  // below sends the user back to the menu instead.
  if (game().question_count >= 1) {
    do {
      new_lines(1);
      white();
      say("Start Display at which question (1 -" + number_text(game().question_count) + ") :");
      display_number = text_value(answer(4));
    } while (display_number < 1 || display_number > game().question_count);
  }
  for (;; display_number += 1) {
    if (!display_one(display_number)) return;
    white();
    say("Press ENTER for next question or Q to quit:");
    if (answer(1) == "Q") {
      clear_screen();
      return;
    }
  }
}

void change_question() {
  new_lines(1);
  say("Change which question?");
  double change_target = text_value(answer(5));
  if (change_target < 1 || change_target > game().question_count) {
    clear_screen();
    return;
  }
  display_one(change_target);
  entry_form(change_target, true);
}

bool matches(const std::string& kind, const std::string& text) {
  const QuestionRecord& q = game().question_record;
  if (kind == "C") return q.character.find(text) != std::string::npos;
  if (kind == "A") return q.actor.find(text) != std::string::npos;
  if (kind == "T") return q.title.find(text) != std::string::npos;
  return false;
}

void searching_for(const std::string& text, const std::string& counter_label) {
  green();
  say(session().crlf + "Searching for: ");
  magenta();
  say_line(text);
  green();
  say(counter_label);
}

// The search's running counter, always five columns (a number of five
// digits loses its last one), which the backspaces after it step back over
// so that the next number overwrites it. Shown at every record the search
// passes, so it is made in place rather than as a string.
constexpr int kCounterColumns = 5;
constexpr std::string_view kBackOverCounter = "\b\b\b\b\b";
static_assert(kBackOverCounter.size() == kCounterColumns);

using CounterField = std::array<char, kCounterColumns>;

std::string_view counter_text(int display_number, CounterField& field) {
  NumberText text(display_number);
  std::string_view number = text.view().substr(0, kCounterColumns);
  field.fill(' ');
  std::copy(number.begin(), number.end(), field.begin());
  return std::string_view(field.data(), field.size());
}

void say_counter(int display_number) {
  CounterField field;
  say(counter_text(display_number, field));
}

// The backspaces over the counter and, for a colour caller, the red that
// always comes next (the next record's counter, or the closing message):
// the bytes of two sends in one, as nothing can come between them.
std::string_view back_over_counter() {
  static const std::string back_then_red = std::string(kBackOverCounter) + ansi::kBrightRed;
  return session().ansi_mode == 1 ? std::string_view(back_then_red) : kBackOverCounter;
}

void back_over_counter_then_red() { SENDTEXT(back_over_counter()); }

// A record that does not match: the local screen shows its number, the
// caller's line only once it has carried the number before (and always the
// last), so a slow line shows the record being searched instead of falling
// minutes behind it. Each number goes with its backspaces and red, so what
// the caller gets is the same counter with some numbers left out.
void pass_record(int display_number, bool last) {
  CounterField field;
  std::string_view counter = counter_text(display_number, field);
  hw::write_local(counter);
  hw::write_local(back_over_counter());
  if (session().local_mode) return;
  hw::comm_push();  // what came before the counter (the heading) goes first
  if (!last && !hw::comm_caught_up()) return;
  hw::comm_send_latest(counter);
  hw::comm_send_latest(back_over_counter());
  hw::comm_push();
}

// Q or Escape stops a search, from the caller or the sysop's keyboard. The
// caller's other keys stay where they are for the prompts after it; the
// sysop's keys act as at any wait.
class SearchStop {
 public:
  bool requested() {
    if (KEYREADY() != 0) {
      int16_t k = poll_key();
      if (k == 'Q' || k == hw::key::kEscape) return true;
      seen_ = 0;  // a chat the key started may have taken the caller's bytes
    }
    hw::comm_look_for_input();
    return caller_typed_stop();
  }

 private:
  // Only what came since the last look is read. A cursor or function key
  // (ESC [ or ESC O) is not an Escape.
  bool caller_typed_stop() {
    for (int b; (b = hw::comm_peek(seen_)) >= 0; ++seen_) {
      if (b == 'Q' || b == 'q' || (b == hw::key::kEscape && !CallerKeys::begins_sequence(hw::comm_peek(seen_ + 1)))) {
        hw::comm_skip(seen_ + 1);
        return true;
      }
    }
    return false;
  }

  int seen_ = 0;
};

// A stopped search drops what it had gathered for the caller since it began
// and not yet written, then shows the number it had reached.
void stop_search(int display_number, uint64_t began) {
  hw::comm_drop_unsent(began);
  CounterField field;
  red();
  SENDRAW(counter_text(display_number, field));
  clear_screen();
}

void search_database() {
  new_lines(1);
  say("Search for:  [C]haracter   [A]ctor   [T]itle >");
  std::string kind = answer(1);
  if (kind.empty()) {
    clear_screen();
    return;
  }
  say(session().crlf + "Enter search string: ");
  std::string text = answer(40);
  if (text.empty()) {
    clear_screen();
    return;
  }
  searching_for(text, "Question     :");
  red();
  QuestionBatch records;
  SearchStop stop;
  uint64_t began = hw::comm_sent_total();
  for (int display_number = 1; display_number <= game().question_count; ++display_number) {
    records.read(display_number);
    decode();
    if (!matches(kind, text)) {
      pass_record(display_number, display_number == game().question_count);
      if (stop.requested()) return stop_search(display_number, began);
      continue;
    }
    say_counter(display_number);
    new_lines(1);
    show_question(display_number);
    white();
    say(session().crlf + "Press ENTER to continue search or Q to quit:");
    if (answer(1) == "Q") {
      clear_screen();
      return;
    }
    records.forget();
    searching_for(text, "Question     :     ");
    back_over_counter_then_red();
    stop = SearchStop();
    began = hw::comm_sent_total();
  }
  color_print(session().crlf + session().crlf + "No More Questions in the Database to Search!" + session().crlf, kBell,
              kEndLine);
  press_any_key();
  clear_screen();
}

void show_menu() {
  clear_screen();
  cyan();
  say_line("Dalvane Trovell Quiz Utilities" + session().crlf);
  yellow();
  say_line("There are" + number_text(game().question_count) + " questions in the TROVELL database.");
  new_lines(1);
  white();
  for (const char* item : {"[A]dd a new question", "[C]hange a question", "[D]isplay a question",
                           "[S]earch database", "[Q]uit Utilities"})
    say_line(item);
  new_lines(1);
  green();
  say("Selection :");
}

}  // namespace

void editor() {
  session().routine_name = "editor";
  if (game().editor_level > session().security_level) {
    color_print("Sorry!  Higher access required...", kBell, kEndLine);
    return;
  }
  // The quiz reads the questions only; the editor needs to write them.
  try {
    reopen_question_file_for_writing();
  } catch (RunTimeError& failure) {
    if (failure.number != errors::kPermissionDenied) throw;
    color_print("Sorry!  The questions are read-only here:``" + question_file_path(), kBell, kEndLine);
    press_any_key();
    return;
  }
  for (;;) {
    show_menu();
    std::string choice = answer(1);
    if (choice == "A")
      add_questions();
    else if (choice == "C")
      change_question();
    else if (choice == "D")
      display_questions();
    else if (choice == "S")
      search_database();
    else if (choice == "Q")
      return;
    else
      clear_screen();
  }
}
