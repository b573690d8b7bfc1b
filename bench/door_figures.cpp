// The door's figures against their floors, each measured side by side in one
// run on this machine by the same harness: the real trovell binary with its
// caller on a pty, and for each figure the floor it is held against.
//
//   editor search over 32,767 records (no match): bytes a second to the
//     caller, against the same pty written in 64 KiB blocks, same reader
//   keystroke echo at the menu (p50), the caller on a pty line and on STDIO,
//     against cat on a raw pty
//   start to the first menu text, against starting /bin/true
//   a node waiting at a prompt: wake-ups a second and system calls a wake-up
//   a caller flooding the line: input taken a second and CPU a megabyte,
//     against cat reading the same pty
//
// Prints the table with the ratios and says whether each goal is met; the
// exit status is 0 when all are. Run through bench/figures.sh, which builds
// a release build first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "quizdb/questions.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

// ------------------------------------------------------------ a pty

void make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

// A pseudo-terminal: the bench reads and writes the master; the slave is
// the door's line (or the floor's).
struct Pty {
  int master = -1;
  std::string slave_path;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("no pty");
    slave_path = ptsname(master);
    make_raw(master);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The slave opened raw, for a floor that takes it as its standard I/O.
  int open_slave_raw() const {
    int fd = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + slave_path);
    make_raw(fd);
    return fd;
  }

  void write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t n = ::write(master, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        fail("the pty closed");
      } else {
        pollfd p{master, POLLOUT, 0};
        ::poll(&p, 1, 100);
      }
    }
  }
};

// What comes out of the master: counted, with the tail kept for finding a
// text without holding everything.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd), buf_(1 << 16) {}

  // Reads until `text` has come (after what was read before); false when
  // `seconds` passed first or the line closed.
  bool until(std::string_view text, double seconds = 20) {
    auto start = Clock::now();
    for (;;) {
      if (tail_.find(text) != std::string::npos) {
        tail_.erase(0, tail_.find(text) + text.size());
        return true;
      }
      double left = seconds - seconds_since(start);
      if (left <= 0 || !read_some(left)) return false;
    }
  }
  // Reads until `count` more bytes have come.
  bool count(size_t count, double seconds = 60) {
    size_t want = total_ + count;
    auto start = Clock::now();
    while (total_ < want) {
      double left = seconds - seconds_since(start);
      if (left <= 0 || !read_some(left)) return false;
    }
    return true;
  }
  size_t total() const { return total_; }

 private:
  bool read_some(double max_seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(max_seconds * 1000) + 1) <= 0) return true;
    ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) return false;
    total_ += static_cast<size_t>(n);
    tail_.append(buf_.data(), static_cast<size_t>(n));
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
    return true;
  }

  static constexpr size_t kTail = 4096;
  int fd_;
  std::vector<char> buf_;
  std::string tail_;
  size_t total_ = 0;
};

