// The sysop's view on a terminal nobody reads, as boards give doors a
// pseudo-terminal of their own: in a child process whose standard input and
// output are the slave, while this test leaves the master unread. Drawing
// never blocks, every way out ends, and once the terminal is read the view
// is drawn afresh.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "hw/console/console.h"
#include "hw/console/terminal.h"
#include "hw/io/wait.h"
#include "support/pty_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);
constexpr size_t npos = std::string::npos;

// The child's steps come over a pipe; the master is read only when asked.
class UnreadTerminalChild {
 public:
  explicit UnreadTerminalChild(const std::function<int(int report_fd)>& body) {
    int report[2];
    if (!terminal_.ok() || ::pipe(report) != 0) return;
    child_ = testing_support::fork_on_terminal(terminal_, "xterm-256color", [&] {
      ::close(report[0]);
      return body(report[1]);
    });
    ::close(report[1]);
    report_fd_ = report[0];
  }
  ~UnreadTerminalChild() {
    child_.kill();
    if (report_fd_ >= 0) ::close(report_fd_);
  }

  bool started() const { return child_.started(); }

  static void report(int fd, const char* step) {
    std::string line = std::string(step) + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
  }

  // The next step the child reports, reading the terminal meanwhile only when
  // told to; "" when the child ended or the bound passed.
  std::string next_step(bool read_terminal) {
    auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      size_t nl = reports_.find('\n');
      if (nl != npos) {
        std::string step = reports_.substr(0, nl);
        reports_.erase(0, nl + 1);
        return step;
      }
      pollfd fds[2] = {{report_fd_, POLLIN, 0}, {read_terminal ? terminal_.master() : -1, POLLIN, 0}};
      ::poll(fds, 2, 100);
      if (read_terminal) read_what_is_there();
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        char buf[256];
        ssize_t n = ::read(report_fd_, buf, sizeof buf);
        if (n <= 0) return "";
        reports_.append(buf, static_cast<size_t>(n));
      }
    }
    return "";
  }

  // Reads the terminal until text shows up after position from; its place.
  size_t read_until(const std::string& text, size_t from) {
    auto deadline = Clock::now() + kPatience;
    for (;;) {
      size_t at = terminal_.output().find(text, from);
      if (at != npos || Clock::now() >= deadline) return at;
      pollfd p{terminal_.master(), POLLIN, 0};
      ::poll(&p, 1, 100);
      read_what_is_there();
    }
  }

  void type(const std::string& keys) const { terminal_.type(keys); }

  // The child's wait status, once it ended within the bound.
  std::optional<int> end() { return child_.wait_for_end(std::chrono::duration<double>(kPatience).count()); }

  termios modes() const { return terminal_.modes(); }
  const std::string& output() const { return terminal_.output(); }
  // The terminal's far end goes away, as when the sysop's connection drops.
  void close_master() { terminal_.close_master(); }

 private:
  void read_what_is_there() { terminal_.drain(); }

  testing_support::PtyTerminal terminal_;
  testing_support::ChildProcess child_;
  int report_fd_ = -1;
  std::string reports_;
};

bool cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

// Screens of every colour, each of them different, far more than a
// pseudo-terminal holds; the last one says which it was.
void draw_many_screens(int count) {
  for (int n = 1; n <= count; ++n) {
    hw::Screen& s = hw::local_screen();
    s.write("\x1b[0m\x1b[2J");
    for (int row = 1; row <= 20; ++row) {
      s.set_cursor(row, 1);
      s.write("\x1b[" + std::to_string(30 + (row + n) % 8) + ";4" + std::to_string(n % 8) + "m" +
              std::string(70, static_cast<char>('A' + (row + n) % 26)));
    }
    s.set_cursor(22, 1);
    s.write("\x1b[0mScreen number " + std::to_string(n) + " of " + std::to_string(count));
    hw::refresh_view();
  }
}

constexpr int kScreens = 100;
const std::string kLastScreen = "Screen number " + std::to_string(kScreens) + " of ";

