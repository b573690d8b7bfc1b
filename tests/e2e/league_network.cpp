/*
 * Builds a three-board FTN network on the loopback interface: directories and configuration for a
 * hub and two leaves, a binkd for each, and the processing a test triggers round by round. The
 * constructor settles ports and links for the whole network before writing any configuration,
 * because each binkd.cfg names its peers' ports, and starts the mailers last. After that the parts
 * meet only in directories: binkd fills an inbound, run_schedules turns that into area files or
 * messages and queues what goes onward, and binkd sends the queue. A missing tool, a failed init
 * or a mailer that does not come up is left as text in why_not_, with started_ false.
 */
#include "e2e/league_network.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "dalvset/dalvset_run.h"
#include "support/child_process.h"
#include "support/ftn_tools.h"

namespace fs = std::filesystem;
using dalvset_testing::read_file;
using dalvset_testing::write_file;

namespace league_network {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHub = "21:3/100";
constexpr const char* kLeafA = "21:3/110";
constexpr const char* kLeafB = "21:3/120";
// A link has one password for everything: the binkd session, the Pw line of a TIC and the tosser's
// node entry. Both ends must hold the same one.
constexpr const char* kPasswordA = "ALPHA110";
constexpr const char* kPasswordB = "BRAVO120";
constexpr const char* kPasswordHubBoard = "HUBBOARD";
constexpr const char* kFileEcho = "SHOWBIZ";
constexpr const char* kDataEcho = "SHOWBIZ_DAT";

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// 0003006e for 21:3/110.
std::string bso_name(const std::string& address) {
  // The zone is parsed only to get past it. Addresses that differ in zone alone would share a
  // name, so this relies on every system here being in zone 21.
  unsigned zone = 0, net = 0, node = 0;
  std::sscanf(address.c_str(), "%u:%u/%u", &zone, &net, &node);
  char name[16];
  std::snprintf(name, sizeof name, "%04x%04x", net, node);
  return name;
}

unsigned crc_of(const std::string& bytes) {
  return static_cast<unsigned>(
      ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A TIC's lines as keyword and value, keywords in upper case.
std::vector<std::pair<std::string, std::string>> tic_lines(const std::string& text) {
  // Order and repeated keywords are kept, since a TIC may carry many Seenby and Path lines.
  // "Seenby 21:3/100" becomes {"SEENBY", "21:3/100"}; a line without a blank is dropped.
  std::vector<std::pair<std::string, std::string>> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    lines.emplace_back(upper(line.substr(0, blank)), line.substr(blank + 1));
  }
  return lines;
}

// Returns the first match. The key must be given in upper case, as tic_lines stores it, and an
// absent keyword looks the same as one with an empty value.
std::string value_of(const std::vector<std::pair<std::string, std::string>>& lines, const std::string& key) {
  for (const auto& [k, v] : lines)
    if (k == key) return v;
  return "";
}

// A node's busy flag in an outbound, taken as FTS-5005 has it: the file made
// only when it is not there.
struct BusyFlag {
  std::string path;
  bool taken = false;
  explicit BusyFlag(std::string p) : path(std::move(p)) {
    // O_EXCL makes the test and the creation one step, so two processes cannot both take the flag.
    // The file's existence is the lock, so the descriptor can be closed at once.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    taken = fd >= 0;
    if (taken) ::close(fd);
  }
  ~BusyFlag() {
    // A flag that was not taken belongs to another process, and removing it would end that
    // process's hold on the node.
    if (taken) ::unlink(path.c_str());
  }
};

bool port_answers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // A completed connect is proof enough that something listens; nothing is sent before the close.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

bool holds_record(const std::string& text, const std::string& board, int seq) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // The line end is part of the pattern, so a search for 21:3/100 does not stop at the point
    // 21:3/100.1.
    size_t at = text.find("board " + board + end);
    while (at != std::string::npos) {
      // The seq must come before the next end line, or the seq of a later record would count for
      // this board. The search starts at the board line, whose own line end may also be the one
      // that opens the seq line.
      size_t seq_at = text.find(std::string(end) + "seq " + std::to_string(seq) + end, at);
      size_t next_end = text.find(std::string(end) + "end ", at);
      if (seq_at != std::string::npos && seq_at < next_end) return true;
      at = text.find("board " + board + end, at + 1);
    }
  }
  return false;
}

}  // namespace

