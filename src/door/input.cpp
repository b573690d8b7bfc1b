#include "door/input.h"

#include <algorithm>
#include <optional>

#include "door/ansi.h"
#include "door/caller_keys.h"
#include "door/chat.h"
#include "door/door_state.h"
#include "door/exits.h"
#include "door/numbers.h"
#include "door/output.h"
#include "door/session.h"
#include "door/shell.h"
#include "door/status.h"
#include "door/timekeeping.h"
#include "hw/console/console.h"
#include "hw/console/keys.h"
#include "hw/host/clock.h"
#include "hw/io/io.h"
#include "hw/io/wait.h"
#include "hw/line/comm.h"

namespace {

namespace key = hw::key;

// What the waits keep between polls: the run's (door/door_state.h).
InputState& input() { return door_state().call.input; }

int16_t return_to_bbs() {
  // The quiz frame is left whole: the words go below it, at the foot of the
  // caller's screen, and what follows scrolls the frame up.
  if (door_messages_taken_over()) GOTOXY(hw::kWindowRows, 1);
  ansi_print(ansi::kBrightRed);
  color_print(session().crlf + session().crlf + "Returning You To The BBS", kBell, kEndLine);
  WAIT(2);
  LEAVE();
}

int16_t start_chat() {
  if (session().chat_active) return 0;
  ++input().breaks;
  DOCHAT();
  return key::kEnter;
}

int16_t start_shell() {
  int16_t result = dos_shell();
  // A shell refused (no terminal to lend) has only left a note.
  if (result == key::kEnter) ++input().breaks;
  return result;
}

int16_t status_view(int16_t view) {
  STATUS(view);
  return kKeyStatusChanged;
}

int16_t more_time() {
  session().time_adjust = static_cast<int16_t>(session().time_adjust + 5);
  return 0;
}

int16_t less_time() {
  session().time_adjust = static_cast<int16_t>(session().time_adjust - 5);
  return 0;
}

// The sysop's keys on the local keyboard, in the PC numbering.
struct SysopKey {
  int key;
  int16_t (*action)();
};
constexpr SysopKey kSysopKeys[] = {
    {key::kF5, start_shell},
    {key::kF8, return_to_bbs},
    {key::kF10, start_chat},
    {key::kCtrlF10, [] { return static_cast<int16_t>(key::kCtrlF10); }},  // answer page: nothing acts on it
    {key::kHome, [] { return status_view(0); }},
    {key::kEnd, [] { return status_view(2); }},
    {key::kPgDn, [] { return status_view(4); }},
    {key::kUp, more_time},
    {key::kDown, less_time},
};

int16_t fold(int code) {
  if (!session().chat_active && code >= 'a' && code <= 'z') return static_cast<int16_t>(code - 32);
  return static_cast<int16_t>(code);
}

int16_t local_key() {
  int k = KEYREAD();
  if (k == key::kEscape) return key::kEscape;
  for (const SysopKey& s : kSysopKeys)
    if (s.key == k) return s.action();
  if (k == 0) return 0;
  int16_t code = fold(k);
  return code < 255 ? code : 0;
}

// A send waiting for a caller who stopped reading: the sysop's keys act, so
// F8 still ends the call; any other key waits for the next input wait. The
// watchers are served when their keyboard is looked at.
void serve_sysop_keys_while_sending() {
  int k = KEYREADY();
  if (k == 0 || k == key::kCtrlF10) return;
  for (const SysopKey& s : kSysopKeys)
    if (s.key == k) {
      KEYREAD();
      s.action();
      return;
    }
}

}  // namespace

// The line's send never waits: what the line cannot take stays gathered, and
// this loop waits for the line, serving the sysop's keys between its waits.
// A key's action may send too (the status line, F8's farewell): what it
// sends only gathers behind what waits, for this loop to send, and the
// flushes of its waits and its close leave it to this loop.
void send_what_waits(SendUntil until) {
  if (hw::comm_flushing()) return;  // a loop further out waits for the line already
  hw::CommSendWait waiting;
  for (;;) {
    if (until == SendUntil::AllWritten ? hw::comm_send_some() : hw::comm_backlog() < hw::kGatherBytes) return;
    hw::wait_to_send();
    serve_sysop_keys_while_sending();
  }
}

namespace {

// A caller's burst is taken a byte a pass, microseconds apart: the clock
// and the time limit are looked at on the pass that starts it and on every
// 64th pass of it, not on each byte.
constexpr int kBurstPassesBetweenClockChecks = 64;

bool clock_check_due() {
  InputState& in = input();
  if (in.last_pass_took_a_caller_byte && hw::comm_buffered() > 0 && ++in.burst_passes < kBurstPassesBetweenClockChecks)
    return false;
  in.burst_passes = 0;
  return true;
}

// Inside a burst the last clock reading is microseconds old: a key's time
// is read afresh only where the poll read the clock too.
bool inside_a_burst() { return input().last_pass_took_a_caller_byte && input().burst_passes != 0; }

// The caller's bytes become key presses here, for every wait alike. The
// bytes of a sequence that have come are all taken in one poll; a begun
// sequence that nothing follows is given up once the pause has passed since
// the door first found nothing more, so what has arrived is always taken
// first, however late the door looks.
static_assert(kKeyCallerSequence == CallerKeys::kSequence);

double seconds() { return hw::clock().monotonic_seconds(); }

bool pause_over() {
  std::optional<double>& since = input().nothing_more_since;
  double now = seconds();
  if (!since) since = now;
  return now - *since >= CallerKeys::kPauseSeconds;
}

int16_t caller_key() {
  InputState& in = input();
  in.last_pass_took_a_caller_byte = false;
  if (session().local_mode) return 0;
  for (;;) {
    if (std::optional<int16_t> k = in.caller_keys.next()) return fold(*k);
    if (COMEMPTY() != 0) {
      if (!in.caller_keys.holding() || !pause_over()) return 0;
      in.caller_keys.give_up();
      in.nothing_more_since.reset();
      continue;
    }
    int16_t b = COMGET();
    in.last_pass_took_a_caller_byte = true;
    in.nothing_more_since.reset();
    if (b >= 0) in.caller_keys.take(static_cast<uint8_t>(b));
  }
}

// How long a wait may last: a begun sequence is given up in time.
double longest_wait() {
  const InputState& in = input();
  if (!in.caller_keys.holding() || !in.nothing_more_since) return 1.0;
  double left = CallerKeys::kPauseSeconds - (seconds() - *in.nothing_more_since);
  // A little past the pause, so the poll after the wait finds it over.
  return std::clamp(left + 0.005, 0.0, 1.0);
}

}  // namespace

