#include "hw/console/terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "hw/console/console.h"
#include "hw/host/cp437.h"
#include "hw/console/keys.h"
#include "hw/console/terminal_output.h"
#include "hw/host/signals.h"

namespace hw {
namespace {

// ---------------------------------------------------------------- key tables

// Keys ncurses decodes into codes of their own, as numbered on the PC.
struct KeyRow {
  int curses;
  int pc;
};
constexpr KeyRow kCursesKeys[] = {
    {KEY_ENTER, key::kEnter},  // the keypad's Enter
    {KEY_BACKSPACE, key::kBackspace},
    {KEY_HOME, key::kHome},
    {KEY_UP, key::kUp},
    {KEY_PPAGE, key::kPgUp},
    {KEY_LEFT, key::kLeft},
    {KEY_RIGHT, key::kRight},
    {KEY_END, key::kEnd},
    {KEY_DOWN, key::kDown},
    {KEY_NPAGE, key::kPgDn},
    {KEY_IC, key::kInsert},
    {KEY_DC, key::kDelete},
    // The keypad's corners, on terminals that report them apart.
    {KEY_A1, key::kHome},
    {KEY_A3, key::kPgUp},
    {KEY_C1, key::kEnd},
    {KEY_C3, key::kPgDn},
    // ESC [1~ and ESC [4~, which tmux and screen send for Home and End, are
    // Find and Select in the xterm description a sysop's TERM often names.
    {KEY_FIND, key::kHome},
    {KEY_SELECT, key::kEnd},
    // xterm and its kin number Ctrl with F1-F12 as F25-F36.
    {KEY_F(34), key::kCtrlF10},
};

// PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey) to
// curses colours.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Palette {
  None,      // monochrome: attributes only
  Pairs64,   // 8 colours and 64 pairs, pair 0 fixed: grey on black is pair 0
  Pairs128,  // 16 colours: bright foregrounds are colours 8-15
};

// The terminal changed size; set by the signal, taken before the next key.
// A signal handler can reach nothing but a file-scope flag.
std::atomic<bool> resized{false};

// ---------------------------------------------------------------- setup steps

// A terminal type is usable when terminfo knows it and it can address the
// cursor; asked before newterm so that a bad TERM writes nothing.
bool terminal_type_usable() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  const char* cup = tigetstr("cup");
  bool usable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return usable;
}

bool has_alternate_screen() {
  const char* rmcup = tigetstr("rmcup");
  return rmcup != nullptr && rmcup != reinterpret_cast<const char*>(-1) && *rmcup != '\0';
}

void on_resize(int) { resized = true; }

// ncurses asks the size of its output descriptor after a SIGWINCH of its
// own, and that descriptor is the door's buffer once set up: the door takes
// the signal itself (ncurses leaves a handled signal alone) and tells ncurses
// the terminal's size before the next key (follow_terminal_size).
void take_resize_signal() {
  struct sigaction winch {};
  winch.sa_handler = on_resize;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, nullptr);
}

// Set on the terminal while ncurses still has it; they write nothing.
void set_terminal_modes() {
  raw();  // Ctrl-C, Ctrl-S and Ctrl-Q are keys for the door
  noecho();
  nonl();  // Enter arrives as CR, as on the PC
  intrflush(stdscr, FALSE);
}

// tmux and screen send ESC [1~ and ESC [4~ for Home and End whatever TERM
// the sysop's shell names; an xterm description knows them as Find and
// Select, or not at all. Bound as Home and End where nothing else claims them.
void bind_vt_home_and_end() {
  if (key_defined("\x1b[1~") == 0) define_key("\x1b[1~", KEY_HOME);
  if (key_defined("\x1b[4~") == 0) define_key("\x1b[4~", KEY_END);
}

void set_input_modes() {
  keypad(stdscr, TRUE);
  bind_vt_home_and_end();
  nodelay(stdscr, TRUE);
  set_escdelay(25);  // Escape is a key of its own here, so it must not lag
  // The view is only drawn when the door is about to wait; an update cut
  // short by typeahead would stay half drawn until the screen next changes.
  typeahead(-1);
}

// For a terminal whose character set is not Unicode: the nearest ASCII.
char ascii_stand_in(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x00 || byte == 0xFF) return ' ';
  if ((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF)) return '#';
  if (byte == 0xB3 || byte == 0xBA) return '|';
  if (byte == 0xC4 || byte == 0xCD) return '-';
  if (byte >= 0xB4 && byte <= 0xDA) return '+';
  return '?';
}

