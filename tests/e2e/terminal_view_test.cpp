// The sysop view on real terminals. Three kinds of test:
//  - on a pseudo-terminal, in a child process: the terminal modes on every
//    way out (close, exit, crash signals) and around the sysop's shell;
//  - under tmux, this test program itself as the view's client
//    (TerminalViewChild): a test card of every colour and glyph, read back
//    from tmux's own screen, and keys typed into tmux as PC key numbers;
//  - under tmux, the real door: its main menu as the sysop sees it, and Q.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hw/console/console.h"
#include "hw/host/cp437.h"
#include "hw/console/keys.h"
#include "hw/console/terminal.h"
#include "hw/io/wait.h"
#include "support/door_process.h"
#include "support/pty_terminal.h"
#include "support/file_text.h"
#include "support/tmux_pane.h"
#include "support/utf8_text.h"

namespace fs = std::filesystem;

namespace {

using testing_support::DoorProcess;
using testing_support::DoorStart;
using testing_support::DoorTerminal;
using testing_support::have_tmux;
using testing_support::read_file;
using testing_support::sh_quote;

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/trovell-view-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};


// What tmux shows, as code points: its captures are whole UTF-8.
std::u32string pane_chars(const std::string& text) {
  std::optional<std::u32string> chars = testing_support::decode_utf8(text);
  EXPECT_TRUE(chars) << "tmux gave no valid UTF-8";
  return chars.value_or(U"");
}

// ------------------------------------------------------------------ pty child

// A child process whose standard input and output are the slave side of a
// pseudo-terminal. It reports each step on a pipe and waits for "go"; the
// parent keeps the master drained, so the child never blocks on output.
class PtyChild {
 public:
  struct Steps {
    int report_fd, go_fd;
    void report(const char* step) const {
      std::string line = std::string(step) + "\n";
      [[maybe_unused]] ssize_t n = ::write(report_fd, line.data(), line.size());
    }
    void wait_go() const {
      char b;
      [[maybe_unused]] ssize_t n = ::read(go_fd, &b, 1);
    }
  };

  PtyChild(const char* term, const std::function<int(const Steps&)>& body) {
    if (!terminal_.ok()) return;
    int report[2], go[2];
    if (::pipe(report) != 0 || ::pipe(go) != 0) return;
    child_ = testing_support::fork_on_terminal(terminal_, term, [&] {
      ::close(report[0]);
      ::close(go[1]);
      return body(Steps{report[1], go[0]});
    });
    ::close(report[1]);
    ::close(go[0]);
    report_fd_ = report[0];
    go_fd_ = go[1];
  }

  ~PtyChild() {
    child_.kill();
    for (int fd : {report_fd_, go_fd_})
      if (fd >= 0) ::close(fd);
  }

  bool started() const { return child_.started(); }

  // The next step the child reports; "" when it ended instead.
  std::string next_step() {
    auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      size_t nl = reports_.find('\n');
      if (nl != std::string::npos) {
        std::string step = reports_.substr(0, nl);
        reports_.erase(0, nl + 1);
        return step;
      }
      if (report_fd_ < 0) return "";
      pollfd fds[2] = {{terminal_.master(), POLLIN, 0}, {report_fd_, POLLIN, 0}};
      ::poll(fds, 2, 100);
      terminal_.drain();
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        char buf[256];
        ssize_t n = ::read(report_fd_, buf, sizeof buf);
        if (n > 0) {
          reports_.append(buf, n);
        } else {
          ::close(report_fd_);
          report_fd_ = -1;
        }
      }
    }
    return "";
  }

  void go() {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(go_fd_, &b, 1);
  }

  // Waits for the child's end; its wait status.
  int finish() {
    while (!next_step().empty()) {
    }
    int status = child_.wait();
    terminal_.drain();
    return status;
  }

  void type(const std::string& keys) { terminal_.type(keys); }

  termios modes() const { return terminal_.modes(); }
  const std::string& output() const { return terminal_.output(); }

 private:
  testing_support::PtyTerminal terminal_;
  testing_support::ChildProcess child_;
  int report_fd_ = -1, go_fd_ = -1;
  std::string reports_;
};