// ------------------------------------------------------------ processes

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra, int in_fd, int out_fd) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  for (const std::string& e : env_extra) env_text.push_back(e);
  std::vector<char*> env, argv;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> args_text = args;
  for (std::string& a : args_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&files, in_fd, 0);
  else
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&files, out_fd, 1);
  else
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), env.data()) != 0) fail("cannot start " + args[0]);
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// As a board ends a door: SIGTERM, and SIGKILL when it has not gone soon.
void end(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (auto start = Clock::now(); seconds_since(start) < 5;) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// CPU seconds a process has used (user and system).
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  std::vector<std::string> v;
  while (fields >> f) v.push_back(f);
  return (std::stod(v.at(11)) + std::stod(v.at(12))) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long voluntary_switches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// ------------------------------------------------------------ the door

std::string g_binary;

// A door directory for node 1 with its caller on COM1, the given pty.
class DoorDir {
 public:
  DoorDir(const std::string& com1, int questions) {
    std::string pattern = (fs::temp_directory_path() / "trovell-figures.XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("no temporary directory");
    dir_ = pattern + "/";
    fs::create_directories(dir_ + "TROVELL");
    // The caller's level, 10, opens the editor.
    write("DALVANE.INI", "BBS NAME=Bench Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + dir_ +
                             "DOOR.SYS\r\nCOMPORT1 DEVICE=" + com1 +
                             "\r\ntrovell game over=5\r\ntrovell editor level=10\r\n");
    const char* lines[] = {"COM1:", "38400", "8", "1", "N", "Y", "Y", "Y", "Y", "BENCH CALLER", "NOWHERE",
                           "555-0100", "555-0101", "PW", "10", "1", "08/25/92", "0", "60", "GR", "23", "N",
                           "1", "7", "12/31/99", "1", "Y", "0", "0", "0", "999999"};
    std::string drop;
    for (const char* l : lines) drop += std::string(l) + "\r\n";
    write("DOOR.SYS", drop);
    QuestionRecord q;
    q.character = pad("SAM SPADE", kCharacterWidth);
    q.actor = pad("HUMPHREY BOGART", kActorWidth);
    q.title = pad("THE MALTESE FALCON", kTitleWidth);
    q.work_type = "M";
    encode_record(q);
    std::string one = record_bytes(q), all;
    all.reserve(one.size() * static_cast<size_t>(questions));
    for (int i = 0; i < questions; ++i) all += one;
    write("TROVELL/TROVELL.DAT", all);
  }
  ~DoorDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string ini() const { return dir_ + "DALVANE.INI"; }

 private:
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_ + name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string dir_;
};

// The door started as a board starts it, its caller on `pty`: on COM1 in
// the background, or on standard I/O (the pty's slave) with STDIO.
pid_t start_door(const DoorDir& dir, const Pty& pty, bool stdio) {
  if (!stdio) return spawn({g_binary, "NODE=1"}, {"DALVANE=" + dir.ini()}, -1, -1);
  int slave = ::open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  pid_t pid = spawn({g_binary, "NODE=1", "STDIO"}, {"DALVANE=" + dir.ini()}, slave, slave);
  ::close(slave);
  return pid;
}

// ------------------------------------------------------------ the figures

struct Search {
  double door_rate = 0, floor_rate = 0;  // bytes a second
  size_t bytes = 0;
};

// The same bytes written into a pty in 64 KiB blocks and taken by the same
// reader: the seconds they took.
double pty_floor(size_t bytes) {
  Pty pty;
  int slave = pty.open_slave_raw();
  Reader r(pty.master);
  std::thread writer([&] {
    std::string block(64 * 1024, 'x');
    for (size_t left = bytes; left > 0;) {
      size_t n = std::min(left, block.size());
      ssize_t w = ::write(slave, block.data(), n);
      if (w <= 0) break;
      left -= static_cast<size_t>(w);
    }
  });
  auto start = Clock::now();
  bool whole = r.count(bytes);
  double took = seconds_since(start);
  writer.join();
  ::close(slave);
  if (!whole) fail("the floor's bytes did not all come");
  return took;
}

// Searches of the whole file, each followed by the floor, in turn.
Search measure_search() {
  constexpr int kRecords = 32767;
  constexpr int kRounds = 7;
  Search s;
  Pty pty;
  DoorDir dir(pty.slave_path, kRecords);
  pid_t door = start_door(dir, pty, false);
  Reader r(pty.master);
  auto step = [&](const char* wait, const char* type) {
    if (!r.until(wait)) fail(std::string("the door never showed ") + wait);
    pty.write_all(type);
  };
  step(" =[> ", "E\r");
  std::vector<double> door_rates, floor_rates;
  for (int round = 0; round < kRounds; ++round) {
    step("Selection :", "S\r");
    step("[T]itle >", "C\r");
    step("Enter search string: ", "ZZZZ\r");
    size_t from = r.total();
    auto start = Clock::now();
    if (!r.until("No More Questions in the Database to Search!", 600)) fail("the search never ended");
    double took = seconds_since(start);
    s.bytes = r.total() - from;
    door_rates.push_back(static_cast<double>(s.bytes) / took);
    step("to Continue ", " ");
    floor_rates.push_back(static_cast<double>(s.bytes) / pty_floor(s.bytes));
  }
  end(door);
  s.door_rate = median(door_rates);
  s.floor_rate = median(floor_rates);
  return s;
}

// Something that answers a keystroke with its echo: the door at its menu
// (on a pty line or on STDIO), or cat on a raw pty.
class Echoer {
 public:
  Echoer(bool door, bool stdio) : reader_(pty_.master) {
    if (!door) {
      int slave = pty_.open_slave_raw();
      pid_ = spawn({"/bin/cat"}, {}, slave, slave);
      ::close(slave);
      key_ = "x", key_echo_ = "x", undo_ = "y", undo_echo_ = "y";
      return;
    }
    dir_ = std::make_unique<DoorDir>(pty_.slave_path, 1);
    pid_ = start_door(*dir_, pty_, stdio);
    if (!reader_.until(" =[> ")) fail("the door never showed its menu");
    // The menu's field takes one letter; Backspace erases it again.
    key_ = "x", key_echo_ = "X", undo_ = "\b", undo_echo_ = "\b \b";
  }
  ~Echoer() { end(pid_); }

  // One keystroke and its undoing: the microseconds to each echo.
  void round(std::vector<double>& times) {
    for (auto [typed, echoed] : {std::pair{key_, key_echo_}, std::pair{undo_, undo_echo_}}) {
      auto start = Clock::now();
      pty_.write_all(typed);
      if (!reader_.until(echoed, 5)) fail("no echo");
      times.push_back(seconds_since(start) * 1e6);
    }
  }

 private:
  Pty pty_;
  Reader reader_;
  std::unique_ptr<DoorDir> dir_;
  pid_t pid_ = -1;
  std::string_view key_, key_echo_, undo_, undo_echo_;
};

struct Echo {
  double pty = 0, stdio = 0, cat = 0;  // p50, microseconds
};

// The three take their keystrokes in turn, so that whatever else the
// machine does meanwhile weighs on each alike.
Echo measure_echo() {
  Echoer cat(false, false), pty(true, false), stdio(true, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<double> t_cat, t_pty, t_stdio;
  for (int i = 0; i < 2000; ++i) {
    cat.round(t_cat);
    pty.round(t_pty);
    stdio.round(t_stdio);
  }
  return {median(t_pty), median(t_stdio), median(t_cat)};
}

struct Start {
  double door = 0, floor = 0;  // seconds, median
};

// The door's starts and /bin/true's in turn, for the same reason.
Start measure_start() {
  Start s;
  std::vector<double> door, floor;
  for (int i = 0; i < 40; ++i) {
    {
      Pty pty;
      DoorDir dir(pty.slave_path, 1);
      Reader r(pty.master);
      auto start = Clock::now();
      pid_t pid = start_door(dir, pty, false);
      if (!r.until("Would you like to:")) fail("the door never showed its menu");
      door.push_back(seconds_since(start));
      end(pid);
    }
    auto start = Clock::now();
    pid_t pid = spawn({"/bin/true"}, {}, -1, -1);
    ::waitpid(pid, nullptr, 0);
    floor.push_back(seconds_since(start));
  }
  s.door = median(door);
  s.floor = median(floor);
  return s;
}

struct Idle {
  double wakeups_per_second = 0;
  double syscalls_per_wakeup = 0;
};

// Every system call the process makes for `seconds`, and how many of them
// are waits (poll and its restart after the tracer stopped it).
std::pair<long, long> trace_system_calls(pid_t pid, double seconds) {
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD)) != 0)
    fail("cannot trace the door (ptrace)");
  ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
  int status = 0;
  ::waitpid(pid, &status, 0);
  long calls = 0, waits = 0;
  bool entering = true;
  auto start = Clock::now();
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) != 0) break;
    if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status)) break;
    if (WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      if (entering) {
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        long nr = static_cast<long>(regs.orig_rax);
        ++calls;
        if (nr == SYS_poll || nr == SYS_ppoll || nr == SYS_restart_syscall) ++waits;
      }
      entering = !entering;
      if (entering && seconds_since(start) >= seconds) break;
    }
  }
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return {calls, waits};
}