Network::Network(const std::string& dir, Route route) : route_(route) {
  for (const char* tool : {"binkd", "crashmail"}) {
    if (testing_support::ftn_program(tool).empty()) {
      // The test looks for "not installed" in this text to skip instead of fail. No boards exist
      // on this path, so hub() and the leaf accessors must not be used.
      why_not_ = std::string(tool) + " is not installed (scripts/deps.sh installs it)";
      return;
    }
  }
  // Sized once, before references are taken: set_up recognises the hub by its address in this
  // vector.
  boards_.resize(3);
  const char* systems[] = {kHub, kLeafA, kLeafB};
  const char* titles[] = {"Hub City", "Sunset Strip", "Vine Street"};
  for (int i = 0; i < 3; ++i) {
    Board& b = boards_[i];
    b.root = dir + (i == 0 ? "hub/" : i == 1 ? "leaf-a/" : "leaf-b/");
    b.system = systems[i];
    b.board_address = i == 0 && route == Route::kDataEcho ? std::string(kHub) + ".1" : b.system;
    b.title = titles[i];
    b.port = testing_support::free_loopback_port();
  }
  // Ports are copied into the links, so every board must have its port by now.
  hub().links = {{kLeafA, leaf_a().port, kPasswordA}, {kLeafB, leaf_b().port, kPasswordB}};
  leaf_a().links = {{kHub, hub().port, kPasswordA}};
  leaf_b().links = {{kHub, hub().port, kPasswordB}};
  for (Board& b : boards_) set_up(b);
  // One failed set_up keeps all mailers from starting. Should a later start_binkd fail instead,
  // the destructor still stops those already running.
  if (!why_not_.empty()) return;
  for (Board& b : boards_)
    if (!start_binkd(b)) return;
  started_ = true;
}