bool cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

// What the terminal shows after the view is gone: the output past the last
// return from the alternate screen.
std::string after_view(const std::string& output) {
  size_t at = output.rfind("\x1b[?1049l");
  return at == std::string::npos ? "" : output.substr(at);
}

TEST(TerminalOnPty, NoViewWithoutAUsableTerminal) {
  struct Case {
    const char* name;
    const char* term;
    bool stdin_is_terminal;
  };
  const Case cases[] = {
      {"unknown terminal type", "no-such-terminal", true},
      {"no TERM at all", nullptr, true},
      {"a terminal that cannot place the cursor", "dumb", true},
      {"input from elsewhere", "xterm-256color", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool stdin_is_terminal = c.stdin_is_terminal;
    PtyChild child(c.term, [stdin_is_terminal](const PtyChild::Steps&) {
      if (!stdin_is_terminal) ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
      hw::Console console;
      hw::Terminal terminal(console);
      return terminal.open() ? 1 : 0;
    });
    ASSERT_TRUE(child.started());
    int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the terminal said it opened";
    EXPECT_EQ(child.output(), "") << "nothing may reach a terminal the view cannot use";
    EXPECT_TRUE(cooked(child.modes()));
  }
}

TEST(TerminalOnPty, EveryWayOutRestoresTheTerminalAndShowsTheLastScreen) {
  enum class Way { Close, Exit, Abort, Segv };
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {
      {"terminal_close", Way::Close},
      {"exit without closing", Way::Exit},
      {"SIGABRT", Way::Abort},
      {"SIGSEGV", Way::Segv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Way way = c.way;
    PtyChild child("xterm-256color", [way](const PtyChild::Steps& steps) {
      hw::Console console;
      hw::Terminal terminal(console);
      if (!terminal.open()) return 3;
      hw::local_screen().write("\x1b[1;31mThe last words\x1b[0m\r\n\xC9\xCD\xBB");
      hw::refresh_view();
      steps.report("open");
      steps.wait_go();
      switch (way) {
        case Way::Close: hw::terminal_close(); return 0;
        case Way::Exit: std::exit(0);
        case Way::Abort: raise(SIGABRT); return 4;
        case Way::Segv: raise(SIGSEGV); return 4;
      }
      return 5;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.next_step(), "open");
    EXPECT_FALSE(cooked(child.modes())) << "the view reads keys raw";
    child.go();
    int status = child.finish();
    if (way == Way::Close || way == Way::Exit) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      // Killed by the signal, or ended by a sanitizer's report of it.
      EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 &&
                                          WEXITSTATUS(status) != 4));
    }
    EXPECT_TRUE(cooked(child.modes()));
    std::string shown = after_view(child.output());
    EXPECT_NE(shown.find("The last words\r\n\u2554\u2550\u2557\r\n"), std::string::npos) << shown;
  }
}

