#include "door/chat.h"

#include <string>

#include "door/ansi.h"
#include "door/drive.h"
#include "door/input.h"
#include "door/more.h"
#include "door/output.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/io/io.h"

namespace {

constexpr int kWrapColumn = 75;
constexpr size_t kChatLineLength = 90;
namespace key = hw::key;

bool accepted(int16_t ch) { return (ch >= 32 && ch <= 255) || ch == key::kBackspace || ch == key::kEnter; }
bool ends_chat(int16_t ch) { return ch == key::kEscape || ch == key::kCtrlX; }
bool erases(int16_t ch) { return ch == key::kBackspace || ch == key::kRubout; }

// The word being typed is what stands on the current line after its last
// blank, taken from the line as shown, so nothing erased and nothing of an
// earlier line can come back with it. A line without a blank has no word
// yet: its first word is not moved, its overflowing character alone is.
void follow_the_line() {
  const std::string& shown = session().chat_shown;
  session().chat_column = static_cast<int16_t>(shown.size());
  session().chat_line = std::string(kChatLineLength, ' ');
  size_t blank = shown.rfind(' ');
  if (blank == std::string::npos) {
    session().chat_word_pos = 0;
    return;
  }
  std::string word = shown.substr(blank + 1);
  session().chat_line.replace(0, word.size(), word);
  session().chat_word_pos = static_cast<int16_t>(word.size() + 1);
}

void show(int16_t ch) {
  SENDTEXT(std::string(1, static_cast<char>(ch)));
  session().chat_shown += static_cast<char>(ch);
  follow_the_line();
}

void erase_last() {
  if (session().chat_shown.empty()) return;
  erase_chars(1);
  session().chat_shown.pop_back();
  follow_the_line();
}

void end_line() {
  SENDTEXT("\r\n");
  session().chat_shown.clear();
  follow_the_line();
  more_prompt();
}

// The line is full: the word being typed moves to a new line with the
// character that did not fit, which has not been shown yet.
void wrap_with(int16_t ch) {
  std::string word = session().chat_word_pos > 0 ? session().chat_line.substr(0, session().chat_word_pos - 1) : "";
  word += static_cast<char>(ch);
  session().chat_line = word + std::string(kChatLineLength - word.size(), ' ');
  session().chat_word_pos = static_cast<int16_t>(word.size() + 1);
  WRAPWORD();
  session().chat_shown = word;
  follow_the_line();
}

void greet() {
  ansi_print(ansi::kBrightCyan);
  // The replaced name stays for the rest of the run (the shell notice uses it).
  if (session().sysop_name.empty()) session().sysop_name = " the Sysop...";
  color_print(session().crlf + session().crlf + "Hi, This is " + session().sysop_name + session().crlf, kBell,
              kEndLine);
}

// The sysop's burst, in bright green. poll_key serves the modem first, so a
// caller byte arriving meanwhile is shown in the sysop's colour; the sysop's
// other keys (shell, return to the BBS, time, status views) keep working.
int16_t sysop_burst() {
  int16_t last = 0;
  ansi_print(ansi::kBrightGreen);
  while (KEYREADY() != 0) {
    last = poll_key();
    if (ends_chat(last)) break;
    if (accepted(last)) chat_char(last);
  }
  return last;
}

// The caller's burst, in bright white: the keys that have come whole. A
// cursor or function key is dropped: it shows nothing and does not end the
// chat, and one alone starts no burst. An Escape or Ctrl-X ends the chat
// only as the last key of the burst; an Escape is a lone ESC with nothing
// after it, never the start of a sequence.
int16_t caller_burst() {
  int16_t k = next_caller_key();
  while (k == kKeyCallerSequence) k = next_caller_key();
  if (k == 0) return 0;
  ansi_print(ansi::kBrightWhite);
  int16_t last = 0;
  for (; k != 0; k = next_caller_key()) {
    last = k;
    if (accepted(k)) chat_char(k);
  }
  return last;
}

}  // namespace

void DOCHAT() {
  session().chat_active = true;
  session().chat_shown.clear();
  follow_the_line();
  TIMCRED(1);
  greet();
  int16_t last = 0;
  do {
    bool typed = false;
    if (KEYREADY() != 0) {
      last = sysop_burst();
      typed = true;
    }
    if (int16_t caller_last = caller_burst(); caller_last != 0) {
      last = caller_last;
      typed = true;
    }
    // Nobody typed: block until either side has input instead of spinning.
    if (!typed) wait_for_key();
  } while (!ends_chat(last));
  session().chat_active = false;
  session().last_key_seconds = GETTIME();
  TIMCRED(0);
  ansi_print(ansi::kBrightYellow);
  session().chat_line.clear();
  session().chat_shown.clear();
}

void chat_char(int16_t& ch) {
  // A blank at the end of a full line ends the line instead of showing.
  if (ch == ' ' && session().chat_column >= kWrapColumn) ch = key::kEnter;
  if (erases(ch))
    erase_last();
  else if (ch == key::kEnter)
    end_line();
  else if (session().chat_column >= kWrapColumn)
    wrap_with(ch);
  else
    show(ch);
}
