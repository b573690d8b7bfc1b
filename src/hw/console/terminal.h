// The local terminal: the sysop's view of the local screen, drawn with
// ncursesw, and the local keyboard read from the same terminal. The program's
// entry makes a Terminal for its console, opens it when the door has a
// terminal and closes it on the way out; the DOS shell suspends it around
// the sysop's shell.
//
// Whatever way the door ends (a normal exit, exit(), a crash signal) the
// terminal goes back to the mode the sysop had, and the last local screen is
// printed there as text, because the view itself vanishes with the terminal's
// alternate screen.
#pragma once

#include <memory>

namespace hw {

class Console;
class TerminalState;

// The sysop's terminal as the view and keyboard of one console. There is one
// terminal to a program (standard input and output): made, it is the
// terminal in force, which the free functions below and the way out act on;
// destroyed, it closes and puts back the one before.
class Terminal {
 public:
  explicit Terminal(Console& console);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Opens the view when standard input and output are both terminals of a
  // usable type, and installs it as the console's view and keyboard. False,
  // with nothing written, when there is no such terminal.
  bool open();

 private:
  std::unique_ptr<TerminalState> state_;
  TerminalState* outer_;
};

// Standard input and output are both terminals, usable or not.
bool standard_io_is_terminal();
// The terminal in force. Closing restores the terminal and prints the final
// screen; all of them are harmless when it is not open, or there is none.
void terminal_close();
// The view is open (it stays open while suspended for a shell).
bool terminal_active();
// Around the sysop's shell: give the terminal back, then take it and redraw.
void terminal_suspend();
void terminal_resume();

// An ncurses key code (or a character below 256) as a PC key number, 0 for a
// key the PC keyboard has no number for.
int curses_key_to_pc(int curses_key);
// A character the sysop typed as a PC key number: its code page 437 byte, 0
// when the PC character set has no such character.
int typed_char_to_pc(char32_t ch);

}  // namespace hw
