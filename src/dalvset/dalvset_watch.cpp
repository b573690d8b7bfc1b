#include "dalvset/dalvset_watch.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <vector>

#include "dalvset/dalvset_cli.h"
#include "dalvset/dalvset_door.h"
#include "hw/console/console.h"
#include "hw/console/terminal.h"
#include "hw/io/descriptor_wait.h"
#include "hw/host/signals.h"
#include "hw/watch/watch_client.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWatchHelp =
    R"(Usage: dalvset [--dir DIR] watch [NODE]

Without NODE: lists the nodes that offer their screen now, with each
caller's name, the time the door started, the minutes since, and how many
watchers each has.

With NODE: shows that node's local screen in this terminal (80 columns by 25
rows), the sysop's status rows included, as it changes, and makes your keys
the node's local keyboard: F8 returns the caller to the BBS, F10 opens a chat
(Escape ends it), Home, End and PgDn switch the status line, and the up and
down arrows give or take five minutes. F5 runs no shell for a watcher (a node
without a terminal has none to lend, and one with a terminal would open it
there); the node says so on its screen.

  Ctrl-]   leave the node running and end dalvset watch

The first watcher of a node has its keyboard; later ones look on, and the
next in line gets the keyboard when the one who has it leaves.

Every node with a caller on a line offers its screen, and so does one that
runs without a terminal; a local session at a terminal does not. The socket
is TROVELL/NODE<n>.SOCK in the door directory, which only the door's own
user and root may use. The socket goes when the door ends. Before it shows
or sends anything, dalvset watch asks the node its number: a link or a file
at the socket's name, or a socket that answers for another node, is left
alone.
)";

namespace watch = hw::watch;

enum class Ending { Detached, NodeEnded, Dropped, Garbled };

struct Watching {
  hw::WatchClient client;
  std::string dropped_because;  // the door's kRefused text
  bool has_keyboard = false;
};

// The node number a welcome names (u16, low byte first, after the version
// and the role).
int welcomed_node(const std::string& payload) {
  return static_cast<uint8_t>(payload[2]) | (static_cast<uint8_t>(payload[3]) << 8);
}

// What stands at a node's socket's path may lead to another node's (a link
// planted there, a socket moved): the door that answers must say it is this
// node before anything is shown of it or sent to it.
std::string not_this_node(const std::string& path, int node, int answered) {
  return path + " leads to node " + std::to_string(answered) + ", not to node " + std::to_string(node) +
         ": left it alone";
}

// The door's answer to what was just asked; false, with the reason told,
// when none comes or the door refuses to be watched.
bool await_answer(Watching& w, const std::string& path, int node, watch::Message& m, std::ostream& err) {
  if (!w.client.wait_message(m, 5.0)) {
    err << "dalvset: node " << node << " does not answer on " << path << "\n";
    return false;
  }
  if (m.type == watch::kRefused) {
    err << "dalvset: node " << node << " refuses to be watched: " << visible(m.payload) << "\n";
    return false;
  }
  return true;
}

// Asks the door for its details first, so that nothing is sent but the
// question before the door has said which node it is.
bool check_node_number(Watching& w, const std::string& path, int node, std::ostream& err) {
  w.client.query();
  watch::Message m;
  if (!await_answer(w, path, node, m, err)) return false;
  watch::NodeInfo info;
  if (m.type != watch::kInfo || !watch::parse_info(m.payload, info)) {
    err << "dalvset: " << path << " is not a node's watch socket this dalvset can read\n";
    return false;
  }
  if (info.node != node) {
    err << "dalvset: " << not_this_node(path, node, info.node) << "\n";
    return false;
  }
  return true;
}

// Connects and attaches; false, with the reason told, when the node will not
// be watched.
bool join(Watching& w, const std::string& door_dir, int node, std::ostream& err) {
  std::string path = watch::socket_path(door_dir, node);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(path, ec);
  if (fs::is_symlink(st) || (fs::exists(st) && !fs::is_socket(st))) {
    err << "dalvset: node " << node << ": " << path << " is " << (fs::is_symlink(st) ? "a symbolic link" : "no socket")
        << ", not the node's watch socket: left it alone\n";
    return false;
  }
  if (std::string why = w.client.connect(path); !why.empty()) {
    err << "dalvset: node " << node << ": " << why << "\n  (" << path
        << ")\n  dalvset watch lists the nodes running now.\n";
    return false;
  }
  if (!check_node_number(w, path, node, err)) return false;
  w.client.attach();
  watch::Message m;
  if (!await_answer(w, path, node, m, err)) return false;
  if (m.type != watch::kWelcome || m.payload.size() != 4 || static_cast<uint8_t>(m.payload[0]) != watch::kVersion) {
    err << "dalvset: " << path << " is not a node's watch socket this dalvset can read\n";
    return false;
  }
  if (welcomed_node(m.payload) != node) {
    err << "dalvset: " << not_this_node(path, node, welcomed_node(m.payload)) << "\n";
    return false;
  }
  w.has_keyboard = m.payload[1] == watch::kHasKeyboard;
  return true;
}

// Takes every message waiting; false when one cannot be read.
bool take_messages(Watching& w) {
  watch::Message m;
  int got;
  while ((got = w.client.next(m)) == 1) {
    switch (m.type) {
      case watch::kScreen:
        if (!watch::apply_screen_update(m.payload, hw::local_screen())) return false;
        break;
      case watch::kRole:
        w.has_keyboard = m.payload == std::string(1, static_cast<char>(watch::kHasKeyboard));
        break;
      case watch::kRefused:
        w.dropped_because = m.payload;
        break;
      default:
        break;  // kinds a later door may add
    }
  }
  return got == 0;
}

