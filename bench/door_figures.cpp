// The door's figures against their floors, each measured side by side in one
// run on this machine by the same harness: the real trovell binary with its
// caller on a pty, and for each figure the floor it is held against.
//
//   editor search over 32,767 records (no match), caller on STDIO: bytes a
//     second to the caller, against the same pty written in 64 KiB blocks,
//     same reader; rounds in turn, median and spread
//   a long listing (the editor's search showing 10,000 matches, Enter typed
//     ahead): the same, for the record
//   a search stopped by Q on a line drained at 2,400 and 57,600 bps: seconds
//     from Q to the menu, against the line's time for what it carried
//   score updates of 8 and 32 nodes at once, with and without a bulletin:
//     median and p99, against a plain file under the same lock
//   keystroke echo at the menu (p50), the caller on a pty line and on STDIO,
//     against cat on a raw pty
//   start to the first menu text, against starting /bin/true
//   a node waiting at a prompt: wake-ups a second and system calls a wake-up
//   a caller flooding the line, on a pty and on a telnet socket: input
//     taken a second and CPU a megabyte, against cat reading the same kind
//     of line; rounds in turn, median and spread
//
//   F8 from the sysop at the node's watch socket while the door's send waits
//     for a caller who stopped reading: seconds to the door's end, against
//     F8 at the idle menu (the farewell's pause of two seconds in both);
//     rounds in turn, median and worst
//
// Prints the table with the ratios and says whether each goal is met; the
// exit status is 0 when all are. Run through bench/figures.sh, which builds
// a release build first.
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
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
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door/session.h"
#include "game/game.h"
#include "game/run.h"
#include "hw/console/console.h"
#include "hw/host/files.h"
#include "hw/io/io.h"
#include "hw/line/comm.h"
#include "hw/watch/watch_client.h"
#include "hw/watch/watch_protocol.h"
#include "quizdb/game_state.h"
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

// CPU seconds a process has used (user and system), to the nanosecond: the
// scheduler's own count, as a flood of a few megabytes costs cat less than
// one clock tick.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e9;
}

// The scheduler's count for a process: seconds it ran, and seconds it was
// ready to run but waited for a CPU.
struct Scheduled {
  double running = 0, queued = 0;
};