TEST(TerminalOnPty, SuspendGivesTheTerminalBackForTheShell) {
  PtyChild child("xterm-256color", [](const PtyChild::Steps& steps) {
    hw::Console console;
    hw::Terminal terminal(console);
    if (!terminal.open()) return 3;
    hw::local_screen().write("Before the shell");
    hw::refresh_view();
    steps.report("open");
    steps.wait_go();
    hw::terminal_suspend();
    steps.report(hw::terminal_active() ? "suspended" : "closed?");
    steps.wait_go();
    hw::terminal_resume();
    steps.report("resumed");
    steps.wait_go();
    hw::terminal_close();
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.next_step(), "open");
  EXPECT_FALSE(cooked(child.modes()));
  child.go();
  ASSERT_EQ(child.next_step(), "suspended");
  EXPECT_TRUE(cooked(child.modes()));
  size_t before_resume = child.output().size();
  child.go();
  ASSERT_EQ(child.next_step(), "resumed");
  EXPECT_FALSE(cooked(child.modes()));
  // The whole screen comes back, not only what changed while away.
  EXPECT_NE(child.output().find("Before the shell", before_resume), std::string::npos);
  child.go();
  int status = child.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(cooked(child.modes()));
}

TEST(TerminalOnPty, KeysLookAheadAndLeaveTheDoorsSignalsAlone) {
  PtyChild child("xterm-256color", [](const PtyChild::Steps& steps) {
    hw::Console console;
    hw::Terminal terminal(console);
    if (!terminal.open()) return 3;
    struct sigaction sa {};
    sigaction(SIGINT, nullptr, &sa);
    if (sa.sa_handler != SIG_DFL) return 6;
    sigaction(SIGTERM, nullptr, &sa);
    if (sa.sa_handler != SIG_DFL) return 7;
    if (hw::keyboard().peek() != 0) return 8;  // nothing typed: no key, and no wait
    steps.report("ready");
    std::string keys;
    int count = 0;
    for (int waits = 0; waits < 20 && count < 3; ++waits) {
      hw::wait_for_input(0.5);
      int k = hw::keyboard().peek();
      if (k == 0) continue;
      if (hw::keyboard().peek() != k) return 9;  // looking does not take
      if (hw::keyboard().take() != k) return 10;
      keys += std::to_string(k) + " ";
      ++count;
    }
    steps.report(keys.c_str());
    hw::terminal_close();
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.next_step(), "ready");
  child.type("\x1bOP" "\x03" "\xc3\xa9");  // F1, Ctrl-C, é
  EXPECT_EQ(child.next_step(), "315 3 130 ");
  int status = child.finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ------------------------------------------------------------------ tmux

using testing_support::TmuxPane;

// Polls the pane until ready() holds; false after kPatience.
bool wait_for(const TmuxPane& tmux, const std::function<bool(const std::string&)>& ready, bool history = false) {
  auto deadline = Clock::now() + kPatience;
  do {
    if (ready(tmux.capture(false, history))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return false;
}
bool wait_for_text(const TmuxPane& tmux, const std::string& text, bool history = false) {
  return wait_for(tmux, [&](const std::string& pane) { return pane.find(text) != std::string::npos; }, history);
}

// One cell of a pane captured with its colours. Colours are ANSI numbers
// (0 black, 1 red, ..., 7 white, 8-15 their bright forms); -1 is the default.
struct PaneCell {
  char32_t ch = U' ';
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false;
};
using Pane = std::vector<std::vector<PaneCell>>;

void apply_sgr(const std::vector<int>& params, PaneCell& pen) {
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) pen = PaneCell{};
    else if (p == 1) pen.bold = true;
    else if (p == 22) pen.bold = false;
    else if (p == 5) pen.blink = true;
    else if (p == 25) pen.blink = false;
    else if (p == 7) pen.reverse = true;
    else if (p == 27) pen.reverse = false;
    else if (p >= 30 && p <= 37) pen.fg = p - 30;
    else if (p == 39) pen.fg = -1;
    else if (p >= 40 && p <= 47) pen.bg = p - 40;
    else if (p == 49) pen.bg = -1;
    else if (p >= 90 && p <= 97) pen.fg = p - 90 + 8;
    else if (p >= 100 && p <= 107) pen.bg = p - 100 + 8;
    else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? pen.fg : pen.bg) = params[i + 2];
      i += 2;
    }
  }
}

// Reads `capture-pane -p -e`: text with SGR codes, the pen carried over lines.
Pane parse_capture(const std::string& text) {
  Pane pane(1);
  PaneCell pen;
  std::u32string chars = pane_chars(text);
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t ch = chars[i];
    if (ch == U'\n') {
      pane.emplace_back();
    } else if (ch == 0x1B && i + 1 < chars.size() && chars[i + 1] == U'[') {
      std::vector<int> params{0};
      for (i += 2; i < chars.size() && !(chars[i] >= 0x40 && chars[i] <= 0x7E); ++i) {
        if (chars[i] == U';') params.push_back(0);
        else if (chars[i] >= U'0' && chars[i] <= U'9') params.back() = params.back() * 10 + int(chars[i] - U'0');
      }
      if (i < chars.size() && chars[i] == U'm') apply_sgr(params, pen);
    } else if (ch != 0x1B) {
      PaneCell cell = pen;
      cell.ch = ch;
      pane.back().push_back(cell);
    }
  }
  return pane;
}

