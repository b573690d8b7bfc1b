#include "hw/console/console.h"

#include <csignal>
#include <string>

#include "hw/console/cursor_position.h"
#include "hw/host/clock.h"
#include "hw/line/comm.h"
#include "hw/host/wait.h"

namespace hw {
namespace {

Screen screen;
NoKeyboard no_keyboard;
Keyboard* current_keyboard = &no_keyboard;
ScreenView* current_view = nullptr;
const int16_t* local_flag = nullptr;
uint64_t drawn_generation = ~0ull;

// Asking the keyboard for a key is a system call (the terminal, the watch
// socket). While the door is busy (a caller's flood, long output) it asks at
// most this often, and reads the clock for it only every so many calls;
// after every wait it asks at once.
constexpr double kKeyLookSeconds = 0.02;
constexpr int kCallsBetweenClockReads = 64;
double last_key_look = -1e9;
int calls_since_clock_read = 0;
bool key_look_due = true;

bool remote() { return local_flag != nullptr && *local_flag == 0; }

// The cursor never rests on the status rows: the text window scrolls instead.
void keep_cursor_in_window() {
  if (screen.cursor_row() > kWindowRows) {
    screen.scroll_up(1, kWindowRows, kNormalAttr);
    screen.set_cursor(kWindowRows, 1);
  }
}

}  // namespace

Screen& local_screen() { return screen; }
void set_keyboard(Keyboard* k) { current_keyboard = k ? k : &no_keyboard; }
Keyboard& keyboard() { return *current_keyboard; }
bool local_keyboard_present() { return current_keyboard->present(); }
void set_view(ScreenView* view) {
  current_view = view;
  drawn_generation = ~0ull;
}

ScreenView* screen_view() { return current_view; }

void refresh_view() {
  if (!current_view) return;
  if (drawn_generation == screen.generation() && current_view->stalled_fd() < 0) return;
  current_view->draw(screen);
  drawn_generation = screen.generation();
}

int view_stalled_fd() { return current_view ? current_view->stalled_fd() : -1; }

void console_reset() {
  screen = Screen();
  local_flag = nullptr;
  drawn_generation = ~0ull;
  key_look_due = true;
}

void keyboard_may_have_key() { key_look_due = true; }

}  // namespace hw

// The cursor can leave the window only by a change of row: the look before
// every byte is needed only after a byte that changed it.
void hw::write_local(std::string_view text) {
  if (text.empty()) return;
  while (!text.empty()) {
    keep_cursor_in_window();
    text.remove_prefix(screen.write_on_row(text));
  }
  keep_cursor_in_window();
}

void SENDTEXT(std::string_view text) {
  hw::write_local(text);
  if (hw::remote()) SENDRAW(text);
}

void GOTOXY(int16_t row, int16_t col) {
  hw::local_screen().set_cursor(row, col);
  if (hw::remote()) SENDRAW(hw::cursor_position(row, col));
}

void SETLOCAL(const int16_t* flag) { hw::local_flag = flag; }

void CLEARWINDOW() {
  auto& s = hw::local_screen();
  s.clear_rows(1, hw::kWindowRows, hw::kNormalAttr);
  s.set_cursor(1, 1);
}

void CLEARALL() {
  auto& s = hw::local_screen();
  s.clear_rows(1, hw::kRows, hw::kNormalAttr);
  s.set_cursor(1, 1);
}

int16_t GETCURSOR() {
  auto& s = hw::local_screen();
  return static_cast<int16_t>((s.cursor_row() - 1) * 256 + (s.cursor_col() - 1));
}

void SETCURSOR(int16_t position) {
  hw::local_screen().set_cursor(position / 256 + 1, position % 256 + 1);
}

void CURSORSHAPE(int16_t on) { hw::local_screen().set_cursor_shown(on != 0); }

void WRITEAT(std::string_view text) {
  for (char c : text) hw::local_screen().write_glyph_keep_attr(static_cast<uint8_t>(c));
}

// The sysop types in bursts (a word typed at once, keys held down): after a
// key is taken the keyboard is asked again at the next look, so the rest of
// a burst is seen as one, as the chat's one colour a burst needs.
int KEYREAD() {
  for (;;) {
    int k = hw::keyboard().take();
    if (k != 0) {
      hw::key_look_due = true;
      return k;
    }
    hw::wait_for_input(1.0);
  }
}

// A key the keyboard holds already is seen at every call; asking for a new
// one waits its turn (see kKeyLookSeconds), except right after a key was
// taken.
int KEYREADY() {
  hw::Keyboard& k = hw::keyboard();
  if (int held = k.held(); held != 0) return held;
  if (!hw::key_look_due) {
    if (++hw::calls_since_clock_read < hw::kCallsBetweenClockReads) return 0;
    hw::calls_since_clock_read = 0;
    if (hw::clock().monotonic_seconds() - hw::last_key_look < hw::kKeyLookSeconds) return 0;
  }
  hw::key_look_due = false;
  hw::calls_since_clock_read = 0;
  hw::last_key_look = hw::clock().monotonic_seconds();
  return k.peek();
}

// Ctrl-C and Ctrl-Break never end the door: the view reads the keyboard raw,
// and the terminal's own interrupt and quit signals are ignored.
void NOBREAK() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
}