struct Look {
  attr_t attrs;
  short pair;
};

class CursesView : public ScreenView {
 public:
  explicit CursesView(TerminalState& terminal) : terminal_(terminal) {}

  void draw(const Screen& screen) override;
  // The terminal took part of a drawing only, or nothing: the terminal whose
  // picture is unknown, for the waits to wake when it takes bytes again.
  int stalled_fd() const override;
  // Everything is drawn afresh, on a terminal whose contents are unknown.
  void redraw_all();

 private:
  bool drawing_possible() const;
  void forget_what_is_shown();
  void start_afresh();
  void draw_cell(int row, int col, const Cell& cell) const;
  void place_cursor(const Screen& screen, int rows, int cols);

  TerminalState& terminal_;
  std::array<Cell, kRows * kCols> shadow_{};
  bool shadow_valid_ = false;
  uint64_t bells_rung_ = 0;
  int cursor_shown_ = -1;  // unknown
};

class CursesKeyboard : public Keyboard {
 public:
  explicit CursesKeyboard(TerminalState& terminal) : terminal_(terminal) {}

  // KEYREADY must not take the key, and ncurses cannot put one back safely
  // with its own look-ahead, so one key waits here.
  int peek() override {
    if (pending_ == 0) pending_ = next_key();
    return pending_;
  }
  int take() override {
    int k = peek();
    pending_ = 0;
    return k;
  }
  // A terminal whose far end has gone (the sysop's connection dropped) has
  // no more keys: left in the waits, it would wake every one of them at once.
  int wait_fd() const override { return hung_up_ ? -1 : STDIN_FILENO; }
  int held() const override { return pending_; }
  bool present() const override { return !hung_up_; }

 private:
  int next_key();
  static void follow_terminal_size();
  static bool terminal_hung_up();

  TerminalState& terminal_;
  int pending_ = 0;
  bool hung_up_ = false;
};

}  // namespace

// ---------------------------------------------------------------- state

// Everything the terminal's view and keyboard share, and the way out reaches.
class TerminalState {
 public:
  explicit TerminalState(Console& console) : console(console), view(*this), keyboard(*this) {}

  bool open();
  void close();
  void suspend();
  void resume();
  // Gives the terminal back, as close does, without drawing first: also the
  // crash handler's way out.
  void leave_view();

  Look look_of(uint8_t attr) const;
  wchar_t glyph_of(uint8_t byte) const;

  Console& console;
  // Read by the crash handler, so they are atomics.
  std::atomic<bool> is_open{false};
  std::atomic<bool> is_suspended{false};
  // ncurses draws into this, never straight onto the terminal (see
  // terminal_output.h), and so never sets the terminal's modes itself after
  // its set-up: the door does, with the modes it saw (shell) and set (program).
  TerminalOutput output;
  CursesView view;
  CursesKeyboard keyboard;

 private:
  bool set_up();
  void choose_character_set();
  SCREEN* create_screen();
  short pair_of(int fg, int bg) const;
  void set_up_colours();
  void print_final_screen(TerminalOutput::Deadline deadline);

  // The terminal's modes are set straight away, not after what is still on
  // its way: a terminal that takes nothing must not hold the door's end.
  void save_program_modes() { tcgetattr(STDOUT_FILENO, &program_modes_); }
  void restore_program_modes() { tcsetattr(STDOUT_FILENO, TCSANOW, &program_modes_); }
  void restore_shell_modes() { tcsetattr(STDOUT_FILENO, TCSANOW, &shell_modes_); }

  // Made at the first opening and kept: ncurses keeps pointers of its own to
  // it, and a later opening takes it back.
  SCREEN* term_screen_ = nullptr;
  bool utf8_ = true;
  Palette palette_ = Palette::None;
  // A terminal without an alternate screen keeps the view's last picture after
  // endwin; printing it again would only repeat it.
  bool view_stays_at_exit_ = false;
  termios shell_modes_{};
  termios program_modes_{};
  // The last screen as text is built here, not on the heap, so the crash
  // handler can print it too.
  char final_screen_[kRows * (kCols * 4 + 1)] = {};
};

namespace {

// The terminal in force: the one the door's shell, the watch server and the
// way out act on. A file-scope pointer, because atexit and the crash handler
// take no context and must reach it.
TerminalState* terminal_in_force = nullptr;

}  // namespace

// ---------------------------------------------------------------- setup