// Rows and columns count from 1; beyond the captured text a cell is blank.
PaneCell pane_cell(const Pane& pane, int row, int col) {
  if (row < 1 || row > static_cast<int>(pane.size())) return {};
  const auto& line = pane[row - 1];
  if (col < 1 || col > static_cast<int>(line.size())) return {};
  return line[col - 1];
}

std::u32string pane_row(const std::string& plain, int row) {
  std::istringstream lines(plain);
  std::string line;
  for (int r = 1; std::getline(lines, line); ++r)
    if (r == row) return pane_chars(line);
  return U"";
}

// The pane's shell after the program under test: its exit status, then the
// terminal's modes as stty sees them on that same terminal.
std::string then_report(const fs::path& dir) {
  return "; echo EXIT=$?; stty -a > " + sh_quote(dir / "stty.txt") + "; echo STTY-DONE; sleep 30";
}

void expect_terminal_back_to_normal(const fs::path& dir) {
  std::istringstream stty(read_file(dir / "stty.txt"));
  std::vector<std::string> words;
  for (std::string w; stty >> w;) words.push_back(w);
  for (const char* mode : {"icanon", "echo", "icrnl", "opost"}) {
    EXPECT_NE(std::find(words.begin(), words.end(), mode), words.end()) << mode << " is off";
  }
}

// ------------------------------------------------------------------ the test card

// PC colour numbers to ANSI colour numbers (the mapping is its own inverse).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kReadyRow = 1, kReadyCol = 20;
constexpr int kKeysRow = 23, kKeysCol = 1;  // room for every key's number
constexpr int kGlyphRow = 18;  // four rows of 64 glyphs

// Rows 1-16 are foregrounds 0-15; in each, two columns per background 0-7,
// steady then blinking.
void draw_test_card(hw::Screen& s) {
  s.write("\x1b[0m\x1b[2J");
  for (int fg = 0; fg < 16; ++fg) {
    s.set_cursor(fg + 1, 1);
    for (int bg = 0; bg < 8; ++bg)
      for (int blink = 0; blink < 2; ++blink) {
        std::string sgr = "\x1b[0;";
        if (fg >= 8) sgr += "1;";
        if (blink) sgr += "5;";
        sgr += "3" + std::to_string(kPcToAnsi[fg & 7]) + ";4" + std::to_string(kPcToAnsi[bg]) + "m";
        s.write(sgr + "X");
      }
  }
  s.write("\x1b[0m");
  for (int byte = 0; byte < 256; ++byte) {
    s.set_cursor(kGlyphRow + byte / 64, 1 + byte % 64);
    s.write_glyph_keep_attr(static_cast<uint8_t>(byte));
  }
  s.set_cursor(kReadyRow, kReadyCol);
  s.write("READY");
  s.set_cursor(kKeysRow, kKeysCol);
  s.write("KEYS:");
}

// Run inside tmux by TerminalViewInTmux: shows the test card and writes each
// key's PC number after KEYS: until q.
TEST(TerminalViewChild, DISABLED_DrawAndEchoKeys) {
  if (!std::getenv("TROVELL_VIEW_CHILD")) GTEST_SKIP() << "run by TerminalViewInTmux";
  hw::Console console;
  hw::Terminal terminal(console);
  ASSERT_TRUE(terminal.open());
  hw::Screen& s = hw::local_screen();
  draw_test_card(s);
  std::string keys = "KEYS:";
  for (int waits = 0; waits < 120; ++waits) {
    hw::wait_for_input(0.5);
    for (int k; (k = hw::keyboard().take()) != 0;) {
      if (k == 'q') {
        hw::terminal_close();
        return;
      }
      keys += " " + std::to_string(k);
      s.set_cursor(kKeysRow, kKeysCol);
      s.write(keys);
    }
  }
  hw::terminal_close();
  FAIL() << "no q";
}