// The sysop's key goes first, whatever the caller sends: a caller who floods
// the line cannot starve the sysop, and the caller's bytes wait in the ring.
int16_t poll_key() {
  if (clock_check_due()) {
    clock_update();
    time_check();
  }
  if (KEYREADY() != 0) {
    input().last_pass_took_a_caller_byte = false;
    return local_key();
  }
  return caller_key();
}

int16_t next_caller_key() { return caller_key(); }

namespace {

bool plain(int b) { return b >= 32 && b <= 126 && b != CallerKeys::kEscape; }

// A caller's burst, taken a block at a time: the bytes the ring holds that
// are plain characters are keys as they stand (nothing of a sequence is
// held, no key of one waits), so they go through the field in one pass,
// with one echo. The block stops at anything else (Enter, a backspace, an
// escape, a control), which takes the full pass, as does the ring's refill
// with its carrier test. The sysop's keyboard is looked at before each
// block, and a waiting key goes first.
void take_plain_block(std::string& field, size_t& position) {
  if (session().local_mode || !input().caller_keys.idle() || hw::comm_buffered() == 0) return;
  if (KEYREADY() != 0) return;
  char echo[hw::kReceiveBufferSize];
  size_t echoed = 0;
  size_t taken = 0;
  for (int run = 0; run < 2; ++run) {  // the ring may wrap once
    std::string_view bytes = hw::comm_waiting_run();
    size_t n = 0;
    for (; n < bytes.size() && plain(static_cast<unsigned char>(bytes[n])); ++n) {
      if (position >= field.size()) continue;
      char c = bytes[n];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      field[position++] = c;
      echo[echoed++] = c;
    }
    hw::comm_skip(static_cast<int>(n));
    taken += n;
    if (n < bytes.size() || n == 0) break;
  }
  if (taken == 0) return;
  input().last_pass_took_a_caller_byte = true;
  if (echoed > 0) SENDTEXT(std::string_view(echo, echoed));
}

}  // namespace

void wait_for_key() {
  send_what_waits(SendUntil::AllWritten);
  hw::wait_for_input(longest_wait());
}

namespace {

// The keys of one line: echoed, erased, ended by Enter. With a screen to
// keep whole, a sysop's break draws it again and the line goes on.
void edit_line(std::string& field, FieldScreen* screen) {
  ansi_print(ansi::kBrightWhite);
  size_t width = field.size();
  size_t position = 0;
  auto typed = [&] { return field.substr(0, position); };
  std::optional<DoorMessagesTakenOver> messages;
  if (screen)
    messages.emplace([&](const std::string& text, bool sysop_only) {
      screen->show_message(text, sysop_only, typed());
      ansi_print(ansi::kBrightWhite);
    });
  for (bool first = true;; first = false) {
    if (first || !inside_a_burst()) session().last_key_seconds = GETTIME();
    int breaks_before = input().breaks;
    int16_t k;
    while ((k = poll_key()) == 0) {
      idle_check();
      wait_for_key();
    }
    if (screen && screen->redraw && input().breaks != breaks_before) {
      // A break served at a line end of the redraw itself drew over it again.
      do {
        breaks_before = input().breaks;
        screen->redraw(typed());
      } while (input().breaks != breaks_before);
      ansi_print(ansi::kBrightWhite);
      if (k == key::kEnter) continue;
    }
    if (k == kKeyStatusChanged) {
      ansi_print(ansi::kBrightWhite);
      continue;
    }
    if (k == key::kEnter) break;
    if (k == key::kBackspace || k == key::kRubout) {
      if (position > 0) {
        erase_chars(1);
        --position;
        field[position] = ' ';
      }
    } else if (k >= 32 && k <= 126 && position < width) {
      char c = static_cast<char>(k >= 'a' && k <= 'z' ? k - 32 : k);
      field[position++] = c;
      SENDTEXT(std::string(1, c));
    }
    take_plain_block(field, position);
    if (screen) screen->typed = typed();
  }
  messages.reset();
  field = trim_field(field);
  new_lines(1);
}

}  // namespace

int sysop_breaks() { return input().breaks; }

void line_input(std::string& field) { edit_line(field, nullptr); }

void line_input(std::string& field, FieldScreen& screen) {
  screen.typed.clear();
  edit_line(field, &screen);
}

std::string trim_field(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\0') t.back() = ' ';
  return trim_right(t);
}

void ini_value(const std::string& line, const std::string& key, std::string& value) {
  if (line.size() > 3 && to_upper(line.substr(0, 3)) == "REM") return;
  size_t at = to_upper(line).find(to_upper(key));
  if (at == std::string::npos) return;
  value = trim_right(line.substr(at + key.size()));
}
