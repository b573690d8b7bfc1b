// The local console primitives: the sysop's screen and keyboard. Rows 1 to 23
// are the text window that SENDTEXT (hw/io) writes and scrolls; rows 24 and 25
// belong to the status line. Nothing here reaches the caller's line: what
// needs both (SENDTEXT, GOTOXY, KEYREAD's wait) is joined in hw/io.
//
// The screen, the keyboard and the view that shows the screen belong to one
// hw::Console, made by whoever starts the program (trovell's and dalvset's
// entries, a test) and in force while it lives. The classic verbs below take
// no console: they act on the one in force.
#pragma once

#include <cstdint>
#include <string_view>

#include "hw/console/keyboard.h"
#include "hw/console/screen.h"
#include "hw/host/in_force.h"

void CLEARWINDOW();
void CLEARALL();
int16_t GETCURSOR();
void SETCURSOR(int16_t position);
void CURSORSHAPE(int16_t on);
void WRITEAT(std::string_view text);
int KEYREADY();
void NOBREAK();

namespace hw {

constexpr int kWindowRows = 23;

// Something that shows the local screen to the sysop (the ncurses view, a
// watcher); drawn whenever the door is about to wait.
class ScreenView {
 public:
  virtual ~ScreenView() = default;
  virtual void draw(const Screen& screen) = 0;
  // A descriptor the view waits on to take bytes again, having drawn on a
  // terminal that took only part of it; -1 when it waits for nothing. Until
  // then it is asked to draw at every wait, changed screen or not.
  virtual int stalled_fd() const { return -1; }
};

// A fresh local screen, no local flag, the keyboard and the view it is given
// (none: no local keyboard, nothing shows the screen). Made, it is the
// console in force; destroyed, it puts back the one that was in force before
// it, so a test's console may stand inside another's.
class Console : public InForce<Console> {
 public:
  explicit Console(Keyboard* keyboard = nullptr, ScreenView* view = nullptr);

  Screen& screen() { return screen_; }
  // SENDTEXT's local half: writes in the text window, scrolling it.
  void write_local(std::string_view text);

  // What shows the screen and where the keys come from can change while the
  // console lives: the terminal's view opens and closes, a watcher stands in
  // front of both.
  void use_keyboard(Keyboard* keyboard);  // nullptr: no local keyboard
  void use_view(ScreenView* view);        // nullptr: nothing shows the screen
  Keyboard& keyboard() { return *keyboard_; }
  ScreenView* view() const { return view_; }
  void refresh_view();

  // SETLOCAL's flag: false while a caller is on the line.
  void follow_local_flag(const bool* flag) { local_flag_ = flag; }
  bool remote() const { return local_flag_ != nullptr && !*local_flag_; }

  // The key the keyboard holds, taken; 0 when none (KEYREAD waits for one).
  int take_key();
  int key_ready();
  void keyboard_may_have_key() { key_look_due_ = true; }

 private:
  void keep_cursor_in_window();

  Screen screen_;
  NoKeyboard no_keyboard_;
  Keyboard* keyboard_ = &no_keyboard_;
  ScreenView* view_ = nullptr;
  const bool* local_flag_ = nullptr;
  uint64_t drawn_generation_ = ~0ull;
  double last_key_look_ = -1e9;
  int calls_since_clock_read_ = 0;
  bool key_look_due_ = true;
};

// The console in force. There is always one while the door or dalvset's
// watch runs; calling here without one is a fault of the caller.
Console& console();

// Shorthands for the console in force.
Screen& local_screen();
// SENDTEXT's local half alone: for what only the sysop may see.
void write_local(std::string_view text);
int take_key();
Keyboard& keyboard();
// False for a door running in the background, which has no sysop's keyboard.
bool local_keyboard_present();
// A wait has ended: KEYREADY asks the keyboard at its next call.
void keyboard_may_have_key();
ScreenView* screen_view();  // nullptr: nothing shows the screen
void refresh_view();
// The view's stalled descriptor (see ScreenView), for the waits; -1 for none.
int view_stalled_fd();

}  // namespace hw
