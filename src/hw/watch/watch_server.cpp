#include "hw/watch/watch_server.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "hw/host/clock.h"
#include "hw/host/signals.h"
#include "hw/console/terminal.h"

namespace hw {

struct WatchServer::Peer {
  int fd = -1;
  uint64_t id = 0;
  bool watching = false;  // attached; until then only asks for details
  bool gone = false;
  bool writable_wanted = false;
  watch::MessageReader reader{watch::kMaxWatcherPayload};
  std::string out;
  size_t out_start = 0;
  watch::ShownScreen shown;

  size_t backlog() const { return out.size() - out_start; }
};

namespace {

constexpr uint64_t kListenerId = 0;
constexpr uint64_t kKeyboardBehindId = ~0ull;  // only wakes the door's wait
constexpr size_t kReadPerServe = 4096;  // a flood of keys cannot keep the door here

// ------------------------------------------------------------ socket file

// A socket nobody listens on any more refuses a connection. Anything else
// (taken, a full backlog, another user's socket) may be a live door's.
bool nobody_listens(const std::string& path) {
  sockaddr_un addr;
  int dir_fd;
  if (!watch::socket_address(path, addr, dir_fd)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  bool refused =
      fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
  if (fd >= 0) ::close(fd);
  if (dir_fd >= 0) ::close(dir_fd);
  return refused;
}

std::string kind_of(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  return "no socket";
}

// Clears the way for a new socket; why not, when something is there that is
// not this node's own dead socket: a file or a link put there (perhaps to
// lead watchers of this node to another), another user's socket, or a live
// door's. That is left alone.
std::string make_room(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return path + " cannot be looked at: " + std::strerror(errno);
  }
  if (!S_ISSOCK(st.st_mode)) return path + " is " + kind_of(st) + ", not this node's watch socket";
  if (st.st_uid != ::geteuid()) return path + " is another user's socket (user " + std::to_string(st.st_uid) + ")";
  if (!nobody_listens(path)) return "a door already answers on " + path + " (another door runs as this node?)";
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return path + " cannot be removed: " + std::strerror(errno);
  return {};
}

// A socket only its owner can connect to: the mode comes from the umask at
// bind, as a socket's mode cannot be set before it exists. It is bound and
// listening under a name of its own before it takes its place, so a watcher
// never finds it there refusing connections.
int bind_private(const std::string& path) {
  std::string fresh = path + ".new";
  ::unlink(fresh.c_str());
  sockaddr_un addr;
  int dir_fd;
  if (!watch::socket_address(fresh, addr, dir_fd)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    mode_t old_mask = ::umask(0177);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old_mask);
    if (bound != 0 || ::listen(fd, 8) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
      if (bound == 0) ::unlink(fresh.c_str());
      ::close(fd);
      fd = -1;
    }
  }
  if (dir_fd >= 0) ::close(dir_fd);
  return fd;
}

// ------------------------------------------------------------ ways out

// The socket to remove when the door ends by exit() or a crash. File-scope,
// in a fixed buffer, because atexit and the crash handler take no context and
// a signal handler must reach it without allocating.
struct SocketToRemove {
  char path[4096];
  dev_t dev;
  ino_t ino;
  std::atomic<bool> set{false};
};
SocketToRemove socket_to_remove;

// Removes the socket only while it is still this door's: a later door may
// have replaced it. Only async-signal-safe calls.
void remove_socket_if_ours() {
  if (!socket_to_remove.set) return;
  struct stat st {};
  const SocketToRemove& s = socket_to_remove;
  if (::lstat(s.path, &st) == 0 && st.st_dev == s.dev && st.st_ino == s.ino) ::unlink(s.path);
  socket_to_remove.set = false;
}

void remove_socket_on_every_way_out(const std::string& path, dev_t dev, ino_t ino) {
  if (path.size() >= sizeof socket_to_remove.path) return;
  std::memcpy(socket_to_remove.path, path.c_str(), path.size() + 1);
  socket_to_remove.dev = dev;
  socket_to_remove.ino = ino;
  socket_to_remove.set = true;
  // atexit and the crash handlers cannot be taken back: registered once in
  // the program's life, they remove whatever socket is set then.
  static bool installed = false;
  if (installed) return;
  installed = true;
  at_crash(remove_socket_if_ours);
  std::atexit(remove_socket_if_ours);
}

uid_t peer_uid(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return static_cast<uid_t>(-1);
  return cred.uid;
}

}  // namespace