Scheduled scheduled(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double run_ns = 0, wait_ns = 0;
  in >> run_ns >> wait_ns;
  return {run_ns / 1e9, wait_ns / 1e9};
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

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The spread of the rounds' ratios: from the lowest to the highest.
std::string spread_of(const std::vector<double>& ratios) {
  if (ratios.empty()) return "";
  auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f-%.2f", *lo, *hi);
  return text;
}

// ------------------------------------------------------------ the door

std::string g_binary;

// A door directory for node 1 with its caller on COM1, the given pty.
class DoorDir {
 public:
  DoorDir(const std::string& com1, int questions, const char* baud = "38400") {
    std::string pattern = (fs::temp_directory_path() / "trovell-figures.XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("no temporary directory");
    dir_ = pattern + "/";
    fs::create_directories(dir_ + "TROVELL");
    // The caller's level, 10, opens the editor.
    write("DALVANE.INI", "BBS NAME=Bench Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + dir_ +
                             "DOOR.SYS\r\nCOMPORT1 DEVICE=" + com1 +
                             "\r\ntrovell game over=5\r\ntrovell editor level=10\r\n");
    const char* lines[] = {"COM1:", baud, "8", "1", "N", "Y", "Y", "Y", "Y", "BENCH CALLER", "NOWHERE",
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
  const std::string& dir() const { return dir_; }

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

struct Ratios {
  double door = 0, floor = 0;  // medians
  std::vector<double> ratios;  // door against floor, round by round
  int rounds = 0;
  // The door's seconds on a CPU, and waiting for one, during a round: medians
  // (the search only), to tell the door's own work from a busy machine.
  double door_cpu = 0, door_queued = 0;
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

// A door serving the editor to a caller on a pty: started on a door
// directory of the given number of questions and led to the editor's menu.
struct EditorSession {
  Pty pty;
  DoorDir dir;
  pid_t door;
  Reader r;
  std::vector<double> door_rates, floor_rates;

  EditorSession(int records, bool stdio)
      : dir(pty.slave_path, records), door(start_door(dir, pty, stdio)), r(pty.master) {
    step(" =[> ", "E\r");
  }

  void step(const char* wait, const char* type) {
    if (!r.until(wait)) fail(std::string("the door never showed ") + wait);
    pty.write_all(type);
  }

  // The editor's search by comment, up to its prompt for the text.
  void open_comment_search() {
    step("Selection :", "S\r");
    step("[T]itle >", "C\r");
  }

  // Ends a round whose search showed bytes in took seconds: back to the
  // menu, then the floor, the same bytes through a bare pty.
  void end_round(size_t bytes, double took, Ratios& s) {
    step("to Continue ", " ");
    double door_rate = static_cast<double>(bytes) / took;
    double floor_rate = static_cast<double>(bytes) / pty_floor(bytes);
    door_rates.push_back(door_rate);
    floor_rates.push_back(floor_rate);
    s.ratios.push_back(door_rate / floor_rate);
  }

  // Ends the door and gives the rounds' medians.
  void finish(Ratios& s, int rounds) {
    end(door);
    s.door = median(door_rates);
    s.floor = median(floor_rates);
    s.rounds = rounds;
  }
};

// A long listing: the editor's search where every question matches, the
// caller having typed an Enter ahead for each match, so the door shows
// question after question without a wait. Each round's listing is followed
// by the floor, the same bytes through a bare pty.
Ratios measure_listing(int rounds) {
  constexpr int kRecords = 10000;
  Ratios s;
  EditorSession e(kRecords, false);
  for (int round = 0; round < rounds; ++round) {
    e.open_comment_search();
    if (!e.r.until("Enter search string: ")) fail("no search prompt");
    size_t from = e.r.total();
    auto start = Clock::now();
    // The Enters go from a thread of their own: the door takes them only as
    // fast as the listing is read.
    std::thread typist([&] { e.pty.write_all("SAM\r" + std::string(kRecords, '\r')); });
    bool ended = e.r.until("No More Questions in the Database to Search!", 600);
    double took = seconds_since(start);
    typist.join();
    if (!ended) fail("the listing never ended");
    e.end_round(e.r.total() - from, took, s);
  }
  e.finish(s, rounds);
  return s;
}

// The editor's search over 32,767 questions that match nothing, its caller
// on standard I/O (a line whose speed the door takes from what it takes):
// 19 bytes of counter a record, written in the door's pieces. Each round's
// search is followed by the floor, the same bytes through a bare pty.
Ratios measure_search(int rounds) {
  constexpr int kRecords = 32767;
  Ratios s;
  EditorSession e(kRecords, true);
  std::vector<double> door_cpu, door_queued;
  for (int round = 0; round < rounds; ++round) {
    e.open_comment_search();
    e.step("Enter search string: ", "ZZZZ\r");
    size_t from = e.r.total();
    Scheduled before = scheduled(e.door);
    auto start = Clock::now();
    if (!e.r.until("No More Questions in the Database to Search!", 600)) fail("the search never ended");
    double took = seconds_since(start);
    Scheduled after = scheduled(e.door);
    door_cpu.push_back(after.running - before.running);
    door_queued.push_back(after.queued - before.queued);
    e.end_round(e.r.total() - from, took, s);
  }
  e.finish(s, rounds);
  s.door_cpu = median(door_cpu);
  s.door_queued = median(door_queued);
  return s;
}

// A caller's terminal on a line of bps bits a second: reads what the door
// sends no faster than the line would carry it.
class PacedReader {
 public:
  PacedReader(int fd, double bps) : fd_(fd), bytes_per_second_(bps / 10) {}
  bool until(std::string_view text, double seconds) {
    auto start = Clock::now();
    for (;;) {
      size_t at = got_.find(text, from_);
      if (at != std::string::npos) {
        from_ = at + text.size();
        return true;
      }
      if (seconds_since(start) > seconds) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      credit_ = std::min(credit_ + 0.01 * bytes_per_second_, std::max(64.0, 0.05 * bytes_per_second_));
      char buf[8192];
      size_t want = std::min(sizeof buf, static_cast<size_t>(credit_));
      if (want == 0) continue;
      ssize_t n = ::read(fd_, buf, want);
      if (n > 0) {
        got_.append(buf, static_cast<size_t>(n));
        credit_ -= static_cast<double>(n);
      }
    }
  }
  size_t total() const { return got_.size(); }

 private:
  int fd_;
  double bytes_per_second_;
  double credit_ = 0;
  std::string got_;
  size_t from_ = 0;
};

struct Stop {
  double seconds = 0;       // from Q to the editor's menu prompt, median
  double line_seconds = 0;  // the line's time for what it carried meanwhile, median
};

// A search over 32,767 questions that match nothing, on a line drained at
// bps, stopped by Q once the caller sees it has started.
Stop measure_stop(const char* bps, int rounds) {
  std::vector<double> took, carried;
  for (int round = 0; round < rounds; ++round) {
    Pty pty;
    DoorDir dir(pty.slave_path, 32767, bps);
    pid_t door = start_door(dir, pty, false);
    PacedReader r(pty.master, std::atof(bps));
    auto step = [&](const char* wait, const char* type) {
      if (!r.until(wait, 120)) fail(std::string("the door never showed ") + wait);
      pty.write_all(type);
    };
    step(" =[> ", "E\r");
    step("Selection :", "S\r");
    step("[T]itle >", "C\r");
    step("Enter search string: ", "ZZZZ\r");
    if (!r.until("Question     :", 120)) fail("the search never started");
    size_t from = r.total();
    auto q = Clock::now();
    pty.write_all("Q");
    if (!r.until("Selection :", 300)) fail("Q never brought the menu back");
    took.push_back(seconds_since(q));
    carried.push_back(static_cast<double>(r.total() - from) / (std::atof(bps) / 10));
    end(door);
  }
  return {median(took), median(carried)};
}

// ------------------------------------------------------------ score updates

// How one node records a score: the door's own update of the table (and,
// with a bulletin named, the bulletin's), or the floor, a read-modify-write
// of the same 600 bytes in a plain file under the same kind of lock.
enum class UpdateKind { Door, DoorWithBulletin, PlainFile };

// Every update of a run takes the next number of a count shared by all its
// nodes as its score, so nearly every one beats the table's lowest place and
// changes the table (and so is one the bulletin follows), as the end of a
// game that enters the top ten does.
void node_updates(const std::string& home, int node, int updates, UpdateKind kind, std::atomic<int>* next_score,
                  int out_fd) {
  Run run;  // the node's own
  session().home_dir = home;
  session().local_mode = true;
  session().crlf = "\r\n";
  hw::FileTable files;  // the node's own files and local screen
  hw::Console console;
  SETLOCAL(&session().local_mode);
  game().bulletin_path = kind == UpdateKind::DoorWithBulletin ? "TOP10.TXT" : "";
  game().player_name = "NODE " + std::to_string(node) + " PLAYER";
  int plain = kind == UpdateKind::PlainFile ? ::open((home + "PLAIN.SCR").c_str(), O_RDWR | O_CLOEXEC) : -1;
  std::vector<double> ms;
  for (int u = 1; u <= updates; ++u) {
    game().player_score = ++*next_score;
    auto start = Clock::now();
    if (kind == UpdateKind::PlainFile) {
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      ::fcntl(plain, F_SETLKW, &fl);
      char table[600];
      if (::pread(plain, table, sizeof table, 0) < 0) _exit(3);
      table[node % 600] ^= 1;
      if (::pwrite(plain, table, sizeof table, 0) < 0) _exit(3);
      fl.l_type = F_UNLCK;
      ::fcntl(plain, F_SETLK, &fl);
    } else {
      write_scores();
    }
    ms.push_back(seconds_since(start) * 1e3);
  }
  if (::write(out_fd, ms.data(), ms.size() * sizeof(double)) < 0) _exit(3);
}

// nodes processes, started together, each recording `updates` scores: the
// milliseconds of every update, each from the node's call to its return,
// the wait for the table's lock included.
std::vector<double> measure_updates(int nodes, int updates, UpdateKind kind) {
  DoorDir dir("/dev/null", 1);
  std::string home = dir.dir();
  {
    // MR. TROVELL at the top with more than any node scores, so no update
    // shows the top-score banner and its pause.
    std::string table = "MR. TROVELL";
    table.resize(49, ' ');
    table += "[99999]    ";
    table.resize(600, ' ');
    std::ofstream(home + "TROVELL/TROVELL.SCR", std::ios::binary) << table;
    std::ofstream(home + "PLAIN.SCR", std::ios::binary) << table;
  }
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) fail("no shared memory");
  auto* next_score = new (shared) std::atomic<int>(0);
  int gate[2], results[2];
  if (::pipe(gate) != 0 || ::pipe(results) != 0) fail("no pipe");
  std::vector<pid_t> pids;
  for (int node = 0; node < nodes; ++node) {
    pid_t pid = ::fork();
    if (pid < 0) fail("no fork");
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      if (::read(gate[0], &c, 1) < 0) _exit(3);
      node_updates(home, node + 1, updates, kind, next_score, results[1]);
      _exit(0);
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // all start together
  ::close(results[1]);
  std::vector<double> ms;
  double v;
  while (::read(results[0], &v, sizeof v) == sizeof v) ms.push_back(v);
  ::close(results[0]);
  for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
  ::munmap(shared, sizeof(std::atomic<int>));
  if (ms.size() != static_cast<size_t>(nodes * updates)) fail("a node did not finish its updates");
  return ms;
}

struct UpdateFigures {
  double median_ms = 0, p99_ms = 0;  // over every update of every round
  std::vector<double> medians;       // round by round
};

UpdateFigures figures_of(const std::vector<std::vector<double>>& rounds) {
  UpdateFigures f;
  std::vector<double> all;
  for (const auto& r : rounds) {
    all.insert(all.end(), r.begin(), r.end());
    f.medians.push_back(median(r));
  }
  f.median_ms = median(all);
  f.p99_ms = quantile(all, 0.99);
  return f;
}

struct UpdateComparison {
  UpdateFigures plain, door, bulletin;
};

// The three kinds in turn, round after round, each round in another order,
// so that what the machine does meanwhile weighs on each alike.
UpdateComparison measure_update_kinds(int nodes, int rounds) {
  constexpr int kUpdates = 100;
  const UpdateKind kinds[3] = {UpdateKind::PlainFile, UpdateKind::Door, UpdateKind::DoorWithBulletin};
  std::vector<std::vector<double>> samples[3];
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < 3; ++k) {
      int kind = (k + r) % 3;
      samples[kind].push_back(measure_updates(nodes, kUpdates, kinds[kind]));
    }
  return {figures_of(samples[0]), figures_of(samples[1]), figures_of(samples[2])};
}

// The ratios of two kinds' medians, round by round.
std::vector<double> round_ratios(const UpdateFigures& of, const UpdateFigures& against) {
  std::vector<double> ratios;
  for (size_t i = 0; i < of.medians.size() && i < against.medians.size(); ++i)
    if (against.medians[i] > 0) ratios.push_back(of.medians[i] / against.medians[i]);
  return ratios;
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
// that is already running at the far end of fd: taken a second, and the
// reader's CPU a megabyte. What the reader sends back meanwhile (an echo,
// telnet's negotiation) is read as it comes.
Flood flood(int fd, pid_t reader, size_t bytes) {
  std::string burst(64 * 1024, 'x');  // no Enter: the menu's field takes one and ignores the rest
  std::atomic<bool> done{false};
  std::thread drain([&] {
    std::vector<char> buf(4096);
    while (!done) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && ::read(fd, buf.data(), buf.size()) <= 0 && errno != EAGAIN) break;
    }
  });
  double cpu_before = cpu_seconds(reader);
  auto start = Clock::now();
  for (size_t sent = 0; sent < bytes;) {
    ssize_t n = ::write(fd, burst.data(), std::min(burst.size(), bytes - sent));
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  double took = seconds_since(start);
  // The last bytes are taken before the reader's CPU is read: it is read
  // once it has stood still for a while.
  double cpu = cpu_seconds(reader) - cpu_before;
  for (auto until = Clock::now() + std::chrono::seconds(2); Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double now = cpu_seconds(reader) - cpu_before;
    if (now == cpu) break;
    cpu = now;
  }
  done = true;
  drain.join();
  double mb = static_cast<double>(bytes) / (1 << 20);
  return {static_cast<double>(bytes) / took, cpu / mb};
}

// A loopback connection: the board's end, inherited by the door (or cat),
// and the caller's, non-blocking.
struct Connection {
  int board = -1, caller = -1;
  Connection() {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      fail("no loopback listener");
    caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(caller, reinterpret_cast<sockaddr*>(&addr), len) != 0) fail("no loopback connection");
    board = ::accept(listener, nullptr, nullptr);  // no close-on-exec: the door inherits it
    ::close(listener);
    if (board < 0) fail("no accepted connection");
    fcntl(caller, F_SETFL, fcntl(caller, F_GETFL) | O_NONBLOCK);
  }
  ~Connection() {
    if (board >= 0) ::close(board);
    if (caller >= 0) ::close(caller);
  }
};

// The door for node 1 with a telnet caller on an inherited socket, as a
// DOOR32.SYS board starts it.
pid_t start_socket_door(const DoorDir& dir, int board_fd) {
  std::ofstream(dir.dir() + "door32.sys", std::ios::binary)
      << "2\r\n" << board_fd << "\r\n38400\r\nBench BBS\r\n17\r\nBENCH CALLER\r\nBench\r\n10\r\n60\r\n1\r\n1\r\n";
  std::ofstream(dir.ini(), std::ios::binary) << "BBS NAME=Bench Board\r\nBBS TYPE=PCB\r\nNODES=1\r\nNODE1=" + dir.dir() +
                                                    "door32.sys\r\ntrovell game over=5\r\ntrovell editor level=10\r\n";
  return spawn({g_binary, "NODE=1"}, {"DALVANE=" + dir.ini()}, -1, -1);
}

struct FloodFigures {
  Flood door, floor;
  std::vector<double> ratios;  // CPU a megabyte, door against cat, round by round
};

// The door at its menu against cat, round after round in turn, each taking
// the same flood on the same kind of line.
FloodFigures measure_flood(bool telnet, int rounds) {
  constexpr size_t kBytes = 32u << 20;
  FloodFigures f;
  std::vector<double> door_cpu, cat_cpu, door_rate, cat_rate;
  for (int round = 0; round < rounds; ++round) {
    Flood door_flood, cat_flood;
    if (!telnet) {
      Pty pty;
      DoorDir dir(pty.slave_path, 1);
      pid_t door = start_door(dir, pty, false);
      Reader r(pty.master);
      if (!r.until(" =[> ")) fail("the door never showed its menu");
      door_flood = flood(pty.master, door, kBytes);
      end(door);
      Pty cat_pty;
      int slave = cat_pty.open_slave_raw();
      int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      pid_t cat = spawn({"/bin/cat"}, {}, slave, null);
      ::close(slave);
      ::close(null);
      cat_flood = flood(cat_pty.master, cat, kBytes);
      end(cat);
    } else {
      {
        Connection c;
        DoorDir dir("/dev/null", 1);
        pid_t door = start_socket_door(dir, c.board);
        ::close(c.board);
        c.board = -1;
        Reader r(c.caller);
        if (!r.until(" =[> ")) fail("the door never showed its menu on the socket");
        door_flood = flood(c.caller, door, kBytes);
        end(door);
      }
      Connection c;
      int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      pid_t cat = spawn({"/bin/cat"}, {}, c.board, null);
      ::close(null);
      ::close(c.board);
      c.board = -1;
      cat_flood = flood(c.caller, cat, kBytes);
      end(cat);
    }
    door_cpu.push_back(door_flood.cpu_per_mb);
    cat_cpu.push_back(cat_flood.cpu_per_mb);
    door_rate.push_back(door_flood.rate);
    cat_rate.push_back(cat_flood.rate);
    if (cat_flood.cpu_per_mb > 0) f.ratios.push_back(door_flood.cpu_per_mb / cat_flood.cpu_per_mb);
  }
  f.door = {median(door_rate), median(door_cpu)};
  f.floor = {median(cat_rate), median(cat_cpu)};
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

// ------------------------------------------------------------ F8 from the sysop

// The sysop at the node's watch socket, once the door has handed it the
// keyboard.
class Sysop {
 public:
  explicit Sysop(const std::string& door_dir) {
    std::string path = hw::watch::socket_path(door_dir, 1);
    for (auto start = Clock::now(); !client_.connect(path).empty();) {
      if (seconds_since(start) > 20) fail("no watch socket at " + path);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    client_.attach();
    client_.flush();
    for (auto start = Clock::now(); !has_keyboard_;) {
      hw::watch::Message m;
      if (seconds_since(start) > 20 || !client_.wait_message(m, 1.0)) {
        if (seconds_since(start) > 20) fail("the door never handed over its keyboard");
        continue;
      }
      if (m.type == hw::watch::kWelcome && m.payload.size() > 1) has_keyboard_ = m.payload[1] == hw::watch::kHasKeyboard;
      if (m.type == hw::watch::kRole && !m.payload.empty()) has_keyboard_ = m.payload[0] == hw::watch::kHasKeyboard;
    }
  }
  // F8; the seconds from its sending to the door's end.
  double f8_until_end(pid_t door) {
    auto pressed = Clock::now();
    client_.send_key(0x142);  // F8: 256 + scan code 66
    while (client_.has_unsent()) client_.flush();
    for (;;) {
      if (::waitpid(door, nullptr, WNOHANG) == door) return seconds_since(pressed);
      if (seconds_since(pressed) > 120) fail("F8 never ended the door");
      client_.receive();  // the door's screen updates, so its socket never fills
      hw::watch::Message m;
      while (client_.next(m) == 1) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  hw::WatchClient client_;
  bool has_keyboard_ = false;
};

struct SysopF8 {
  std::vector<double> stalled, idle;  // seconds, round by round
};

// Each round: F8 at the idle menu (the floor), then F8 while the door shows
// the editor's search to a caller who has stopped reading, every question
// matching and an Enter typed ahead for each of 300 of them, so the door
// waits for the line with more to send.
SysopF8 measure_sysop_f8(int rounds) {
  SysopF8 s;
  for (int round = 0; round < rounds; ++round) {
    {
      Pty pty;
      DoorDir dir(pty.slave_path, 1);
      pid_t door = start_door(dir, pty, false);
      Reader r(pty.master);
      if (!r.until(" =[> ")) fail("the door never showed its menu");
      Sysop sysop(dir.dir());
      s.idle.push_back(sysop.f8_until_end(door));
    }
    {
      Pty pty;
      DoorDir dir(pty.slave_path, 2000);
      pid_t door = start_door(dir, pty, false);
      Reader r(pty.master);
      Sysop sysop(dir.dir());
      auto step = [&](const char* wait, const std::string& type) {
        if (!r.until(wait)) fail(std::string("the door never showed ") + wait);
        pty.write_all(type);
      };
      step(" =[> ", "E\r");
      step("Selection :", "S\r");
      step("[T]itle >", "C\r");
      step("Enter search string: ", "SAM\r" + std::string(300, '\r'));
      // From here nothing is read: the pty fills and the door's send waits.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      s.stalled.push_back(sysop.f8_until_end(door));
    }
  }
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
  // door_figures [TROVELL_BINARY] [ROUNDS=n] [search|listing|stop|scores|echo|start|idle|flood|signal|f8]...:
  // the figures named, or all of them; n rounds where a figure takes rounds.
  g_binary = TROVELL_BINARY;
  int rounds = 15;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("ROUNDS=", 0) == 0)
      rounds = std::max(1, std::atoi(a.c_str() + 7));
    else if (a.find('/') != std::string::npos)
      g_binary = a;
    else
      only.push_back(a);
  }
  auto wanted = [&](const char* name) { return only.empty() || std::find(only.begin(), only.end(), name) != only.end(); };
  signal(SIGPIPE, SIG_IGN);
  hw::CommDriver no_line;  // the score updates run the door's code here, with no line
  std::vector<Row> rows;
  auto rounds_text = [](const std::vector<double>& ratios) {
    return std::to_string(ratios.size()) + " rounds, " + spread_of(ratios);
  };
  try {
    if (wanted("search")) {
      std::fprintf(stderr, "editor search...\n");
      // A search lasts some ten milliseconds: three times the rounds.
      Ratios s = measure_search(3 * rounds);
      double sr = median(s.ratios);
      rows.push_back({"editor search over 32,767 records (no match), caller on STDIO: bytes a second to the caller",
                      fixed(s.door / 1e6, 2) + " MB/s (CPU " + fixed(s.door_cpu * 1e3, 1) + " ms, waiting for one " +
                          fixed(s.door_queued * 1e3, 1) + " ms)",
                      fixed(s.floor / 1e6, 2) + " MB/s (pty, 64 KiB writes)",
                      fixed(sr, 2) + "x (" + rounds_text(s.ratios) + ")", "at least 0.9x", sr >= 0.9});
    }

    if (wanted("listing")) {
      std::fprintf(stderr, "a long listing...\n");
      Ratios s = measure_listing(rounds);
      double sr = median(s.ratios);
      rows.push_back({"editor search, 10,000 matches shown with Enter typed ahead, caller on COM1: bytes a second",
                      fixed(s.door / 1e6, 2) + " MB/s", fixed(s.floor / 1e6, 2) + " MB/s (pty, 64 KiB writes)",
                      fixed(sr, 2) + "x (" + rounds_text(s.ratios) + ")", "", true});
    }

    if (wanted("stop")) {
      for (const char* bps : {"2400", "57600"}) {
        std::fprintf(stderr, "a search stopped by Q at %s bps...\n", bps);
        Stop st = measure_stop(bps, 3);
        double ratio = st.seconds / st.line_seconds;
        rows.push_back({std::string("search over 32,767 records stopped by Q, line drained at ") + bps +
                            " bps: seconds from Q to the menu",
                        fixed(st.seconds, 2) + " s", fixed(st.line_seconds, 2) + " s (the line carrying what came meanwhile)",
                        fixed(ratio, 2) + "x", "at most 1.5x", ratio <= 1.5});
      }
    }

    if (wanted("scores")) {
      for (int nodes : {8, 32}) {
        std::fprintf(stderr, "score updates, %d nodes at once...\n", nodes);
        UpdateComparison c = measure_update_kinds(nodes, std::max(3, rounds / 2));
        std::string n = std::to_string(nodes);
        auto ms = [](const UpdateFigures& f) { return fixed(f.median_ms, 3) + " / " + fixed(f.p99_ms, 2) + " ms"; };
        auto ratios = [&](const UpdateFigures& f, const UpdateFigures& against) {
          return fixed(f.median_ms / against.median_ms, 2) + "x / " + fixed(f.p99_ms / against.p99_ms, 2) + "x (" +
                 rounds_text(round_ratios(f, against)) + ")";
        };
        rows.push_back({"score update, " + n + " nodes at once, no bulletin: median / p99", ms(c.door),
                        ms(c.plain) + " (plain file, same lock)", ratios(c.door, c.plain), "", true});
        rows.push_back({"score update, " + n + " nodes at once, with a bulletin: median / p99", ms(c.bulletin),
                        ms(c.plain) + " (plain file, same lock)", ratios(c.bulletin, c.plain), "", true});
        double against_door = c.bulletin.median_ms / c.door.median_ms;
        rows.push_back({"score update, " + n + " nodes at once, with a bulletin against without: median / p99",
                        ms(c.bulletin), ms(c.door) + " (no bulletin)", ratios(c.bulletin, c.door),
                        "median at most 1.5x", against_door <= 1.5});
      }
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
      for (bool telnet : {false, true}) {
        std::fprintf(stderr, "a flooding caller on a %s...\n", telnet ? "telnet socket" : "pty");
        FloodFigures f = measure_flood(telnet, std::max(3, rounds / 3));
        std::string line = telnet ? "telnet socket" : "pty";
        rows.push_back({"a caller flooding the line (" + line + "): input taken a second",
                        fixed(f.door.rate / 1e6, 1) + " MB/s", fixed(f.floor.rate / 1e6, 1) + " MB/s (cat, same line)",
                        fixed(f.door.rate / f.floor.rate, 2) + "x", "", true});
        double cpu_ratio = median(f.ratios);
        double goal = telnet ? 20 : 3;
        rows.push_back({"a caller flooding the line (" + line + "): CPU a megabyte",
                        fixed(f.door.cpu_per_mb * 1e3, 2) + " ms", fixed(f.floor.cpu_per_mb * 1e3, 2) + " ms (cat)",
                        fixed(cpu_ratio, 1) + "x (" + rounds_text(f.ratios) + ")", "at most " + fixed(goal, 0) + "x",
                        !f.ratios.empty() && cpu_ratio <= goal});
      }
    }

    if (wanted("signal")) {
    std::fprintf(stderr, "a signal while a huge file is read...\n");
    SignalWhileReading s = measure_signal_while_reading();
    rows.push_back({"SIGTERM while 512 MiB of DALVANE.INI is read: to the door's end, worst of " +
                        std::to_string(s.runs),
                    fixed(s.worst * 1e3, 1) + " ms", "", "", "at most 1 s", s.worst <= 1.0});
    }
    if (wanted("f8")) {
      std::fprintf(stderr, "F8 during a stalled send...\n");
      // A round is two door runs of a few seconds each: a third of the rounds.
      SysopF8 s = measure_sysop_f8(std::max(3, rounds / 3));
      double stalled = median(s.stalled), idle = median(s.idle);
      std::vector<double> ratios;
      for (size_t i = 0; i < s.stalled.size(); ++i) ratios.push_back(s.stalled[i] / s.idle[i]);
      double worst = *std::max_element(s.stalled.begin(), s.stalled.end());
      rows.push_back({"F8 at the watch socket during a stalled send (caller not reading): to the door's end",
                      fixed(stalled, 2) + " s (worst " + fixed(worst, 2) + " s)",
                      fixed(idle, 2) + " s (F8 at the idle menu)",
                      fixed(median(ratios), 2) + "x (" + rounds_text(ratios) + ")", "at most 1.2x",
                      median(ratios) <= 1.2});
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
