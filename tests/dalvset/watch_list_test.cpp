// dalvset watch's list of running nodes: what a node says of its caller is
// shown to the sysop, never obeyed by the sysop's terminal.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "dalvset/dalvset_watch.h"
#include "hw/watch/watch_protocol.h"
#include "hw/watch/watch_server.h"
#include "support/door_harness.h"

namespace {

using testing_support::TempDoor;

// A node's watch socket answered in a thread of its own while the list asks.
class ServedNode {
 public:
  ServedNode(const std::string& door_dir, const hw::WatchedNode& node) {
    listening_ = server_.listen(hw::watch::socket_path(door_dir, node.node), node);
    if (listening_) serving_ = std::thread([this] {
        while (!done_) {
          server_.serve();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
  }
  ~ServedNode() {
    done_ = true;
    if (serving_.joinable()) serving_.join();
    server_.close();
  }
  bool listening() const { return listening_; }

 private:
  hw::WatchServer server_;
  bool listening_ = false;
  std::atomic<bool> done_{false};
  std::thread serving_;
};

TEST(WatchListTest, AHostileCallerNameIsShownHarmlessly) {
  TempDoor door;
  // A title change, a bell and a screen clear, then a PC letter (82h, e acute).
  ServedNode node(door.dir(), {1, "EVIL\x1b]0;pwned\x07\x1b[2J JOS\x82", "20:56"});
  ASSERT_TRUE(node.listening());
  std::ostringstream out, err;
  ASSERT_EQ(dalvset_watch_list(door.dir(), out, err), 0) << err.str();
  std::string listed = out.str();
  for (char c : listed) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << listed;
  // Padded by the columns it takes, so the time stands where it always does.
  EXPECT_NE(listed.find("   1  EVIL^[]0;pwned^G^[[2J JOS\xc3\xa9" + std::string(4, ' ') + "  20:56"), std::string::npos)
      << listed;
}

TEST(WatchListTest, ANameOfPlainLettersKeepsTheColumns) {
  TempDoor door;
  ServedNode node(door.dir(), {2, "JOHN DOE", "20:56"});
  ASSERT_TRUE(node.listening());
  std::ostringstream out, err;
  ASSERT_EQ(dalvset_watch_list(door.dir(), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("   2  JOHN DOE                        20:56        0         0\n"), std::string::npos)
      << out.str();
}

}  // namespace

namespace {

// A name made beforehand at node 1's socket's path that leads to node 2's
// socket (a link, or a second name for the same socket), or a file in its
// place. dalvset watch 1 neither shows node 2 nor sends it a key, and the
// list shows node 1 with the reason.
TEST(WatchListTest, ASocketThatLeadsToAnotherNodeIsLeftAlone) {
  struct Case {
    const char* what;
    int (*make)(const char* target, const char* name);
    const char* told;
  };
  const Case cases[] = {
      {"a symbolic link", [](const char* t, const char* n) { return ::symlink(t, n); }, "is a symbolic link"},
      {"a second name", [](const char* t, const char* n) { return ::link(t, n); }, "leads to node 2, not to node 1"},
      {"a file", [](const char*, const char* n) { return ::close(::creat(n, 0600)); }, "is no socket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDoor door;
    ServedNode node2(door.dir(), {2, "JOHN DOE", "20:56"});
    ASSERT_TRUE(node2.listening());
    std::string one = hw::watch::socket_path(door.dir(), 1), two = hw::watch::socket_path(door.dir(), 2);
    ASSERT_EQ(c.make(two.c_str(), one.c_str()), 0);
    std::ostringstream out, err;
    EXPECT_EQ(dalvset_watch(door.dir(), 1, out, err), 1);
    EXPECT_NE(err.str().find(c.told), std::string::npos) << err.str();
    std::ostringstream list_out, list_err;
    ASSERT_EQ(dalvset_watch_list(door.dir(), list_out, list_err), 0);
    EXPECT_NE(list_out.str().find("   1  (its socket"), std::string::npos) << list_out.str();
    EXPECT_NE(list_out.str().find("   2  JOHN DOE"), std::string::npos) << list_out.str();
  }
}

}  // namespace