bool watcher_allowed(uid_t peer, uid_t door) { return peer == door || peer == 0; }

WatchServer::WatchServer() = default;
WatchServer::~WatchServer() { close(); }

bool WatchServer::listen(const std::string& path, const WatchedNode& node, WatchLimits limits) {
  if (listening()) return false;
  refusal_ = make_room(path);
  if (!refusal_.empty()) return false;
  int fd = bind_private(path);
  if (fd < 0) {
    refusal_ = path + " cannot be made: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  int ep = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListenerId;
  if (::lstat(path.c_str(), &st) != 0 || ep < 0 || ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev) != 0) {
    if (ep >= 0) ::close(ep);
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  path_ = path;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  listen_fd_ = fd;
  epoll_fd_ = ep;
  uid_ = ::geteuid();
  started_ = clock().monotonic_seconds();
  node_ = node;
  limits_ = limits;
  return true;
}

void WatchServer::close() {
  if (!listening()) return;
  for (auto& p : peers_) {
    if (!p->gone) flush(*p);
    ::close(p->fd);
  }
  peers_.clear();
  controller_ = nullptr;
  keys_.clear();
  ::close(listen_fd_);
  ::close(epoll_fd_);
  listen_fd_ = epoll_fd_ = -1;
  view_behind_ = nullptr;
  keyboard_behind_ = nullptr;
  keyboard_behind_fd_ = -1;
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path_.c_str());
  if (socket_to_remove.set && path_ == socket_to_remove.path) socket_to_remove.set = false;
}

int WatchServer::watchers() const {
  int n = 0;
  for (const auto& p : peers_) n += p->watching && !p->gone;
  return n;
}

void WatchServer::serve() {
  if (!listening()) return;
  epoll_event events[16];
  int n = ::epoll_wait(epoll_fd_, events, 16, 0);
  for (int i = 0; i < n; ++i) {
    uint64_t id = events[i].data.u64;
    if (id == kKeyboardBehindId) {  // its keys are read through it
      if (events[i].events & (EPOLLHUP | EPOLLERR)) let_go_of_a_hung_up_keyboard();
      continue;
    }
    if (id == kListenerId) {
      accept_all();
      continue;
    }
    for (auto& p : peers_) {
      if (p->id != id || p->gone) continue;
      if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) read_from(*p);
      if (!p->gone && (events[i].events & EPOLLOUT)) flush(*p);
    }
  }
  drop_gone();
}

void WatchServer::accept_all() {
  for (;;) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!watcher_allowed(peer_uid(fd), uid_)) {
      refuse(fd, "only the door's own user and root may watch this node");
      continue;
    }
    if (static_cast<int>(peers_.size()) >= limits_.connections) {
      refuse(fd, "too many watchers already");
      continue;
    }
    auto peer = std::make_unique<Peer>();
    peer->fd = fd;
    peer->id = next_id_++;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = peer->id;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
      ::close(fd);
      continue;
    }
    peers_.push_back(std::move(peer));
    // What it sent before it was taken (its attach) is served at once.
    read_from(*peers_.back());
  }
}

// One try to say why, then the connection is closed.
void WatchServer::refuse(int fd, const std::string& why) {
  std::string bytes = watch::frame(watch::kRefused, why);
  [[maybe_unused]] ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::close(fd);
}

void WatchServer::read_from(Peer& peer) {
  char buf[1024];
  for (size_t taken = 0; taken < kReadPerServe && !peer.gone;) {
    ssize_t n = ::recv(peer.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      peer.gone = true;  // left, or its connection broke
      break;
    }
    taken += static_cast<size_t>(n);
    peer.reader.feed(buf, static_cast<size_t>(n));
    watch::Message m;
    int got = 0;
    while (!peer.gone && (got = peer.reader.next(m)) == 1) handle(peer, m);
    if (got < 0) peer.gone = true;
  }
}

