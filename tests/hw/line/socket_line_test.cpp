// The socket line over a real loopback TCP connection, on its own and behind
// the comm driver with telnet framing, the way a DOOR32.SYS board hands it over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "hw/io/wait.h"
#include "hw/line/comm.h"
#include "hw/host/errors.h"
#include "hw/line/socket_line.h"
#include "support/tcp_pair.h"
#include "hw/line/telnet_filter.h"
#include "support/fresh_door.h"

namespace {

using testing_support::TcpListener;
using testing_support::TcpPair;

std::string read_some(int fd, size_t want) {
  std::string got;
  char buf[256];
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Bounded: the bytes sent from the far end have crossed when this returns.
long receive_within(hw::Line& line, uint8_t* buf, size_t max) {
  for (int i = 0; i < 500; ++i) {
    long n = line.receive(buf, max);
    if (n != 0) return n;
    pollfd p{line.fd(), POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  return 0;
}

bool blocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }

TEST(SocketLine, WhatIsNoSocketIsRefusedAndLeftOpen) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  EXPECT_EQ(hw::socket_line(p[0]), nullptr);
  EXPECT_EQ(hw::socket_line(-1), nullptr);
  EXPECT_EQ(::fcntl(p[0], F_GETFD), 0) << "still open";
  ::close(p[0]);
  ::close(p[1]);
}

TEST(SocketLine, CarriesBytesBothWays) {
  TcpPair pair;
  auto line = hw::socket_line(pair.board);
  ASSERT_NE(line, nullptr);
  pair.board = -1;  // the line's now
  EXPECT_TRUE(line->send("MENU"));
  EXPECT_EQ(read_some(pair.caller, 4), "MENU");
  ASSERT_EQ(::write(pair.caller, "P\r", 2), 2);
  uint8_t buf[16];
  EXPECT_EQ(receive_within(*line, buf, sizeof buf), 2);
  EXPECT_TRUE(line->carrier());
}

TEST(SocketLine, TheFarEndClosingIsALostCarrierBeforeAnyRead) {
  TcpPair pair;
  auto line = hw::socket_line(pair.board);
  ASSERT_NE(line, nullptr);
  pair.board = -1;
  pair.close_caller();
  pollfd p{line->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);  // the close has arrived
  EXPECT_FALSE(line->carrier());
  uint8_t buf[16];
  EXPECT_EQ(line->receive(buf, sizeof buf), -1);
  EXPECT_FALSE(line->send("gone")) << "and no SIGPIPE ends the test";
}

TEST(SocketLine, ReleaseGivesTheBoardItsConnectionBackAsItWas) {
  TcpPair pair;
  int boards_copy = ::dup(pair.board);
  ASSERT_TRUE(blocking(boards_copy));
  auto line = hw::socket_line(pair.board);
  ASSERT_NE(line, nullptr);
  pair.board = -1;
  EXPECT_FALSE(blocking(boards_copy)) << "one file description";
  line->release();
  EXPECT_EQ(line->fd(), -1);
  EXPECT_FALSE(line->carrier());
  EXPECT_TRUE(blocking(boards_copy));
  // No hang-up: the board still talks to its caller.
  ASSERT_EQ(::write(boards_copy, "BBS", 3), 3);
  EXPECT_EQ(read_some(pair.caller, 3), "BBS");
  ::close(boards_copy);
}

// Behind the driver: the caller's negotiation never becomes a key, and the
// far end closing ends the door through its lost-carrier exit.
int carrier_calls = 0;
void count_carrier() { ++carrier_calls; }

TEST(SocketLine, BehindTheDriverWithTelnetOnlyKeysReachTheDoor) {
  testing_support::FreshDoor fresh;
  carrier_calls = 0;
  hw::comm_set_carrier_handler(count_carrier);
  TcpPair pair;
  hw::comm_attach(hw::telnet_filter(hw::socket_line(pair.board)));
  pair.board = -1;
  EXPECT_EQ(read_some(pair.caller, 6), "\xff\xfb\x01\xff\xfb\x03");
  const char typed[] = "\xff\xfd\x01\xff\xfb\x1fP\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\r";
  ASSERT_EQ(::write(pair.caller, typed, sizeof typed), static_cast<ssize_t>(sizeof typed));  // its NUL too
  std::string keys;
  for (int i = 0; i < 500 && keys.size() < 2; ++i) {
    int16_t k = COMGET();
    if (k >= 0) keys.push_back(static_cast<char>(k));
    else hw::wait_for_input(0.01);  // as the door waits when nothing has come
  }
  EXPECT_EQ(keys, "P\r");
  EXPECT_EQ(read_some(pair.caller, 3), "\xff\xfe\x1f") << "DONT NAWS";
  pair.close_caller();
  pollfd p{hw::comm_line()->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);  // the close has arrived
  EXPECT_THROW(hw::wait_for_input(1.0), ProgramEnd) << "the next wait sees it";
  EXPECT_EQ(carrier_calls, 1);
}

struct PortCase {
  const char* text;
  const char* why;  // "" for a loopback port
  uint16_t port;
};

TEST(LoopbackPort, OnlyAnAddressOnThisMachineAndAPortAreTaken) {
  const PortCase cases[] = {
      {"127.0.0.1:2323", "", 2323},
      {"127.45.6.7:1", "", 1},
      {"127.0.0.1:65535", "", 65535},
      {"[::1]:23", "", 23},
      {"[0:0:0:0:0:0:0:1]:23", "", 23},
      {"0.0.0.0:2323", "not a loopback address", 0},
      {"10.0.0.5:2323", "not a loopback address", 0},
      {"128.0.0.1:2323", "not a loopback address", 0},
      {"[::]:2323", "not a loopback address", 0},
      {"[::FFFF:127.0.0.1]:2323", "not a loopback address", 0},
      {"[FE80::1]:2323", "not a loopback address", 0},
      {"127.0.0.1", "not an address and a port", 0},
      {"127.0.0.1:", "not an address and a port", 0},
      {"127.0.0.1:0", "not an address and a port", 0},
      {"127.0.0.1:65536", "not an address and a port", 0},
      {"127.0.0.1:23X", "not an address and a port", 0},
      {"127.0.0.1:-23", "not an address and a port", 0},
      {"127.1:23", "not an address and a port", 0},
      {"LOCALHOST:23", "", 23},  // 127.0.0.1, in any case
      {"localhost:2323", "", 2323},
      {"LOCALHOST:", "not an address and a port", 0},
      {"EXAMPLE.COM:23", "a name other than localhost", 0},  // never looked up
      {"LOCALHOST.EXAMPLE.COM:23", "a name other than localhost", 0},
      {"[LOCALHOST]:23", "not an address and a port", 0},
      {"::1:23", "not an address and a port", 0},
      {"[::1:23", "not an address and a port", 0},
      {":23", "not an address and a port", 0},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.text);
    hw::LoopbackPort p;
    EXPECT_EQ(hw::parse_loopback_port(c.text, p), c.why);
    EXPECT_EQ(p.port, c.port);
  }
}

TEST(LoopbackPort, ConnectsToTheBoardsListenerAndCarriesBytes) {
  for (int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "[::1]");
    TcpListener board(family);
    if (board.fd < 0) {
      EXPECT_EQ(family, AF_INET6) << "every machine has 127.0.0.1";
      continue;
    }
    std::string host = family == AF_INET ? "127.0.0.1" : "[::1]";
    hw::LoopbackPort p;
    ASSERT_EQ(hw::parse_loopback_port(host + ":" + std::to_string(board.port), p), "");
    auto line = hw::socket_line_connect(p);
    ASSERT_NE(line, nullptr);
    int caller = ::accept(board.fd, nullptr, nullptr);
    ASSERT_GE(caller, 0);
    EXPECT_NE(::fcntl(line->fd(), F_GETFD) & FD_CLOEXEC, 0) << "the sysop's shell does not get it";
    EXPECT_TRUE(line->send("MENU"));
    EXPECT_EQ(read_some(caller, 4), "MENU");
    ASSERT_EQ(::write(caller, "Q\r", 2), 2);
    uint8_t buf[16];
    EXPECT_EQ(receive_within(*line, buf, sizeof buf), 2);
    // The door's connection is its own: letting it go ends it.
    line->release();
    EXPECT_EQ(read_some(caller, 1), "");
    ::close(caller);
  }
}

TEST(LoopbackPort, APortNobodyListensOnGivesNoLine) {
  TcpListener gone(AF_INET);
  ASSERT_GE(gone.fd, 0);
  uint16_t port = gone.port;
  gone.close();
  hw::LoopbackPort p;
  ASSERT_EQ(hw::parse_loopback_port("127.0.0.1:" + std::to_string(port), p), "");
  EXPECT_EQ(hw::socket_line_connect(p), nullptr);
  // An address off the machine, however it was made, is never tried.
  hw::LoopbackPort outside;
  outside.address[0] = 10;
  outside.port = port;
  EXPECT_EQ(hw::socket_line_connect(outside), nullptr);
}

}  // namespace