Network::~Network() {
  for (Board& b : boards_) {
    // Without this check an unstarted board's -1 would be negated to 1 and signal process 1, and 0
    // would signal the test's own process group.
    if (b.binkd <= 0) continue;
    // binkd and the session processes it forks share the process group it
    // was started in, which is its own id.
    ::kill(-b.binkd, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    // waitpid gives 0 while the child runs. Collecting it here also keeps it from staying behind
    // as a zombie.
    while (::waitpid(b.binkd, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(-b.binkd, SIGKILL);
        ::waitpid(b.binkd, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // binkd's client manager and session processes ended with it (they
    // had the same signal); any left over are stopped for certain. (Their
    // remains are the system's to collect: they are no children of ours.)
    ::kill(-b.binkd, SIGKILL);
  }
}

void Network::set_up(Board& b) {
  b.door = b.root + "door/";
  b.outbound = b.root + "outb/";
  b.inbound = b.root + "in/";
  b.insecure = b.root + "in-insecure/";
  b.partial = b.root + "in-partial/";
  b.file_area = b.root + "files/league/";
  b.msg_area = b.root + "msgbase/league/";
  b.hatch = b.root + "hatch/";
  // The door directory is missing from this list because dalvset init makes it.
  for (const std::string& d : {b.outbound, b.inbound, b.insecure, b.partial, b.file_area, b.msg_area, b.hatch})
    fs::create_directories(d);

  auto init = dalvset_testing::dalvset({"init", b.door});
  if (init.status != 0) {
    why_not_ = "dalvset init: " + init.err;
    return;
  }
  bool is_hub = &b == &boards_[0];
  // The leading line end keeps the first key on a line of its own, however the file written by
  // init ends.
  std::string ini = "\r\n";
  auto key = [&ini](const std::string& k, const std::string& v) { ini += "trovell league " + k + "=" + v + "\r\n"; };
  ini += "trovell league=SHOWBIZ\r\n";
  key("transport", route_ == Route::kFileEcho ? "tic" : "echomail");
  key("address", b.board_address);
  key("uplink", kHub);
  key("area", route_ == Route::kFileEcho ? kFileEcho : kDataEcho);
  key("title", b.title);
  if (is_hub) {
    // The hub's own board hands its file to the hub's TIC processor (the
    // hatch directory), or its packet to the hub's tosser.
    key("filebox", route_ == Route::kFileEcho ? b.hatch : b.inbound);
    // The hatch needs no password, as process_tics takes its TICs as the board's own. The tosser
    // does get one, matched by the extra node entry below.
    key("password", route_ == Route::kFileEcho ? "" : kPasswordHubBoard);
  } else {
    key("outbound", b.outbound);
    key("password", b.links[0].password);
  }
  // The "msg:" prefix tells a directory of stored messages from a plain directory of files.
  key("inbox", route_ == Route::kFileEcho ? b.file_area : "msg:" + b.msg_area);
  std::ofstream(b.dalvane(), std::ios::app) << ini;

  std::string cfg;
  cfg += "log " + b.root + "binkd.log\nloglevel 4\nconlog 0\n";
  // The trailing slash is cut off. 21 is the default zone, so binkd uses this very directory for
  // it, without a zone suffix, and process_tics can write its flow files straight into it.
  cfg += "domain fsxnet " + b.outbound.substr(0, b.outbound.size() - 1) + " 21\n";
  cfg += "address " + b.system + "@fsxnet\n";
  cfg += "sysname \"" + b.title + "\"\nsysop \"Sysop\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n";
  cfg += "bindaddr 127.0.0.1\niport " + std::to_string(b.port) + "\n";
  // Outbound rescans and calls as often as binkd allows: a test waits for
  // them, a board would poll far less often.
  cfg += "call-delay 1\nrescan-delay 1\n";
  cfg += "inbound " + b.inbound + "\ninbound-nonsecure " + b.insecure + "\ntemp-inbound " + b.partial + "\n";
  cfg += "kill-dup-partial-files\n";
  for (const Link& l : b.links)
    cfg += "node " + l.address + "@fsxnet -md 127.0.0.1:" + std::to_string(l.port) + " " + l.password + "\n";
  write_file(b.root + "binkd.cfg", cfg);

  // The tosser's configuration is written for both routes, though run_schedules runs it only for
  // the data echo.
  testing_support::Tosser t;
  t.dir = b.root + "crashmail/";
  t.aka = b.system;
  t.inbound = b.inbound;
  t.outbound = b.outbound;
  std::vector<std::string> exports;
  for (const Link& l : b.links) {
    t.nodes.emplace_back(l.address, l.password);
    exports.push_back(l.address);
  }
  if (is_hub) {
    t.nodes.emplace_back(b.board_address, kPasswordHubBoard);
    exports.push_back("@" + std::string(kHub) + ".1");  // sends, is sent nothing
  }
  t.areas = {{kDataEcho, "MSG", b.msg_area.substr(0, b.msg_area.size() - 1), exports}};
  b.prefs = testing_support::write_crashmail_prefs(t);
}

bool Network::start_binkd(Board& b) {
  std::string binkd = testing_support::ftn_program("binkd");
  std::string cfg = b.root + "binkd.cfg";
  std::string out = b.root + "binkd.out";
  testing_support::ProgramStart how;
  how.argv = {binkd, cfg};
  how.stdout_path = out;
  how.stderr_fd = 1;  // with the output, in the order written
  // The destructor signals the whole group through the negated process id, which works only if
  // binkd leads a group of its own.
  how.own_process_group = true;
  pid_t pid = testing_support::start_program(how).release();
  if (pid <= 0) {
    why_not_ = "binkd of " + b.system + " could not be started";
    return false;
  }
  // Stored before the wait, so that a binkd that never listens is still stopped by the destructor.
  b.binkd = pid;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (port_answers(b.port)) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // waitpid has already collected the process, and its id may be reused, so the destructor
      // must not signal it.
      b.binkd = -1;
      why_not_ = "binkd of " + b.system + " ended at once: " + read_file(out) + read_file(b.root + "binkd.log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  why_not_ = "binkd of " + b.system + " did not listen on port " + std::to_string(b.port);
  return false;
}

void Network::run_schedules() {
  for (Board& b : boards_) {
    if (route_ == Route::kFileEcho) {
      // Only the password-protected inbound is read; what lands in the insecure one stays there.
      process_tics(b, b.inbound, false);
      process_tics(b, b.hatch, true);
    } else {
      testing_support::run_crashmail(b.prefs, "TOSS");
    }
  }
}

// Each TIC ends a round in one of three ways: left in place for the next, moved to bad-tic, or
// filed, forwarded and removed.
void Network::process_tics(Board& b, const std::string& from_dir, bool from_self) {
  // The names first: the loop removes what it has processed.
  std::vector<fs::path> tics;
  for (const auto& entry : fs::directory_iterator(from_dir)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && upper(entry.path().extension().string()) == ".TIC" && name[0] != '.')
      tics.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes a round repeatable and takes forwarded TICs in
  // serial order.
  std::sort(tics.begin(), tics.end());
  for (const fs::path& tic_file : tics) {
    std::string name = tic_file.filename().string();
    std::string tic_path = tic_file.string();
    auto lines = tic_lines(read_file(tic_path));
    std::string from = value_of(lines, "FROM"), file = value_of(lines, "FILE");
    std::string file_path = from_dir + file;
    // A TIC may arrive before its file: it waits for the next round.
    if (file.empty() || !fs::exists(file_path)) continue;
    std::string bytes = read_file(file_path);
    char crc[16];
    // Padded to eight digits, because the comparison is of text: 0x1A2B must read 00001A2B.
    std::snprintf(crc, sizeof crc, "%08X", crc_of(bytes));
    // A board's own hatch skips the password only; size and CRC are still checked. Otherwise From
    // must name a configured link and Pw must match that link's password, in any letter case.
    bool password_ok = from_self;
    for (const Link& l : b.links)
      if (l.address == from && upper(value_of(lines, "PW")) == upper(l.password)) password_ok = true;
    if (!password_ok || upper(value_of(lines, "CRC")) != crc ||
        value_of(lines, "SIZE") != std::to_string(bytes.size())) {
      fs::create_directories(b.root + "bad-tic/");
      fs::rename(tic_path, b.root + "bad-tic/" + name);
      continue;
    }
    std::vector<std::string> seen;
    for (const auto& [k, v] : lines)
      if (k == "SEENBY") seen.push_back(v);
    // Links already in Seenby get nothing, which stops loops. If the hub receives a TIC listing
    // only 21:3/110, it forwards to 21:3/120 alone. That copy lists the hub too, so the leaf finds
    // no onward link and just files it.
    std::vector<const Link*> onward;
    for (const Link& l : b.links)
      if (std::find(seen.begin(), seen.end(), l.address) == seen.end()) onward.push_back(&l);
    // Every onward link's busy flag first; with one busy, the whole TIC
    // waits for the next round, as binkd holds a node only for a session.
    std::vector<std::unique_ptr<BusyFlag>> flags;
    bool all_taken = true;
    for (const Link* l : onward) {
      flags.push_back(std::make_unique<BusyFlag>(b.outbound + bso_name(l->address) + ".bsy"));
      all_taken = all_taken && flags.back()->taken;
    }
    // Nothing has been written yet, so the next round can start afresh. Leaving the iteration
    // releases the flags that were taken.
    if (!all_taken) continue;
    fs::copy_file(file_path, b.file_area + file, fs::copy_options::overwrite_existing);
    for (const Link* l : onward) {
      // Each link has its own copy, because the flow file has binkd delete what it has sent.
      std::string box = b.outbound + "forward-" + bso_name(l->address) + "/";
      fs::create_directories(box);
      write_file(box + file, bytes);
      std::string tic;
      for (const auto& [k, v] : lines) {
        // These four belong to a single hop and are written anew below; the rest, earlier Path
        // lines included, is carried on.
        if (k == "FROM" || k == "TO" || k == "PW" || k == "SEENBY") continue;
        tic += k + " " + v + "\r\n";  // keywords are read in any letter case
      }
      tic += "Path " + b.system + " " + std::to_string(::time(nullptr)) + "\r\n";
      tic += "From " + b.system + "\r\nTo " + l->address + "\r\n";
      std::vector<std::string> seen_now = seen;
      seen_now.push_back(b.system);
      for (const Link& other : b.links) seen_now.push_back(other.address);
      std::sort(seen_now.begin(), seen_now.end());
      // unique drops only neighbouring equals, so the sort must come first. With 21:3/110 seen,
      // the hub's list becomes 100, 110 and 120, each once.
      seen_now.erase(std::unique(seen_now.begin(), seen_now.end()), seen_now.end());
      for (const std::string& s : seen_now) tic += "Seenby " + s + "\r\n";
      tic += "Pw " + l->password + "\r\n";
      char tic_name[16];
      // The counter is shared by all boards, so names differ across the network until it wraps
      // after 24 bits. The first is TS000001.TIC.
      std::snprintf(tic_name, sizeof tic_name, "TS%06X.TIC", static_cast<unsigned>(++serial_ & 0xFFFFFF));
      write_file(box + tic_name, tic);
      std::string flow = b.outbound + bso_name(l->address) + ".flo";
      std::string listed = read_file(flow);
      std::string add;
      // A file of the same name may still be queued from an earlier TIC, and one entry is enough.
      // It is listed ahead of its TIC, which the receiver could not process without it.
      if (listed.find("^" + box + file + "\n") == std::string::npos) add += "^" + box + file + "\n";
      add += "^" + box + tic_name + "\n";
      std::ofstream(flow, std::ios::app) << add;
    }
    // Removed only once every onward link is queued, and while the busy flags are still held.
    fs::remove(tic_path);
    fs::remove(file_path);
  }
}

std::string Network::logs() const {
  std::string all;
  for (const Board& b : boards_) {
    all += "==== " + b.system + " binkd\n" + read_file(b.root + "binkd.log");
    all += "==== " + b.system + " crashmail\n" + read_file(b.root + "crashmail/crashmail.log");
    all += "==== " + b.system + " LEAGUE.LOG\n" + read_file(b.door + "TROVELL/LEAGUE.LOG");
  }
  return all;
}

void seed_players(const Board& b, const std::vector<std::pair<std::string, int>>& players) {
  std::string table;
  for (const auto& [name, score] : players) {
    char place[61];
    // One place is 60 bytes: 49 for the name, 7 for the score as in "[  42 ]", and 4 blanks. The
    // buffer adds one for the terminator.
    std::snprintf(place, sizeof place, "%-49s[ %3d ]    ", name.c_str(), score);
    table += place;
  }
  // The table has ten places of 60 bytes; unused ones become blanks and players beyond the tenth
  // are cut off.
  table.resize(600, ' ');
  write_file(b.door + "TROVELL/TROVELL.SCR", table);
}

bool inbox_holds(const Board& b, Route route, const std::string& board, int seq) {
  // The board argument is the league address, so for the hub in the data echo it is 21:3/100.1.
  const std::string& dir = route == Route::kFileEcho ? b.file_area : b.msg_area;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && holds_record(read_file(entry.path().string()), board, seq)) return true;
  return false;
}

}  // namespace league_network