// Anything the format does not allow drops the watcher: a watcher that talks
// nonsense is broken, and guessing what it meant could type keys for it.
void WatchServer::handle(Peer& peer, const watch::Message& m) {
  switch (m.type) {
    case watch::kAttach:
      if (peer.watching || m.payload.size() != 1) break;
      attach(peer, m);
      return;
    case watch::kQuery:
      if (!m.payload.empty()) break;
      queue(peer, watch::frame(watch::kInfo, watch::info_payload(info())));
      return;
    case watch::kKey: {
      if (!peer.watching || m.payload.size() != 2) break;
      int key = static_cast<uint8_t>(m.payload[0]) | (static_cast<uint8_t>(m.payload[1]) << 8);
      if (!watch::valid_key(key)) break;
      // An onlooker's keys go nowhere; keys beyond the type-ahead are lost,
      // as on a PC whose keyboard buffer is full.
      if (&peer == controller_ && keys_.size() < limits_.keys) keys_.push_back(key);
      return;
    }
    default:
      break;
  }
  peer.gone = true;
}

void WatchServer::attach(Peer& peer, const watch::Message& m) {
  if (static_cast<uint8_t>(m.payload[0]) != watch::kVersion) {
    queue(peer, watch::frame(watch::kRefused, "this door speaks version " + std::to_string(watch::kVersion) +
                                                  " of the watch protocol"));
    flush(peer);
    peer.gone = true;
    return;
  }
  peer.watching = true;
  if (controller_ == nullptr) controller_ = &peer;
  std::string welcome{static_cast<char>(watch::kVersion),
                      static_cast<char>(&peer == controller_ ? watch::kHasKeyboard : watch::kLookingOn)};
  queue(peer, watch::frame(watch::kWelcome, welcome + watch::u16(node_.node)));
  queue(peer, watch::frame(watch::kScreen, watch::screen_update(local_screen(), peer.shown)));
}

void WatchServer::queue(Peer& peer, const std::string& bytes) {
  if (peer.gone) return;
  peer.out += bytes;
  // It has stopped reading: holding ever more for it would only cost memory.
  if (peer.backlog() > limits_.backlog) {
    peer.gone = true;
    return;
  }
  flush(peer);
}

void WatchServer::flush(Peer& peer) {
  while (peer.backlog() > 0) {
    ssize_t n = ::send(peer.fd, peer.out.data() + peer.out_start, peer.backlog(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      peer.gone = true;
      return;
    }
    peer.out_start += static_cast<size_t>(n);
  }
  if (peer.backlog() == 0) {
    peer.out.clear();
    peer.out_start = 0;
  } else if (peer.out_start > peer.out.size() / 2) {
    peer.out.erase(0, peer.out_start);
    peer.out_start = 0;
  }
  want_writable(peer, peer.backlog() > 0);
}

// The door's wait wakes for a watcher that can take more only while it has
// something waiting: a socket is writable nearly always.
void WatchServer::want_writable(Peer& peer, bool on) {
  if (peer.writable_wanted == on) return;
  epoll_event ev{};
  ev.events = EPOLLIN | (on ? EPOLLOUT : 0u);
  ev.data.u64 = peer.id;
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, peer.fd, &ev) == 0) peer.writable_wanted = on;
}

void WatchServer::drop_gone() {
  bool controller_left = false;
  for (auto it = peers_.begin(); it != peers_.end();) {
    Peer& p = **it;
    if (!p.gone) {
      ++it;
      continue;
    }
    if (&p == controller_) {
      controller_ = nullptr;
      controller_left = true;
    }
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, p.fd, nullptr);
    ::close(p.fd);
    it = peers_.erase(it);
  }
  if (controller_left) hand_over_keyboard();
}

void WatchServer::hand_over_keyboard() {
  for (auto& p : peers_) {
    if (!p->watching || p->gone) continue;
    controller_ = p.get();
    queue(*p, watch::frame(watch::kRole, std::string(1, static_cast<char>(watch::kHasKeyboard))));
    if (!p->gone) return;
    controller_ = nullptr;  // it went while being told; the next one then
  }
  drop_gone();
}

watch::NodeInfo WatchServer::info() const {
  watch::NodeInfo info;
  info.node = node_.node;
  info.caller = node_.caller;
  info.since = node_.since;
  double on = clock().monotonic_seconds() - started_;
  info.seconds_on = on > 0 ? static_cast<uint32_t>(on) : 0;
  info.watchers = watchers();
  return info;
}

