// The watch socket's messages, read by either end: a watcher's keys and
// requests at the door, the door's screens and details at the watcher. The
// first byte chooses the door's reader (a watcher's messages are a few bytes)
// or the watcher's, and the read sizes; the rest is the stream. A stream for
// the door is also sent to a real server over its socket.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/support/door_state.h"
#include "fuzz/support/fuzz_check.h"
#include "hw/console/console.h"
#include "hw/console/screen.h"
#include "hw/watch/watch_protocol.h"
#include "hw/watch/watch_server.h"

namespace {

using namespace hw::watch;

bool same_screen(const hw::Screen& a, const hw::Screen& b) {
  for (int r = 1; r <= hw::kRows; ++r)
    for (int c = 1; c <= hw::kCols; ++c)
      if (!(a.cell(r, c) == b.cell(r, c))) return false;
  return a.cursor_row() == b.cursor_row() && a.cursor_col() == b.cursor_col() &&
         a.cursor_shown() == b.cursor_shown();
}

// The watcher's screen, and a copy kept by the updates the door would send
// for each change: the copy always shows what the screen shows.
struct Screens {
  hw::Screen shown;
  hw::Screen copy;
  ShownScreen sent;
};

void check_screen_message(const std::string& payload, Screens& s) {
  bool applied = apply_screen_update(payload, s.shown);
  const hw::Screen& now = s.shown;
  FUZZ_CHECK(now.cursor_row() >= 1 && now.cursor_row() <= hw::kRows && now.cursor_col() >= 1 &&
                 now.cursor_col() <= hw::kCols,
             "an update put the cursor at " + std::to_string(now.cursor_row()) + "," + std::to_string(now.cursor_col()));
  std::string update = screen_update(now, s.sent);
  if (!update.empty()) FUZZ_CHECK(apply_screen_update(update, s.copy), "the door's own update was refused");
  FUZZ_CHECK(same_screen(s.copy, now), "the updates the door sends did not rebuild the screen");
  FUZZ_CHECK(screen_update(now, s.sent).empty(), "an update with nothing changed is not empty");
  if (!applied) return;
  // An update that applies from nothing gives the same screen whole.
  ShownScreen fresh;
  hw::Screen rebuilt;
  FUZZ_CHECK(apply_screen_update(screen_update(now, fresh), rebuilt) && same_screen(rebuilt, now),
             "a whole update did not rebuild the screen");
}

void check_info_message(const std::string& payload) {
  NodeInfo info;
  if (!parse_info(payload, info)) return;
  FUZZ_CHECK(info.since.size() <= 255 && info.watchers >= 0 && info.watchers <= 255 && info.node >= 0 &&
                 info.node <= 0xFFFF,
             "details outside their fields");
  if (info.caller.size() <= 1000)
    FUZZ_CHECK(info_payload(info) == payload, "the details do not write back as they were read");
}

// The keys the door must take from a watcher's stream: those of well-formed
// key messages after its attach, up to the first message the format does not
// allow, after which the watcher is dropped.
std::vector<int> keys_allowed(std::string_view stream) {
  MessageReader reader(kMaxWatcherPayload);
  reader.feed(stream.data(), stream.size());
  std::vector<int> keys;
  bool attached = false;
  Message m;
  while (reader.next(m) == 1) {
    bool attach = m.type == kAttach && !attached && m.payload.size() == 1;
    if (attach && static_cast<uint8_t>(m.payload[0]) != kVersion) break;
    if (attach) {
      attached = true;
      continue;
    }
    if (m.type == kQuery && m.payload.empty()) continue;
    if (m.type != kKey || !attached || m.payload.size() != 2) break;
    int key = static_cast<uint8_t>(m.payload[0]) | static_cast<uint8_t>(m.payload[1]) << 8;
    if (!valid_key(key)) break;
    keys.push_back(key);
  }
  return keys;
}

hw::WatchServer& server() {
  static hw::WatchServer s;
  if (!s.listening()) {
    hw::WatchLimits limits;
    limits.keys = 1 << 20;  // every key kept, so that none is lost to the type-ahead's bound
    FUZZ_CHECK(s.listen(socket_path(fuzz::scratch_door().dir(), 1), {1, "JOHN SMITH", "12:00"}, limits),
               "the watch server could not listen");
  }
  return s;
}

int connected_watcher(const std::string& path) {
  sockaddr_un addr;
  int dir_fd;
  FUZZ_CHECK(socket_address(path, addr, dir_fd), "no address for the watch socket");
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  FUZZ_CHECK(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0,
             "cannot connect to the watch socket");
  if (dir_fd >= 0) ::close(dir_fd);
  return fd;
}

// The stream from a watcher that then leaves: the server hands out exactly
// the keys allowed, and lets the watcher go.
void check_server(std::string_view stream) {
  hw::Console console;  // the screen the watcher is sent
  hw::WatchServer& s = server();
  int fd = connected_watcher(s.path());
  FUZZ_CHECK(::send(fd, stream.data(), stream.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(stream.size()) ||
                 stream.empty(),
             "the watcher's bytes did not all go");
  ::shutdown(fd, SHUT_WR);
  std::vector<int> keys;
  // Each pass reads at most a few kilobytes from a watcher; a stream of this
  // size is read, and its end seen, within a few.
  for (size_t pass = 0; pass < 8 + stream.size() / 1024; ++pass) {
    s.serve();
    for (int k; (k = s.take()) != 0;) keys.push_back(k);
  }
  ::close(fd);
  for (int pass = 0; pass < 4 && s.watchers() > 0; ++pass) s.serve();
  FUZZ_CHECK(keys == keys_allowed(stream), "the door took " + std::to_string(keys.size()) + " keys where " +
                                               std::to_string(keys_allowed(stream).size()) + " were allowed");
  FUZZ_CHECK(s.watchers() == 0 && !s.present(), "a watcher that left is still attached");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool at_the_door = data[0] & 1;
  size_t read_size = 1 + (data[0] >> 1);
  std::string_view stream = fuzz::as_text(data + 1, size - 1);
  size_t max_payload = at_the_door ? kMaxWatcherPayload : kMaxPayload;
  MessageReader reader(max_payload);
  Screens screens;

  std::string reframed;  // the messages taken, framed again
  size_t fed = 0;
  bool refused = false;
  while (!refused && fed < stream.size()) {
    size_t n = std::min(read_size, stream.size() - fed);
    reader.feed(stream.data() + fed, n);
    fed += n;
    Message m;
    int got;
    while ((got = reader.next(m)) == 1) {
      FUZZ_CHECK(m.payload.size() <= max_payload, "a message longer than the reader takes");
      reframed += frame(m.type, m.payload);
      if (m.type == kScreen) check_screen_message(m.payload, screens);
      if (m.type == kInfo) check_info_message(m.payload);
    }
    refused = got == -1;
  }
  FUZZ_CHECK(stream.substr(0, reframed.size()) == reframed, "the messages taken are not the bytes received");
  FUZZ_CHECK(reader.buffered() == fed - reframed.size(), "bytes went missing between the messages");
  std::string_view rest = stream.substr(reframed.size());
  if (refused) {
    size_t announced = static_cast<uint8_t>(rest[1]) | static_cast<uint8_t>(rest[2]) << 8;
    FUZZ_CHECK(announced > max_payload, "a message the reader takes was refused");
  } else if (rest.size() >= kHeaderSize) {
    size_t announced = static_cast<uint8_t>(rest[1]) | static_cast<uint8_t>(rest[2]) << 8;
    FUZZ_CHECK(rest.size() < kHeaderSize + announced, "a whole message was left unread");
  }
  if (at_the_door) check_server(stream);
  return 0;
}