TEST(UnreadTerminal, EveryWayOutEndsWhileNobodyReads) {
  enum class Way { Close, Exit, Abort };
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {
      {"terminal_close", Way::Close},
      {"exit without closing", Way::Exit},
      {"SIGABRT", Way::Abort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Way way = c.way;
    UnreadTerminalChild child([way](int report_fd) {
      hw::Console console;
      hw::Terminal terminal(console);
      if (!terminal.open()) return 3;
      draw_many_screens(kScreens);
      UnreadTerminalChild::report(report_fd, "drawn");
      switch (way) {
        case Way::Close: hw::terminal_close(); return 0;
        case Way::Exit: std::exit(0);
        case Way::Abort: raise(SIGABRT); return 4;
      }
      return 5;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.next_step(false), "drawn") << "drawing held the child up";
    std::optional<int> status = child.end();
    ASSERT_TRUE(status.has_value()) << "the way out held the child up";
    if (way == Way::Abort) {
      EXPECT_TRUE(WIFSIGNALED(*status) || (WIFEXITED(*status) && WEXITSTATUS(*status) != 0 &&
                                           WEXITSTATUS(*status) != 4));
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    EXPECT_TRUE(cooked(child.modes())) << "the terminal's modes come back, whatever it took";
  }
}

TEST(UnreadTerminal, OnceReadTheViewIsDrawnAfreshAndKeysStillCount) {
  UnreadTerminalChild child([](int report_fd) {
    hw::Console console;
    hw::Terminal terminal(console);
    if (!terminal.open()) return 3;
    draw_many_screens(kScreens);
    UnreadTerminalChild::report(report_fd, "drawn");
    // The waits of the door: the view is drawn again when the terminal
    // takes bytes, with no change of the screen to prompt it.
    for (int waits = 0; waits < 200; ++waits) {
      hw::wait_for_input(0.5);
      if (hw::keyboard().take() == 'q') {
        hw::terminal_close();
        return 0;
      }
    }
    return 6;
  });
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.next_step(false), "drawn");
  // What the terminal held from the start, then the view drawn anew from a
  // fresh screen: the last screen, which never reached the terminal before.
  size_t afresh = child.read_until("\x1b[?1049h", 1);
  ASSERT_NE(afresh, npos) << "the view was not drawn afresh";
  size_t last = child.read_until(kLastScreen, afresh);
  EXPECT_NE(last, npos) << "the view does not show the last screen";
  EXPECT_EQ(child.output().find(kLastScreen), last) << "it reached the terminal only once it was read";
  child.type("q");
  std::optional<int> status = child.end();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "exit " << WEXITSTATUS(*status);
  EXPECT_TRUE(cooked(child.modes()));
}

// A terminal whose far end is gone has no keys to wait for: its keyboard
// leaves the waits, which block for their whole time instead of waking at
// once for the hang-up again and again.
TEST(UnreadTerminal, ATerminalThatHungUpNoLongerWakesTheWaits) {
  UnreadTerminalChild child([](int report_fd) {
    hw::Console console;
    hw::Terminal view(console);
    if (!view.open()) return 3;
    hw::refresh_view();
    UnreadTerminalChild::report(report_fd, "open");
    // The waits are timed from the moment the hang-up is there to see.
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    for (auto until = Clock::now() + kPatience; !(terminal.revents & POLLHUP);) {
      if (Clock::now() >= until) return 4;
      ::poll(&terminal, 1, 100);
    }
    auto started = Clock::now();
    // The door's own loop: a look at the keyboard, then a wait.
    for (int waits = 0; waits < 200 && Clock::now() - started < std::chrono::seconds(1); ++waits) {
      hw::keyboard().peek();
      hw::wait_for_input(0.25);
    }
    // Four whole waits of a quarter second fill the second; a wait that woke
    // at once each time made the 200 first.
    bool blocked = Clock::now() - started >= std::chrono::seconds(1);
    UnreadTerminalChild::report(report_fd, blocked ? "blocked" : "woke at once");
    UnreadTerminalChild::report(report_fd, hw::keyboard().present() ? "keyboard" : "no keyboard");
    hw::terminal_close();
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.next_step(true), "open");
  child.close_master();
  EXPECT_EQ(child.next_step(false), "blocked");
  EXPECT_EQ(child.next_step(false), "no keyboard");
  std::optional<int> status = child.end();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
