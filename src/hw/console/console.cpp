#include "hw/console/console.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hw/host/clock.h"

namespace hw {
namespace {

// Asking the keyboard for a key is a system call (the terminal, the watch
// socket). While the door is busy (a caller's flood, long output) it asks at
// most this often, and reads the clock for it only every so many calls;
// after every wait it asks at once.
constexpr double kKeyLookSeconds = 0.02;
constexpr int kCallsBetweenClockReads = 64;

}  // namespace

Console::Console(Keyboard* keyboard, ScreenView* view) {
  use_keyboard(keyboard);
  use_view(view);
}

void Console::use_keyboard(Keyboard* k) { keyboard_ = k ? k : &no_keyboard_; }

void Console::use_view(ScreenView* view) {
  view_ = view;
  drawn_generation_ = ~0ull;
}

void Console::refresh_view() {
  if (!view_) return;
  if (drawn_generation_ == screen_.generation() && view_->stalled_fd() < 0) return;
  view_->draw(screen_);
  drawn_generation_ = screen_.generation();
}

// The cursor never rests on the status rows: the text window scrolls instead.
void Console::keep_cursor_in_window() {
  if (screen_.cursor_row() > kWindowRows) {
    screen_.scroll_up(1, kWindowRows, kNormalAttr);
    screen_.set_cursor(kWindowRows, 1);
  }
}

// The cursor can leave the window only by a change of row: the look before
// every byte is needed only after a byte that changed it.
void Console::write_local(std::string_view text) {
  if (text.empty()) return;
  while (!text.empty()) {
    keep_cursor_in_window();
    text.remove_prefix(screen_.write_on_row(text));
  }
  keep_cursor_in_window();
}

// The sysop types in bursts (a word typed at once, keys held down): after a
// key is taken the keyboard is asked again at the next look, so the rest of
// a burst is seen as one, as the chat's one colour a burst needs.
int Console::take_key() {
  int k = keyboard_->take();
  if (k != 0) key_look_due_ = true;
  return k;
}

// A key the keyboard holds already is seen at every call; asking for a new
// one waits its turn (see kKeyLookSeconds), except right after a key was
// taken.
int Console::key_ready() {
  if (int held = keyboard_->held(); held != 0) return held;
  if (!key_look_due_) {
    if (++calls_since_clock_read_ < kCallsBetweenClockReads) return 0;
    calls_since_clock_read_ = 0;
    if (clock().monotonic_seconds() - last_key_look_ < kKeyLookSeconds) return 0;
  }
  key_look_due_ = false;
  calls_since_clock_read_ = 0;
  last_key_look_ = clock().monotonic_seconds();
  return keyboard_->peek();
}

Console& console() {
  Console* in_force = Console::in_force_or_null();
  if (in_force == nullptr) {
    std::fputs("trovell: the local console was used with none in force\n", stderr);
    std::abort();
  }
  return *in_force;
}

Screen& local_screen() { return console().screen(); }
void write_local(std::string_view text) { console().write_local(text); }
int take_key() { return console().take_key(); }
Keyboard& keyboard() { return console().keyboard(); }
bool local_keyboard_present() { return console().keyboard().present(); }
void keyboard_may_have_key() { console().keyboard_may_have_key(); }
ScreenView* screen_view() { return console().view(); }
void refresh_view() { console().refresh_view(); }
int view_stalled_fd() {
  ScreenView* view = console().view();
  return view ? view->stalled_fd() : -1;
}

}  // namespace hw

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


int KEYREADY() { return hw::console().key_ready(); }

// Ctrl-C and Ctrl-Break never end the door: the view reads the keyboard raw,
// and the terminal's own interrupt and quit signals are ignored.
void NOBREAK() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
}