// The view speaks UTF-8 unless the sysop's locale names another character
// set. With no locale at all (plain "C") the terminal is still most likely a
// UTF-8 one, so the built-in UTF-8 locale stands in.
void TerminalState::choose_character_set() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (chosen == nullptr || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// ncurses is given the terminal itself to set up on (it learns the modes and
// the size there); its drawing goes to the door's buffer later (capture).
// ncurses puts its own clean-up handlers on SIGINT and SIGTERM when they are
// at their defaults; those signals belong to the door's signal handling, so
// they are made non-default while the screen is created, then put back.
SCREEN* TerminalState::create_screen() {
  FILE* curses_out = ::fdopen(output.curses_fd(), "w");
  if (curses_out == nullptr) return nullptr;
  take_resize_signal();
  struct sigaction ignore {}, old_int{}, old_term{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGTERM, &ignore, &old_term);
  SCREEN* s = newterm(nullptr, curses_out, stdin);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  return s;
}

// A pair number for every PC foreground (0-15 with Pairs128, else 0-7) and
// background.
short TerminalState::pair_of(int fg, int bg) const {
  if (palette_ == Palette::Pairs128) return static_cast<short>(1 + fg * 8 + bg);
  // Numbered so that grey on black, the screen's normal look, is pair 0.
  return static_cast<short>((fg ^ 7) * 8 + bg);
}

void TerminalState::set_up_colours() {
  palette_ = Palette::None;
  if (!has_colors() || start_color() != OK || COLOR_PAIRS < 64) return;
  palette_ = COLORS >= 16 && COLOR_PAIRS > 128 ? Palette::Pairs128 : Palette::Pairs64;
  int fg_count = palette_ == Palette::Pairs128 ? 16 : 8;
  for (int fg = 0; fg < fg_count; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      short pair = pair_of(fg, bg);
      short fg_colour = static_cast<short>(kPcToCurses[fg & 7] + (fg & 8));
      if (pair != 0) init_pair(pair, fg_colour, kPcToCurses[bg]);
    }
}

// The first opening: ncurses' screen on the terminal, its modes and colours.
bool TerminalState::set_up() {
  if (!standard_io_is_terminal() || !terminal_type_usable()) return false;
  if (!output.open(STDOUT_FILENO)) return false;
  choose_character_set();
  tcgetattr(STDOUT_FILENO, &shell_modes_);
  term_screen_ = create_screen();
  if (term_screen_ == nullptr) {
    output.close();
    return false;
  }
  set_terminal_modes();
  save_program_modes();
  output.capture();
  set_input_modes();
  set_up_colours();
  view_stays_at_exit_ = !has_alternate_screen() && LINES >= kRows && COLS >= kCols;
  return true;
}

// ---------------------------------------------------------------- drawing

// Attribute byte: bits 0-2 foreground, bit 3 bright, bits 4-6 background,
// bit 7 blink.
Look TerminalState::look_of(uint8_t attr) const {
  int fg = attr & 7, bg = (attr >> 4) & 7;
  bool bright = attr & 8;
  Look look{(attr & 0x80) ? A_BLINK : A_NORMAL, 0};
  switch (palette_) {
    case Palette::None:
      // A coloured background is a bar or a highlight; reverse shows it.
      if (bright) look.attrs |= A_BOLD;
      if (bg != 0) look.attrs |= A_REVERSE;
      break;
    case Palette::Pairs64:
      look.pair = pair_of(fg, bg);
      if (bright) look.attrs |= A_BOLD;
      break;
    case Palette::Pairs128:
      look.pair = pair_of(fg + (bright ? 8 : 0), bg);
      break;
  }
  return look;
}

wchar_t TerminalState::glyph_of(uint8_t byte) const {
  return utf8_ ? static_cast<wchar_t>(kCp437ToUnicode[byte]) : static_cast<wchar_t>(ascii_stand_in(byte));
}

namespace {

void CursesView::draw(const Screen& screen) {
  if (!drawing_possible()) return;
  TerminalOutput& output = terminal_.output;
  if (!output.picture_known()) {
    // Nothing more is drawn on a terminal that takes nothing; once it
    // takes bytes again, everything is.
    if (!output.takes_bytes_now()) return;
    start_afresh();
  }
  int rows = std::min(kRows, LINES), cols = std::min(kCols, COLS);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      const Cell& cell = screen.cell(r, c);
      Cell& shown = shadow_[(r - 1) * kCols + (c - 1)];
      if (shadow_valid_ && shown == cell) continue;
      draw_cell(r, c, cell);
      shown = cell;
    }
  shadow_valid_ = true;
  place_cursor(screen, rows, cols);
  wrefresh(stdscr);
  // The door's local beeps (a missing file, a configuration message) reach
  // the sysop; a burst of them between two draws rings once.
  if (screen.bells() != bells_rung_) {
    bells_rung_ = screen.bells();
    beep();
  }
  output.pass_on(TerminalOutput::deadline_for_drawing());
}

int CursesView::stalled_fd() const { return drawing_possible() ? terminal_.output.stalled_fd() : -1; }

void CursesView::redraw_all() {
  forget_what_is_shown();
  draw(terminal_.console.screen());
}

bool CursesView::drawing_possible() const {
  return terminal_.is_open && !terminal_.is_suspended && !terminal_.output.lost();
}

void CursesView::forget_what_is_shown() {
  shadow_valid_ = false;
  cursor_shown_ = -1;
  clearok(stdscr, TRUE);
}

// Part of the drawing was lost, perhaps inside an escape sequence: the
// terminal's colours, scrolling region, character set and cursor are as
// unknown as its contents. Leaving and resuming the screen sets every one
// of them again, as after the sysop's shell; the terminal's own modes stay
// as they are, since the door sets those itself.
void CursesView::start_afresh() {
  terminal_.output.start_afresh();
  endwin();
  forget_what_is_shown();
}

void CursesView::draw_cell(int row, int col, const Cell& cell) const {
  Look look = terminal_.look_of(cell.attr);
  wchar_t text[2] = {terminal_.glyph_of(cell.ch), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, look.attrs, look.pair, nullptr);
  // Puts the cell without moving on, so the bottom-right corner is safe.
  mvwadd_wchnstr(stdscr, row - 1, col - 1, &cc, 1);
}

void CursesView::place_cursor(const Screen& screen, int rows, int cols) {
  int row = screen.cursor_row(), col = screen.cursor_col();
  int show = screen.cursor_shown() && row <= rows && col <= cols ? 1 : 0;
  if (show != cursor_shown_) {
    curs_set(show);
    cursor_shown_ = show;
  }
  wmove(stdscr, std::min(row, rows) - 1, std::min(col, cols) - 1);
}

// ---------------------------------------------------------------- keyboard

// The next key with a PC number; keys without one are dropped here.
int CursesKeyboard::next_key() {
  if (!terminal_.is_open || terminal_.is_suspended || hung_up_) return 0;
  if (resized.exchange(false)) {
    follow_terminal_size();
    terminal_.view.redraw_all();
  }
  for (;;) {
    wint_t ch = 0;
    int got = wget_wch(stdscr, &ch);
    // Reading keys can write too (the keypad's mode, at the first key).
    terminal_.output.pass_on(TerminalOutput::deadline_for_drawing());
    if (got == ERR) {
      hung_up_ = terminal_hung_up();
      return 0;
    }
    int k = 0;
    if (got == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        terminal_.view.redraw_all();
        continue;
      }
      k = curses_key_to_pc(static_cast<int>(ch));
    } else {
      k = typed_char_to_pc(static_cast<char32_t>(ch));
    }
    if (k != 0) return k;
  }
}