enum class Shows { Colours8, Colours16, Mono };

struct ViewCase {
  const char* name;
  const char* term;
  int cols, rows;
  Shows shows;
  int keys;  // which of kKeyPresses this terminal's key table decodes
  const char* locale = "LANG=C.UTF-8";
};

const ViewCase kViewCases[] = {
    {"Screen8Colours", "screen", 80, 25, Shows::Colours8, 1},
    {"Tmux16Colours", "tmux-256color", 80, 25, Shows::Colours16, 2},
    // A common mismatch: tmux sends Home and End as ESC [1~ and ESC [4~,
    // which the xterm description calls Find and Select.
    {"TmuxNamedXterm", "xterm-256color", 80, 25, Shows::Colours16, 2},
    {"Vt100Monochrome", "vt100", 80, 25, Shows::Mono, 0},
    {"SmallTerminal", "screen", 40, 12, Shows::Colours8, -1},
    // A sysop's environment that names no locale still gets the glyphs.
    {"NoLocale", "screen", 80, 25, Shows::Colours8, -1, "-u LANG -u LC_ALL -u LC_CTYPE"},
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

struct KeyPress {
  const char* tmux_key;
  int pc;
  int needs;  // 0 every terminal; 1 the PC editing keys; 2 Ctrl with F-keys too
  bool literal = false;
};

const KeyPress kKeyPresses[] = {
    {"F1", hw::key::kF1, 0},
    {"Escape", hw::key::kEscape, 0},
    {"Up", hw::key::kUp, 0},
    {"Down", hw::key::kDown, 0},
    {"Left", hw::key::kLeft, 0},
    {"Right", hw::key::kRight, 0},
    {"Enter", hw::key::kEnter, 0},
    {"BSpace", hw::key::kBackspace, 0},
    {"C-c", 3, 0},
    {"\u00e9", 0x82, 0, true},
    {"Home", hw::key::kHome, 1},
    {"End", hw::key::kEnd, 1},
    {"PPage", hw::key::kPgUp, 1},
    {"NPage", hw::key::kPgDn, 1},
    {"IC", hw::key::kInsert, 1},
    {"DC", hw::key::kDelete, 1},
    {"F10", hw::key::kF10, 1},
    {"C-F10", hw::key::kCtrlF10, 2},
};

// What tmux holds for a test card cell drawn with PC colours fg/bg.
void expect_card_cell(const PaneCell& got, Shows shows, int fg, int bg, bool blink) {
  SCOPED_TRACE(testing::Message() << "fg " << fg << " bg " << bg << " blink " << blink);
  EXPECT_EQ(got.ch, U'X');
  EXPECT_EQ(got.blink, blink);
  switch (shows) {
    case Shows::Colours8:
      if ((fg & 7) == 7 && bg == 0) {
        // With 64 pairs, grey on black is pair 0, which ncurses may send
        // either as the terminal's own colours or as grey on black.
        EXPECT_TRUE(got.fg == -1 || got.fg == 7) << got.fg;
        EXPECT_TRUE(got.bg == -1 || got.bg == 0) << got.bg;
      } else {
        EXPECT_EQ(got.fg, kPcToAnsi[fg & 7]);
        EXPECT_EQ(got.bg, kPcToAnsi[bg]);
      }
      EXPECT_EQ(got.bold, fg >= 8);
      break;
    case Shows::Colours16:
      EXPECT_EQ(got.fg, kPcToAnsi[fg & 7] + (fg & 8));
      EXPECT_EQ(got.bg, kPcToAnsi[bg]);
      EXPECT_FALSE(got.bold);
      break;
    case Shows::Mono:
      EXPECT_EQ(got.fg, -1);
      EXPECT_EQ(got.bg, -1);
      EXPECT_EQ(got.bold, fg >= 8);
      EXPECT_EQ(got.reverse, bg != 0);
      break;
  }
}

class TerminalViewInTmux : public testing::TestWithParam<ViewCase> {};

TEST_P(TerminalViewInTmux, ShowsTheCardAndNumbersTheKeys) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const ViewCase& vc = GetParam();
  TempDir dir;
  std::string self = fs::read_symlink("/proc/self/exe");
  std::string command = std::string("env ") + vc.locale + " TROVELL_VIEW_CHILD=1 " + sh_quote(self) +
                        " --gtest_filter=TerminalViewChild.DISABLED_DrawAndEchoKeys"
                        " --gtest_also_run_disabled_tests --gtest_brief=1 --gtest_color=no" +
                        then_report(dir.path);
  TmuxPane tmux(dir.path.string() + "/", command, TmuxPane::Options{vc.term, vc.cols, vc.rows, false, 2000});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(wait_for_text(tmux, "READY")) << tmux.capture();

  Pane pane = parse_capture(tmux.capture(true));
  for (int fg = 0; fg < 16 && fg < vc.rows; ++fg)
    for (int bg = 0; bg < 8; ++bg)
      for (int blink = 0; blink < 2; ++blink)
        expect_card_cell(pane_cell(pane, fg + 1, bg * 2 + blink + 1), vc.shows, fg, bg, blink);
  // What does not fit is left out, and what fits is where it belongs.
  EXPECT_EQ(pane_row(tmux.capture(), kReadyRow).substr(kReadyCol - 1, 5), U"READY");

  if (vc.rows >= kGlyphRow + 3 && vc.cols >= 64) {
    std::string plain = tmux.capture();
    for (int byte = 0; byte < 256; ++byte) {
      std::u32string row = pane_row(plain, kGlyphRow + byte / 64);
      size_t col = byte % 64;
      char32_t got = col < row.size() ? row[col] : U' ';
      char32_t want = hw::kCp437ToUnicode[byte];
      if (want == U'\u00A0' && got == U' ') continue;  // tmux trims a trailing blank
      EXPECT_EQ(uint32_t(got), uint32_t(want)) << "byte " << byte;
    }
  }

  std::string expected = "KEYS:";
  for (const KeyPress& press : kKeyPresses) {
    if (press.needs > vc.keys) continue;
    tmux.send(press.tmux_key, press.literal);
    expected += " " + std::to_string(press.pc);
    EXPECT_TRUE(wait_for_text(tmux, expected)) << press.tmux_key << "\n" << tmux.capture();
  }

  tmux.send("q");
  ASSERT_TRUE(wait_for_text(tmux, "STTY-DONE", true)) << tmux.capture(false, true);
  std::string after = tmux.capture(false, true);
  EXPECT_NE(after.find("EXIT=0"), std::string::npos) << after;
  // The last screen stays readable, once: printed after the alternate screen
  // went, or left in place by a terminal without one.
  size_t ready = after.find("READY");
  EXPECT_NE(ready, std::string::npos) << after;
  EXPECT_EQ(after.find("READY", ready + 1), std::string::npos) << after;
  expect_terminal_back_to_normal(dir.path);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalViewInTmux, testing::ValuesIn(kViewCases),
                         [](const testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

// ------------------------------------------------------------------ the door

// A sample door directory in dir: the configuration and the question file.
void lay_out_sample_door(const fs::path& dir) {
  fs::copy(fs::path(TROVELL_SOURCE_DIR) / "data/door", dir, fs::copy_options::recursive);
  fs::create_directories(dir / "TROVELL");
  fs::copy_file(TROVELL_SAMPLE_DAT, dir / "TROVELL/TROVELL.DAT", fs::copy_options::overwrite_existing);
}

bool is_colour(const PaneCell& cell, int ansi, bool bright) {
  if (bright) return (cell.fg == ansi && cell.bold) || cell.fg == ansi + 8;
  return cell.fg == ansi && !cell.bold;
}

// The title box: rows 2-8 from column 3, 42 wide. A border of full blocks,
// light shade inside it (a full ring of it next to the top and bottom
// edges), the name in the middle row.
void expect_title_box(const std::string& plain) {
  const char32_t block = U'\u2588', shade = U'\u2591';
  constexpr int top = 2, bottom = 8, left = 3, width = 42;
  for (int row = top; row <= bottom; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    std::u32string line = pane_row(plain, row);
    ASSERT_GE(line.size(), size_t(left - 1 + width));
    std::u32string box = line.substr(left - 1, width);
    if (row == top || row == bottom) {
      EXPECT_EQ(box, std::u32string(width, block));
      continue;
    }
    size_t inner_left = box.find_first_not_of(block), inner_right = box.find_last_not_of(block);
    ASSERT_TRUE(inner_left > 0 && inner_right < size_t(width - 1)) << "no edge";
    EXPECT_EQ(box[inner_left], shade);
    EXPECT_EQ(box[inner_right], shade);
    if (row == top + 1 || row == bottom - 1) {
      EXPECT_EQ(box.find_first_not_of(std::u32string{block, shade}), std::u32string::npos);
    }
  }
  EXPECT_NE(pane_row(plain, (top + bottom) / 2).find(U"The Dalvane Trovell Quiz"), std::u32string::npos);
}

TEST(TrovellDoorInTmux, MainMenuThenQuit) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  lay_out_sample_door(dir.path);
  DoorStart how{{"NODE=1", "LOCAL"}, (dir.path / "DALVANE.INI").string(), -1, -1, "", "", {"LANG=C.UTF-8"}};
  how.terminal = DoorTerminal::tmux;
  how.pane = TmuxPane::Options{"screen", 80, 25, false, 2000};
  how.then = then_report(dir.path);
  DoorProcess trovell;
  ASSERT_TRUE(trovell.start(how, dir.path.string()));
  const TmuxPane& tmux = trovell.pane();
  ASSERT_TRUE(wait_for(tmux, [](const std::string& pane) {
    return pane.find("[Q]uit game") != std::string::npos && pane.find(" =[>") != std::string::npos;
  })) << tmux.capture(false, true);

  std::string plain = tmux.capture();
  expect_title_box(plain);
  for (const char* line : {"  Would you like to:", "[P]lay quiz", "[S]ee scores", "[V]iew instructions",
                           "[E]dit quiz database", "[Q]uit game"})
    EXPECT_NE(plain.find(line), std::string::npos) << line;

  Pane pane = parse_capture(tmux.capture(true));
  bool found_play = false;
  for (size_t r = 0; r < pane.size(); ++r) {
    std::u32string text;
    for (const PaneCell& c : pane[r]) text.push_back(c.ch);
    size_t at = text.find(U"[P]lay quiz");
    if (at == std::u32string::npos) continue;
    found_play = true;
    EXPECT_TRUE(is_colour(pane[r][at], 1, true)) << "[ is bright red";
    EXPECT_TRUE(is_colour(pane[r][at + 1], 3, true)) << "P is yellow";
    EXPECT_TRUE(is_colour(pane[r][at + 2], 1, true)) << "] is bright red";
  }
  EXPECT_TRUE(found_play);
  EXPECT_TRUE(pane_cell(pane, 2, 3).blink) << "the title box's edge blinks";

  // Keys the menu has no use for change nothing, and the menu still answers.
  for (const char* key : {"F1", "Escape", "Home"}) tmux.send(key);
  tmux.send("Q");
  tmux.send("Enter");
  ASSERT_TRUE(wait_for_text(tmux, "STTY-DONE", true)) << tmux.capture(false, true);
  std::string after = tmux.capture(false, true);
  EXPECT_NE(after.find("The Dalvane Trovell Quiz (08/25/92)"), std::string::npos) << after;
  EXPECT_NE(after.find("EXIT=0"), std::string::npos) << after;
  expect_terminal_back_to_normal(dir.path);
}

}  // namespace