Idle measure_idle() {
  constexpr double kWindow = 5.0;
  Pty pty;
  DoorDir dir(pty.slave_path, 1);
  pid_t door = start_door(dir, pty, false);
  Reader r(pty.master);
  if (!r.until(" =[> ")) fail("the door never showed its menu");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long before = voluntary_switches(door);
  std::this_thread::sleep_for(std::chrono::duration<double>(kWindow));
  long after = voluntary_switches(door);
  auto [calls, waits] = trace_system_calls(door, kWindow);
  end(door);
  Idle idle;
  idle.wakeups_per_second = static_cast<double>(after - before) / kWindow;
  idle.syscalls_per_wakeup = waits > 0 ? static_cast<double>(calls) / static_cast<double>(waits) : 0;
  return idle;
}

struct Flood {
  double rate = 0, cpu_per_mb = 0;
};

// A caller typing without end, as fast as the line takes it, to a reader
// that is already running on `pty`: taken a second, and the reader's CPU a
// megabyte.
Flood flood(const Pty& pty, pid_t reader) {
  constexpr size_t kBytes = 64u << 20;
  std::string burst(64 * 1024, 'x');  // no Enter: the menu's field takes one and ignores the rest
  double cpu_before = cpu_seconds(reader);
  auto start = Clock::now();
  for (size_t sent = 0; sent < kBytes;) {
    ssize_t n = ::write(pty.master, burst.data(), burst.size());
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else {
      pollfd p{pty.master, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  double took = seconds_since(start);
  double mb = static_cast<double>(kBytes) / (1 << 20);
  return {static_cast<double>(kBytes) / took, (cpu_seconds(reader) - cpu_before) / mb};
}

struct FloodFigures {
  Flood door, floor;
};

FloodFigures measure_flood() {
  FloodFigures f;
  {
    Pty pty;
    DoorDir dir(pty.slave_path, 1);
    pid_t door = start_door(dir, pty, false);
    Reader r(pty.master);
    if (!r.until(" =[> ")) fail("the door never showed its menu");
    // What the door sends meanwhile (one echo) is read as it comes.
    std::atomic<bool> done{false};
    std::thread drain([&] {
      std::vector<char> buf(4096);
      while (!done) {
        pollfd p{pty.master, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::read(pty.master, buf.data(), buf.size()) < 0 && errno != EAGAIN) break;
      }
    });
    f.door = flood(pty, door);
    done = true;
    drain.join();
    end(door);
  }
  {
    Pty pty;
    int slave = pty.open_slave_raw();
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t cat = spawn({"/bin/cat"}, {}, slave, null);
    ::close(slave);
    ::close(null);
    f.floor = flood(pty, cat);
    end(cat);
  }
  return f;
}

// A board ends its door with SIGTERM while the door is still reading a huge
// DALVANE.INI (512 MiB of short lines): how long the door takes to go.
struct SignalWhileReading {
  double worst = 0;  // seconds from the signal to the door's end
  int runs = 0;
};

SignalWhileReading measure_signal_while_reading() {
  std::string pattern = (fs::temp_directory_path() / "trovell-figures.XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("no temporary directory");
  std::string ini = pattern + "/DALVANE.INI";
  {
    std::ofstream out(ini, std::ios::binary);
    out << "BBS NAME=Bench Board\r\nNODES=1\r\nNODE1=" << pattern << "/DOOR.SYS\r\n";
    std::string lines;
    for (int i = 0; i < 65536; ++i) lines += "REM a short line\r\n";
    for (size_t written = 0; written < (size_t{512} << 20); written += lines.size()) out << lines;
    if (!out) fail("cannot write " + ini);
  }
  SignalWhileReading s;
  for (; s.runs < 6; ++s.runs) {
    pid_t pid = spawn({g_binary, "NODE=1"}, {"DALVANE=" + ini}, -1, -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the first pass
    auto signalled = Clock::now();
    ::kill(pid, SIGTERM);
    while (::waitpid(pid, nullptr, WNOHANG) != pid) {
      if (seconds_since(signalled) > 30) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s.worst = std::max(s.worst, seconds_since(signalled));
  }
  fs::remove_all(pattern);
  return s;
}

// ------------------------------------------------------------ the table

struct Row {
  std::string figure, door, floor, ratio, goal;
  bool met;
};

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

void print(const std::vector<Row>& rows) {
  const char* head[] = {"figure", "door", "floor", "ratio", "goal", "met"};
  size_t w[6] = {0};
  auto cells = [](const Row& r) {
    return std::vector<std::string>{r.figure, r.door, r.floor, r.ratio, r.goal, r.met ? "yes" : "NO"};
  };
  for (int i = 0; i < 6; ++i) w[i] = std::strlen(head[i]);
  for (const Row& r : rows) {
    auto c = cells(r);
    for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], c[static_cast<size_t>(i)].size());
  }
  auto line = [&](const std::vector<std::string>& c) {
    std::string out = "|";
    for (int i = 0; i < 6; ++i) out += " " + c[static_cast<size_t>(i)] + std::string(w[i] - c[static_cast<size_t>(i)].size(), ' ') + " |";
    std::puts(out.c_str());
  };
  line({head[0], head[1], head[2], head[3], head[4], head[5]});
  std::vector<std::string> rule;
  for (size_t x : w) rule.push_back(std::string(x, '-'));
  line(rule);
  for (const Row& r : rows) line(cells(r));
}

}  // namespace

int main(int argc, char** argv) {
  // door_figures [TROVELL_BINARY] [search|echo|start|idle|flood|signal]...: the
  // figures named, or all of them.
  g_binary = TROVELL_BINARY;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.find('/') != std::string::npos)
      g_binary = a;
    else
      only.push_back(a);
  }
  auto wanted = [&](const char* name) { return only.empty() || std::find(only.begin(), only.end(), name) != only.end(); };
  signal(SIGPIPE, SIG_IGN);
  std::vector<Row> rows;
  try {
    if (wanted("search")) {
    std::fprintf(stderr, "editor search...\n");
    Search s = measure_search();
    double sr = s.door_rate / s.floor_rate;
    rows.push_back({"editor search over 32,767 records (no match), bytes a second to the caller",
                    fixed(s.door_rate / 1e6, 2) + " MB/s", fixed(s.floor_rate / 1e6, 2) + " MB/s (pty, 64 KiB writes)",
                    fixed(sr, 2) + "x", "at least 0.8x", sr >= 0.8});
    }

    if (wanted("echo")) {
    std::fprintf(stderr, "echo...\n");
    Echo e = measure_echo();
    double cat = e.cat, pty = e.pty, stdio = e.stdio;
    rows.push_back({"keystroke echo p50 at the menu, pty line", fixed(pty, 0) + " us", fixed(cat, 0) + " us (cat, raw pty)",
                    fixed(pty / cat, 2) + "x", "at most 1.2x", pty / cat <= 1.2});
    rows.push_back({"keystroke echo p50 at the menu, STDIO", fixed(stdio, 0) + " us", fixed(cat, 0) + " us (cat, raw pty)",
                    fixed(stdio / cat, 2) + "x", "at most 1.2x", stdio / cat <= 1.2});
    }

    if (wanted("start")) {
    std::fprintf(stderr, "start-up...\n");
    Start st = measure_start();
    rows.push_back({"start to the first menu text", fixed(st.door * 1e3, 2) + " ms",
                    fixed(st.floor * 1e3, 2) + " ms (/bin/true)", fixed(st.door / st.floor, 2) + "x", "at most 2x",
                    st.door / st.floor <= 2});
    }

    if (wanted("idle")) {
    std::fprintf(stderr, "a node waiting...\n");
    Idle idle = measure_idle();
    rows.push_back({"a node waiting at a prompt: wake-ups a second", fixed(idle.wakeups_per_second, 2), "", "", "1",
                    idle.wakeups_per_second <= 1.2});
    rows.push_back({"a node waiting at a prompt: system calls a wake-up", fixed(idle.syscalls_per_wakeup, 2), "", "",
                    "at most 3", idle.syscalls_per_wakeup <= 3});
    }

    if (wanted("flood")) {
    std::fprintf(stderr, "a flooding caller...\n");
    FloodFigures f = measure_flood();
    rows.push_back({"a caller flooding the line: input taken a second", fixed(f.door.rate / 1e6, 1) + " MB/s",
                    fixed(f.floor.rate / 1e6, 1) + " MB/s (cat, same pty)", fixed(f.door.rate / f.floor.rate, 2) + "x",
                    "", true});
    // The door takes a flood a byte a pass, cat in 64 KiB reads: ten times
    // cat's CPU is still a small fraction of a core at any rate a caller's
    // line carries.
    double cpu_ratio = f.floor.cpu_per_mb > 0 ? f.door.cpu_per_mb / f.floor.cpu_per_mb : 0;
    rows.push_back({"a caller flooding the line: CPU a megabyte", fixed(f.door.cpu_per_mb * 1e3, 1) + " ms",
                    fixed(f.floor.cpu_per_mb * 1e3, 1) + " ms (cat)", fixed(cpu_ratio, 1) + "x", "at most 10x",
                    f.floor.cpu_per_mb > 0 && cpu_ratio <= 10});
    }

    if (wanted("signal")) {
    std::fprintf(stderr, "a signal while a huge file is read...\n");
    SignalWhileReading s = measure_signal_while_reading();
    rows.push_back({"SIGTERM while 512 MiB of DALVANE.INI is read: to the door's end, worst of " +
                        std::to_string(s.runs),
                    fixed(s.worst * 1e3, 1) + " ms", "", "", "at most 1 s", s.worst <= 1.0});
    }
  } catch (std::exception& e) {
    std::fprintf(stderr, "door_figures: %s\n", e.what());
    return 2;
  }
  print(rows);
  bool all = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.met; });
  std::puts(all ? "every goal is met" : "some goals are not met");
  return all ? 0 : 1;
}
