#include "door/more.h"

#include "door/ansi.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"

namespace {

// Home, End, PgDn, PgUp and F1 to F10, by scan code alone: the keypad digits
// that share these scan codes are taken too, and thrown away.
bool served_at_line_end(int key) {
  using hw::key::scan_code;
  int scan = scan_code(key);
  return scan == scan_code(hw::key::kHome) || scan == scan_code(hw::key::kEnd) ||
         scan == scan_code(hw::key::kPgDn) || scan == scan_code(hw::key::kPgUp) ||
         (scan >= scan_code(hw::key::kF1) && scan <= scan_code(hw::key::kF10));
}

const char* const kPromptAnsi =
    "\x1b[25C\x1b[1;36;40mPress \x1b[31m[ \x1b[37mAny Key \x1b[31m]\x1b[36m to Continue \x1b[0m";
const char* const kPromptPlain = "                         Press [ Any Key ] to Continue ";

// A cursor or function key of the caller's continues too, and leaves nothing
// of its sequence for the next prompt; an Escape does not.
bool continues(int16_t k) {
  return (k >= 32 && k <= 126) || k == hw::key::kCtrlK || k == hw::key::kCtrlX || k == hw::key::kEnter ||
         k == kKeyCallerSequence;
}

}  // namespace

void more_prompt() {
  session().page_lines = static_cast<int16_t>(session().page_lines + 1);
  int waiting = KEYREADY();
  if (waiting != 0 && served_at_line_end(waiting)) poll_key();
  if (session().page_length > session().page_lines) return;
  session().page_lines = 0;
  if (session().page_length == 0) {
    // Without a page length every line end is a page boundary, and
    // type-ahead is thrown away, a whole key at a time; only Ctrl-K or
    // Ctrl-X keeps the caller awake.
    int last = 0;
    if (KEYPEEK() != 0) {
      if (KEYREADY() != 0) last = KEYREAD();
      if (!session().local_mode && COMEMPTY() == 0) last = next_caller_key();
    }
    if (last != hw::key::kCtrlK && last != hw::key::kCtrlX) return;
  }
  session().last_key_seconds = GETTIME();
}

void press_any_key() {
  color_print(session().ansi_mode == 1 ? kPromptAnsi : kPromptPlain, kNoBell, kSameLine);
  session().last_key_seconds = GETTIME();
  for (;;) {
    idle_check();
    int16_t k = poll_key();
    if (continues(k)) break;
    if (k == 0) wait_for_key();
  }
  if (session().ansi_mode == 1)
    ansi_print(std::string("\x1b[57D") + ansi::kEraseLineEnd);  // back over the prompt
  else
    erase_chars(57);
  ansi_print(ansi::kBrightYellow);
}
