// Boards of a league on 127.0.0.1, each as a sysop sets one up: a door
// directory made by dalvset init, its own BSO outbound and inbounds, its own
// binkd on a free port with session passwords for its links, and, for the
// data echo, its own crashmail. A hub links two leaves.
//
// Debian ships no TIC processor, so the file echo's processing on each board
// is a small test-only step here (process_tics): it checks each arrived TIC
// (password, size and CRC-32), puts the file into the board's file area, and
// forwards file and TIC to the board's other links, as a hub's processor
// does, under the link's busy flag in the outbound. It never touches the
// league's records beyond copying files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace league_network {

struct Link {
  std::string address;  // 21:3/100
  int port = 0;
  std::string password;
};

struct Board {
  std::string root;           // ends with '/'
  std::string system;         // the mailer's and tosser's address
  std::string board_address;  // the league's address of the board
  std::string title;
  std::string door, outbound, inbound, insecure, partial, file_area, msg_area, hatch;
  int port = 0;
  std::vector<Link> links;
  pid_t binkd = -1;
  std::string prefs;  // crashmail's configuration

  std::string dalvane() const { return door + "DALVANE.INI"; }
};

enum class Route { kFileEcho, kDataEcho };

class Network {
 public:
  // A hub (21:3/100) and leaves 21:3/110 and 21:3/120 below dir, with binkd
  // started on each. For the data echo the hub's own board is the hub
  // system's point 21:3/100.1, whose packets go into the hub's inbound.
  Network(const std::string& dir, Route route);
  ~Network();  // stops every binkd started, by its process id
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  Board& hub() { return boards_[0]; }
  Board& leaf_a() { return boards_[1]; }
  Board& leaf_b() { return boards_[2]; }
  std::vector<Board>& boards() { return boards_; }
  bool started() const { return started_; }
  const std::string& why_not() const { return why_not_; }

  // One round of each board's scheduled jobs: the TIC step for the file
  // echo, a toss for the data echo (crashmail cannot queue for a node while
  // binkd is in session with it, so a board tosses on a schedule as well).
  void run_schedules();
  // The mailers' and tossers' logs, for a failure's message.
  std::string logs() const;

 private:
  void set_up(Board& b);
  bool start_binkd(Board& b);
  void process_tics(Board& b, const std::string& from_dir, bool from_self);

  Route route_;
  std::vector<Board> boards_;
  bool started_ = false;
  std::string why_not_;
  int serial_ = 0;
};

// Writes the board's players into its TROVELL/TROVELL.SCR, best first.
void seed_players(const Board& b, const std::vector<std::pair<std::string, int>>& players);

// Whether a file or message in the board's inbox holds the record of board
// with that seq, whatever the file's name or line ends.
bool inbox_holds(const Board& b, Route route, const std::string& board, int seq);

}  // namespace league_network