// Keys go to the door as they are; the door itself passes over an
// onlooker's keys, so none is lost while the keyboard is being handed over.
bool pass_keys(Watching& w) {
  for (int k; (k = hw::keyboard().take()) != 0;) {
    if (k == kDetachKey) return false;
    w.client.send_key(k);
  }
  return true;
}

void wait_for_either(Watching& w) { hw::wait_for_keyboard_or(w.client.fd(), w.client.has_unsent(), 1.0); }

Ending watch_until_done(Watching& w) {
  for (;;) {
    if (hw::hangup_requested() || !pass_keys(w)) return Ending::Detached;
    bool open = w.client.flush();
    open = w.client.receive() && open;
    if (!take_messages(w)) return Ending::Garbled;
    hw::refresh_view();
    if (!open) return w.dropped_because.empty() ? Ending::NodeEnded : Ending::Dropped;
    wait_for_either(w);
  }
}

// The node of a file named as a watch socket (NODE<n>.SOCK), else 0.
int node_of_socket(const std::string& name) {
  const std::string head = "NODE", tail = ".SOCK";
  if (name.size() <= head.size() + tail.size() || name.size() > head.size() + tail.size() + 3) return 0;
  if (name.compare(0, head.size(), head) != 0 || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

// The nodes with something named as a watch socket in the door's directory,
// in order: a file or a link put there in a socket's place is listed too, so
// the sysop learns of it.
std::vector<int> nodes_with_sockets(const std::string& dir) {
  std::vector<int> nodes;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (int node = node_of_socket(e.path().filename().string()); node > 0) nodes.push_back(node);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// What the node says of itself; why not, when it says nothing a list can show.
std::string ask_node(const std::string& door_dir, int node, watch::NodeInfo& info) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(watch::socket_path(door_dir, node), ec);
  if (st.type() == fs::file_type::symlink) return "its socket's name is a symbolic link: left it alone";
  if (st.type() != fs::file_type::socket) return "its socket's name holds no socket: left it alone";
  hw::WatchClient client;
  if (std::string why = client.connect(watch::socket_path(door_dir, node)); !why.empty()) return why;
  client.query();
  watch::Message m;
  if (!client.wait_message(m, 2.0)) return "does not answer";
  if (m.type == watch::kRefused) return m.payload;
  if (m.type != watch::kInfo || !watch::parse_info(m.payload, info)) return "not a node's watch socket";
  if (info.node != node) return "its socket leads to node " + std::to_string(info.node) + ": left it alone";
  return {};
}

}  // namespace

int dalvset_watch(const std::string& door_dir, int node, std::ostream& out, std::ostream& err) {
  Watching w;
  if (!join(w, door_dir, node, err)) return 1;
  hw::install_signal_handlers();
  hw::Console console;
  hw::Terminal terminal(console);
  if (!terminal.open()) {
    err << "dalvset: watch draws the node's screen on a terminal: run it with standard input and output on one\n";
    return 1;
  }
  Ending ending = watch_until_done(w);
  hw::terminal_close();
  switch (ending) {
    case Ending::Detached:
      out << "Left node " << node << "; it runs on.\n";
      return 0;
    case Ending::NodeEnded:
      out << "Node " << node << " has ended.\n";
      return 0;
    case Ending::Dropped:
      err << "dalvset: node " << node << " let this watcher go: " << visible(w.dropped_because) << "\n";
      return 1;
    case Ending::Garbled:
      break;
  }
  err << "dalvset: node " << node << " sent what this dalvset cannot read; left it\n";
  return 1;
}

int dalvset_watch_list(const std::string& door_dir, std::ostream& out, std::ostream& err) {
  std::string dir = door_subdirectory(door_dir);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "dalvset: no directory " << dir
        << "\n  Is DALVANE (or --dir) right? dalvset init DIR makes a door directory.\n";
    return 1;
  }
  std::vector<int> nodes = nodes_with_sockets(dir);
  if (nodes.empty()) {
    out << "No node of " << door_dir << " is running now.\n";
    return 0;
  }
  char line[100];
  std::snprintf(line, sizeof line, "%4s  %-30s  %-5s  %7s  %8s\n", "Node", "Caller", "Since", "Minutes", "Watchers");
  out << line;
  for (int node : nodes) {
    watch::NodeInfo info;
    std::string why = ask_node(door_dir, node, info);
    std::snprintf(line, sizeof line, "%4d  ", node);
    out << line;
    if (!why.empty()) {
      out << "(" << visible(why) << ")\n";
      continue;
    }
    // The caller's name and the time are the drop file's and the door's
    // words: shown, never obeyed, by the sysop's terminal.
    std::snprintf(line, sizeof line, "  %7u  %8d\n", info.seconds_on / 60, info.watchers);
    out << visible_padded(info.caller, 30) << "  " << visible_padded(info.since, 5) << line;
  }
  return 0;
}

int watch_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs p = parse_args(args, flags_with());
  if (p.has("--help")) return shown(out, kWatchHelp);
  if (p.words.size() > 1) throw UsageError{"usage: dalvset watch [NODE]"};
  std::string dir;
  if (!find_door_dir(p, dir, err)) return 1;
  if (p.words.empty()) return dalvset_watch_list(dir, out, err);
  const std::string& node = p.words[0];
  if (node.empty() || node.size() > 3 || node.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(node) < 1 || std::stoi(node) > kMostNodes)
    throw UsageError{"NODE must be a node number, 1 to " + std::to_string(kMostNodes)};
  return dalvset_watch(dir, std::stoi(node), out, err);
}