// What ncurses does after a SIGWINCH of its own: its screen takes the
// terminal's new size (the view is drawn afresh either way).
void CursesKeyboard::follow_terminal_size() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
}

bool CursesKeyboard::terminal_hung_up() {
  pollfd terminal{STDIN_FILENO, POLLIN, 0};
  return ::poll(&terminal, 1, 0) > 0 && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// ---------------------------------------------------------------- way out

// A crash must not leave the sysop's terminal raw and silent.
void on_crash() {
  if (terminal_in_force != nullptr && terminal_in_force->is_open) terminal_in_force->leave_view();
}

// atexit and the crash handlers cannot be taken back once registered: they
// are registered once in the program's life, and act on the terminal in
// force then, if any. Hence the one flag of its own.
void restore_on_every_way_out() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  at_crash(on_crash);
  std::atexit(terminal_close);
}

}  // namespace

// The last local screen as text, for a terminal whose view vanishes with
// endwin (its alternate screen) or never showed all of it. Built in a fixed
// buffer and written at once, so the crash handler can use it too.
void TerminalState::print_final_screen(TerminalOutput::Deadline deadline) {
  char* buf = final_screen_;
  const Screen& screen = console.screen();
  size_t used = 0, kept = 0;  // kept: up to the last row with something on it
  for (int r = 1; r <= kRows; ++r) {
    size_t row_start = used, row_end = used;
    for (int c = 1; c <= kCols; ++c) {
      uint8_t byte = screen.cell(r, c).ch;
      if (utf8_) {
        used += encode_utf8(kCp437ToUnicode[byte], buf + used);
      } else {
        buf[used++] = ascii_stand_in(byte);
      }
      if (kCp437ToUnicode[byte] != U' ' && byte != 0xFF) row_end = used;
    }
    used = row_end;  // no trailing blanks
    buf[used++] = '\n';
    if (row_end > row_start) kept = used;
  }
  output.write_direct(buf, kept, deadline);
}

