// A window onto a door that runs in the background. With no terminal to show
// the local screen, the door offers it on a Unix-domain socket in the door
// directory, TROVELL/NODE<n>.SOCK, and the sysop watches it from any terminal
// (dalvset watch): every change of the 80 x 25 cells, status rows included,
// and the keys of the first watcher as the node's local keyboard, so F8, F10
// and the rest act as at the node's own console. Later watchers look on and
// get the keyboard in turn when the one who has it leaves.
//
// Every remote node offers it, also one that draws its screen on a terminal:
// boards run doors on pseudo-terminals of their own that nobody may be
// looking at. The server then stands in front of that terminal's view and
// keyboard, so the screen is drawn on both and keys come from both. The door
// owns the socket from start-up (start_watch, once initialize knows the
// directory and the node) to its way out (stop_watch), through a DoorWatch
// that run_door makes.
// No watcher can hold the door up: every socket is non-blocking, and a watcher
// that falls too far behind, leaves, or sends what the wire format does not
// allow is dropped. Only the door's own user and root may watch.
#pragma once

#include <sys/types.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hw/console/console.h"
#include "hw/host/in_force.h"
#include "hw/watch/watch_protocol.h"

namespace hw {

struct WatchedNode {
  int node = 0;
  std::string caller;
  std::string since;  // hh:mm, the time the door started
};

// A peer with this user id may watch a door running as door_uid.
bool watcher_allowed(uid_t peer, uid_t door);

struct WatchLimits {
  size_t backlog = 256 * 1024;  // bytes waiting for one watcher beyond its socket's own buffer
  int connections = 8;          // watchers and listings at once
  size_t keys = 256;            // keys typed ahead of the door
};

class WatchServer : public ScreenView, public Keyboard {
 public:
  WatchServer();
  ~WatchServer() override;
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  // Listens at path, in place of a socket of this user's that no door
  // answers on any more. False, with nothing made or removed, when the path
  // cannot be used, holds anything else (a file, a link, another user's
  // socket) or a live door answers there: refusal() then says which.
  bool listen(const std::string& path, const WatchedNode& node, WatchLimits limits = {});
  const std::string& refusal() const { return refusal_; }
  // Sends each watcher what it can take at once of the last screen, lets go
  // of every watcher and removes the socket.
  void close();
  bool listening() const { return listen_fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Watchers attached (listings not counted).
  int watchers() const;

  // Stands in front of a terminal's view and keyboard: each draw goes to the
  // view as well, and the keyboard's keys come before the watchers'.
  void stand_in_front_of(ScreenView* view, Keyboard* keyboard);
  ScreenView* view_behind() const { return view_behind_; }
  Keyboard* keyboard_behind() const { return keyboard_behind_; }
  // The last key taken was a watcher's, not the terminal's.
  bool last_key_from_watcher() const { return last_key_from_watcher_; }

  // Takes new connections and what watchers sent, and sends what is waiting.
  // Never blocks; peek, take and draw call it.
  void serve();

  // The view: sends each watcher what changed since it was last sent.
  void draw(const Screen& screen) override;
  // The terminal's view behind may wait for its terminal; watchers never hold
  // a wait up (each is dropped instead).
  int stalled_fd() const override { return view_behind_ ? view_behind_->stalled_fd() : -1; }

  // The keyboard: the keys of the watcher who has it.
  int peek() override;
  int held() const override;
  int take() override;
  // Readable when a watcher connects or sends, one waits to be sent to, or
  // the terminal behind has a key.
  int wait_fd() const override { return epoll_fd_; }
  bool present() const override;

 private:
  struct Peer;

  void accept_all();
  void refuse(int fd, const std::string& why);
  void read_from(Peer& peer);
  void handle(Peer& peer, const watch::Message& m);
  void attach(Peer& peer, const watch::Message& m);
  void queue(Peer& peer, const std::string& bytes);
  void flush(Peer& peer);
  void want_writable(Peer& peer, bool on);
  void drop_gone();
  void hand_over_keyboard();
  void let_go_of_a_hung_up_keyboard();
  watch::NodeInfo info() const;

  std::string path_;
  std::string refusal_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  uid_t uid_ = 0;
  double started_ = 0;  // monotonic seconds
  WatchedNode node_;
  WatchLimits limits_;
  std::vector<std::unique_ptr<Peer>> peers_;  // in the order they came
  Peer* controller_ = nullptr;
  std::deque<int> keys_;
  uint64_t next_id_ = 1;
  ScreenView* view_behind_ = nullptr;
  Keyboard* keyboard_behind_ = nullptr;
  int keyboard_behind_fd_ = -1;  // in the epoll set while the terminal lasts
  bool last_key_from_watcher_ = false;
};

// The door's watch socket for one program run, restarts included: made by
// run_door, it is the watch in force, which the door's hooks below act on;
// destroyed, it stops watching and puts back the one before.
class DoorWatch : public InForce<DoorWatch> {
 public:
  ~DoorWatch();

  WatchServer& server() { return server_; }

 private:
  WatchServer server_;
};

// The door's hooks, on the watch in force. Offers the local screen of a
// remote node (remote true) whose screen a terminal shows, and of any node
// whose screen nothing shows and that has no other keyboard (a test's):
// installs the server as the local view and keyboard, in front of the
// terminal's. A local session at a terminal is the sysop's own and offers
// nothing. Harmless when already offered (the restart after the editor). Why
// the screen is not offered, for the sysop, when the socket's path holds
// what the door did not make; empty otherwise (offered, or not to be
// offered, or no watch in force).
std::string start_watch(const std::string& door_dir, const WatchedNode& node, bool remote);
// Puts the terminal's view and keyboard back, and closes the socket.
void stop_watch();
// The key the door took last came from a watcher (for the shell, which a
// watcher cannot have: it would open on the node's own terminal).
bool key_came_from_watcher();

}  // namespace hw