void WatchServer::stand_in_front_of(ScreenView* view, Keyboard* keyboard) {
  view_behind_ = view;
  keyboard_behind_ = keyboard;
  if (!listening() || keyboard == nullptr || keyboard->wait_fd() < 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kKeyboardBehindId;
  // Without it the terminal's keys are still read, only at the next wake.
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, keyboard->wait_fd(), &ev) == 0) keyboard_behind_fd_ = keyboard->wait_fd();
}

// A terminal that hung up stays readable for ever: once its keyboard has seen
// that (a look makes it), its descriptor leaves the set, or every wait of the
// door would wake at once.
void WatchServer::let_go_of_a_hung_up_keyboard() {
  if (keyboard_behind_ == nullptr || keyboard_behind_fd_ < 0) return;
  keyboard_behind_->peek();
  if (keyboard_behind_->wait_fd() >= 0) return;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, keyboard_behind_fd_, nullptr);
  keyboard_behind_fd_ = -1;
}

void WatchServer::draw(const Screen& screen) {
  if (view_behind_) view_behind_->draw(screen);
  if (!listening()) return;
  for (auto& p : peers_) {
    if (!p->watching || p->gone) continue;
    std::string update = watch::screen_update(screen, p->shown);
    if (!update.empty()) queue(*p, watch::frame(watch::kScreen, update));
  }
  drop_gone();
}

int WatchServer::peek() {
  if (keyboard_behind_) {
    if (int k = keyboard_behind_->peek(); k != 0) return k;
  }
  serve();
  return keys_.empty() ? 0 : keys_.front();
}

int WatchServer::held() const {
  if (keyboard_behind_) {
    if (int k = keyboard_behind_->held(); k != 0) return k;
  }
  return keys_.empty() ? 0 : keys_.front();
}

int WatchServer::take() {
  if (keyboard_behind_) {
    if (int k = keyboard_behind_->take(); k != 0) {
      last_key_from_watcher_ = false;
      return k;
    }
  }
  serve();
  if (keys_.empty()) return 0;
  int k = keys_.front();
  keys_.pop_front();
  last_key_from_watcher_ = true;
  return k;
}

bool WatchServer::present() const {
  return controller_ != nullptr || (keyboard_behind_ != nullptr && keyboard_behind_->present());
}

// ------------------------------------------------------------ the door's hooks

// On exit() or a crash this never runs: the way-out handlers remove the
// socket themselves (remove_socket_on_every_way_out).
DoorWatch::~DoorWatch() {
  stop_watch();
}

std::string start_watch(const std::string& door_dir, const WatchedNode& node, bool remote) {
  DoorWatch* watch_in_force = DoorWatch::in_force_or_null();
  if (watch_in_force == nullptr) return {};
  WatchServer& server = watch_in_force->server();
  // The restart after the editor is the same call: its watchers stay, and
  // so do the start time and the minutes on they were shown.
  if (server.listening()) return {};
  bool shown = terminal_active();
  if (shown ? !remote : local_keyboard_present()) return {};
  // A door that cannot offer its screen still serves its caller.
  if (!server.listen(watch::socket_path(door_dir, node.node), node))
    return "node " + std::to_string(node.node) + " offers no screen to watch: " + server.refusal() +
           "; it was left as it is";
  struct stat st {};
  if (::lstat(server.path().c_str(), &st) == 0) remove_socket_on_every_way_out(server.path(), st.st_dev, st.st_ino);
  Console& local = console();
  if (shown) server.stand_in_front_of(local.view(), &local.keyboard());
  local.use_view(&server);
  local.use_keyboard(&server);
  return {};
}

void stop_watch() {
  DoorWatch* watch_in_force = DoorWatch::in_force_or_null();
  if (watch_in_force == nullptr) return;
  WatchServer& server = watch_in_force->server();
  if (!server.listening()) return;
  Console& local = console();
  server.draw(local.screen());
  ScreenView* view = server.view_behind();
  Keyboard* keys = server.keyboard_behind();
  server.close();
  local.use_view(view);
  if (&local.keyboard() == &server) local.use_keyboard(keys);
}

bool key_came_from_watcher() {
  DoorWatch* watch_in_force = DoorWatch::in_force_or_null();
  if (watch_in_force == nullptr) return false;
  WatchServer& server = watch_in_force->server();
  return server.listening() && server.last_key_from_watcher();
}

}  // namespace hw