// Gives the terminal back. One that takes nothing holds the door up for a
// moment at most; the view's last picture stays on a terminal without an
// alternate screen only when the terminal took all of it.
void TerminalState::leave_view() {
  TerminalOutput::Deadline deadline = TerminalOutput::deadline_for_way_out();
  bool view_stays = view_stays_at_exit_ && output.picture_known();
  if (!is_suspended) {
    save_program_modes();  // so a later opening can take the terminal back
    output.start_afresh();
    endwin();
    output.pass_on(deadline);
    restore_shell_modes();
  }
  is_open = false;
  is_suspended = false;
  if (!view_stays) print_final_screen(deadline);
}

bool TerminalState::open() {
  if (is_open) return true;
  if (term_screen_ == nullptr) {
    if (!set_up()) return false;
  } else {
    set_term(term_screen_);  // opened before and closed: take it back
    restore_program_modes();
    output.start_afresh();
  }
  restore_on_every_way_out();
  is_open = true;
  is_suspended = false;
  console.use_view(&view);
  console.use_keyboard(&keyboard);
  view.redraw_all();
  return true;
}

void TerminalState::close() {
  if (!is_open) return;
  // What the door wrote last (the exit banner, a message) is often not drawn
  // yet, since drawing waits for the next wait for a key.
  view.draw(console.screen());
  console.use_view(nullptr);
  if (&console.keyboard() == &keyboard) console.use_keyboard(nullptr);
  leave_view();
}

void TerminalState::suspend() {
  if (!is_open || is_suspended) return;
  save_program_modes();
  output.start_afresh();
  endwin();
  output.pass_on(TerminalOutput::deadline_for_way_out());
  restore_shell_modes();
  is_suspended = true;
}

void TerminalState::resume() {
  if (!is_open || !is_suspended) return;
  is_suspended = false;
  restore_program_modes();
  output.start_afresh();
  view.redraw_all();
}

// ---------------------------------------------------------------- entry points

Terminal::Terminal(Console& console) : state_(std::make_unique<TerminalState>(console)), outer_(terminal_in_force) {
  terminal_in_force = state_.get();
}

// ncurses' screen and its descriptors are left as they are: ncurses keeps
// pointers of its own to them, and the program ends soon after.
Terminal::~Terminal() {
  state_->close();
  terminal_in_force = outer_;
}

bool Terminal::open() { return state_->open(); }

bool standard_io_is_terminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

void terminal_close() {
  if (terminal_in_force != nullptr) terminal_in_force->close();
}

bool terminal_active() { return terminal_in_force != nullptr && terminal_in_force->is_open; }

void terminal_suspend() {
  if (terminal_in_force != nullptr) terminal_in_force->suspend();
}

void terminal_resume() {
  if (terminal_in_force != nullptr) terminal_in_force->resume();
}

int curses_key_to_pc(int curses_key) {
  if (curses_key >= 0 && curses_key < 256) return typed_char_to_pc(static_cast<char32_t>(curses_key));
  if (curses_key >= KEY_F(1) && curses_key <= KEY_F(10)) return key::F(curses_key - KEY_F0);
  for (const KeyRow& row : kCursesKeys)
    if (row.curses == curses_key) return row.pc;
  return 0;
}

int typed_char_to_pc(char32_t ch) {
  switch (ch) {
    case U'\0': return 0;  // Ctrl-Space: 0 means "no key" to the door
    case U'\r':
    case U'\n': return key::kEnter;
    case 0x7F:
    case 0x08: return key::kBackspace;  // terminals send either for Backspace
    default: break;
  }
  int byte = unicode_to_cp437(ch);
  return byte < 0 ? 0 : byte;
}

}  // namespace hw
