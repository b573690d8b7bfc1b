// The serial driver over a real pty: the test is the caller on the master.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "hw/host/clock.h"
#include "hw/io/io.h"
#include "hw/io/wait.h"
#include "hw/line/comm.h"
#include "hw/console/console.h"
#include "hw/host/errors.h"
#include "support/fake_clock.h"
#include "support/pty_caller.h"
#include "support/scripted_keyboard.h"
#include "hw/line/serial.h"
#include "hw/host/signals.h"
#include "support/fresh_door.h"

namespace {

using testing_support::PtyCaller;

int carrier_calls = 0;
void count_carrier() { ++carrier_calls; }

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::install_signal_handlers();
    ports_on_the_caller();
    carrier_calls = 0;
    hw::comm_set_carrier_handler(count_carrier);
  }
  void TearDown() override {
    testing_support::FreshDoor::let_go_of_test_parts();
    for (int i = 0; i < 4; ++i) hw::comm_set_device(i, "/dev/ttyS" + std::to_string(i));
  }
  // Every COM port's device is the caller's pty.
  void ports_on_the_caller() {
    for (int i = 0; i < 4; ++i) hw::comm_set_device(i, caller.slave_path());
  }
  void open_com1(uint16_t speed = 2400) {
    ASSERT_EQ(COMOPEN(0, speed, 0, 0), 0);
    ASSERT_EQ(COMPARAMS(0, 8), 0);
  }
  // True when the call took the lost-carrier exit.
  template <typename F>
  bool ends_as_lost_carrier(F call) {
    int before = carrier_calls;
    try {
      call();
    } catch (ProgramEnd&) {
      return carrier_calls == before + 1;
    }
    return false;
  }
  termios line_modes() {
    termios t{};
    tcgetattr(hw::comm_line()->fd(), &t);
    return t;
  }
  testing_support::FreshDoor fresh;
  PtyCaller caller;
};

struct OpenCase {
  int16_t port;
  uint16_t speed;
  int16_t irq;
  uint16_t base;
  int result;
  unsigned uart_base;
  int vector;
  int mask_bit;
};

TEST_F(CommTest, OpenTakesThePortTableAndChecksItsArguments) {
  const OpenCase cases[] = {
      {0, 2400, 0, 0, 0, 0x3F8, 0x0C, 0x10},
      {1, 2400, 0, 0, 0, 0x2F8, 0x0B, 0x08},
      {2, 9600, 5, 0x2E8, 0, 0x2E8, 0x0D, 0x20},
      {3, 9600, 2, 0x3E8, 0, 0x3E8, 0x0A, 0x04},
      {3, 9600, 7, 0x3E8, 0, 0x3E8, 0x0F, 0x80},
      {2, 9600, 9, 0x3E8, 1, 0, 0, 0},  // IRQ beyond 7
      {2, 9600, 1, 0x3E8, 1, 0, 0, 0},  // IRQ below 2
      {3, 9600, 5, 0, 1, 0, 0, 0},      // no base
      {4, 9600, 5, 0x2E8, 1, 0, 0, 0},
      {-1, 9600, 0, 0, 1, 0, 0, 0},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "port " << c.port << " irq " << c.irq << " base " << c.base);
    hw::CommDriver case_driver;
    ports_on_the_caller();
    EXPECT_EQ(COMOPEN(c.port, c.speed, c.irq, c.base), c.result);
    const hw::CommSettings& s = hw::comm_settings();
    if (c.result == 0) {
      EXPECT_EQ(s.uart_base, c.uart_base);
      EXPECT_EQ(s.vector, c.vector);
      EXPECT_EQ(s.mask_bit, c.mask_bit);
      EXPECT_EQ(s.speed, c.speed);
      EXPECT_EQ(s.open_count, 1);
      EXPECT_TRUE(hw::comm_is_open());
    } else {
      EXPECT_EQ(s.open_count, 0) << "a failed open changes nothing";
      EXPECT_EQ(s.port_index, -1);
      EXPECT_FALSE(hw::comm_is_open());
    }
  }
}

TEST_F(CommTest, ADeviceThatIsNoTerminalIsNoUart) {
  char regular[] = "/tmp/trovell-comm.XXXXXX";
  int fd = mkstemp(regular);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (const std::string& device : {std::string("/nonexistent/ttyS9"), std::string(regular), std::string("/dev/null")}) {
    SCOPED_TRACE(device);
    hw::comm_set_device(0, device);
    EXPECT_EQ(COMOPEN(0, 2400, 0, 0), 1);
    EXPECT_FALSE(hw::comm_is_open());
  }
  std::remove(regular);
}

struct ParamsCase {
  int16_t parity;
  int16_t data_bits;
  int result;
  int line_control;
};

TEST_F(CommTest, ParamsCheckTheirArgumentsAndComputeTheLineControl) {
  const ParamsCase cases[] = {
      {0, 8, 0, 0x03}, {1, 7, 0, 0x1A}, {0, 5, 0, 0x00}, {1, 8, 0, 0x1B},
      {2, 8, 2, -1},   {0, 9, 2, -1},   {0, 4, 2, -1},   {-1, 8, 2, -1},
  };
  ASSERT_EQ(COMOPEN(0, 2400, 0, 0), 0);
  for (const ParamsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "parity " << c.parity << " bits " << c.data_bits);
    int before = hw::comm_settings().line_control;
    EXPECT_EQ(COMPARAMS(c.parity, c.data_bits), c.result);
    EXPECT_EQ(hw::comm_settings().line_control, c.result == 0 ? c.line_control : before);
  }
}

TEST_F(CommTest, ParamsWithoutAnOpenPortOrSpeed) {
  EXPECT_EQ(COMPARAMS(0, 8), 2) << "never opened";
  ASSERT_EQ(COMOPEN(0, 0, 0, 0), 0);
  EXPECT_EQ(COMPARAMS(0, 8), 2) << "speed 0";
  ASSERT_EQ(COMOPEN(1, 2400, 0, 0), 0);
  COMCLOSE();
  EXPECT_EQ(COMPARAMS(0, 8), 1) << "the line is gone: no UART answers";
}

struct SpeedCase {
  uint16_t speed;
  int divisor;
  speed_t line_speed;
};

TEST_F(CommTest, DivisorAndTheLineSpeedNearestToIt) {
  const SpeedCase cases[] = {
      {300, 384, B300},     {2400, 48, B2400},   {9600, 12, B9600},    {19200, 6, B19200},
      {38400, 3, B38400},   {57600, 2, B57600},  {65535, 1, B115200},
      {16457, 7, B19200},  // 115200 / 7 = 16457 lies nearer 19200 than 9600
      {23040, 5, B19200},  // 115200 / 5 = 23040 lies nearer 19200 than 38400
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.speed);
    hw::CommDriver case_driver;
    ports_on_the_caller();
    ASSERT_EQ(COMOPEN(0, c.speed, 0, 0), 0);
    ASSERT_EQ(COMPARAMS(0, 8), 0);
    EXPECT_EQ(hw::comm_settings().divisor, c.divisor);
    termios t = line_modes();
    EXPECT_EQ(cfgetospeed(&t), c.line_speed);
  }
}

TEST_F(CommTest, TheLineIsRawEightBitsAndKeepsTheCallOnClose) {
  open_com1();
  termios t = line_modes();
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & HUPCL) << "closing must not drop DTR";
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));
  EXPECT_FALSE(t.c_oflag & OPOST);

  // A pty has no wire to frame bytes on: asked for seven bits with parity it
  // stays an eight-bit line, and is still there.
  EXPECT_EQ(COMPARAMS(1, 7), 0);
  EXPECT_EQ(hw::comm_settings().line_control, 0x1A);
  t = line_modes();
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

TEST_F(CommTest, TenBytesComeOutInOrderThenTheBufferIsEmpty) {
  open_com1();
  EXPECT_EQ(COMEMPTY(), 1);
  caller.send("0123456789");
  for (int tries = 0; tries < 500 && hw::comm_buffered() < 10; ++tries) {
    hw::comm_fill();
    usleep(2000);
  }
  EXPECT_EQ(COMEMPTY(), 0);
  std::string got;
  for (int i = 0; i < 10; ++i) got += static_cast<char>(COMGET());
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(COMGET(), -1);
  EXPECT_EQ(COMEMPTY(), 1);
}

TEST_F(CommTest, AFullRingLeavesTheRestWithTheSystemAndLosesNothing) {
  open_com1();
  std::string typed;
  for (int i = 0; i < 3000; ++i) typed += static_cast<char>('A' + i % 26);
  caller.send(typed);
  // Until 1199 bytes wait, the ring takes them; then it is full.
  for (int tries = 0; tries < 500 && hw::comm_buffered() < hw::kReceiveBufferSize - 1; ++tries) {
    hw::comm_fill();
    usleep(2000);
  }
  EXPECT_EQ(hw::comm_buffered(), hw::kReceiveBufferSize - 1);
  hw::comm_fill();
  EXPECT_EQ(hw::comm_buffered(), hw::kReceiveBufferSize - 1) << "never beyond its free space";
  std::string got;
  for (int tries = 0; tries < 20000 && got.size() < typed.size(); ++tries) {
    int b = COMGET();
    if (b >= 0)
      got += static_cast<char>(b);
    else
      hw::wait_for_input(0.01);  // as the door waits when the ring is empty
  }
  EXPECT_EQ(got, typed);
}

TEST_F(CommTest, NothingIsSentBeforeTheFirstOpenAndNoCarrierIsTested) {
  caller.hang_up();  // no carrier at all
  EXPECT_FALSE(ends_as_lost_carrier([] { SENDCHAR('x'); }));
  EXPECT_FALSE(ends_as_lost_carrier([] { SENDRAW("hello"); }));
  EXPECT_EQ(COMGET(), -1);
  EXPECT_EQ(carrier_calls, 0);
}

TEST_F(CommTest, SendsGatherAndReachTheCallerInOrderWhenFlushed) {
  open_com1();
  SENDRAW("Hello");
  SENDCHAR(0x107);  // the low eight bits
  SENDRAW("");
  EXPECT_EQ(hw::comm_unsent(), 6u) << "gathered, not written yet";
  hw::comm_flush();
  EXPECT_EQ(hw::comm_unsent(), 0u);
  EXPECT_NE(caller.wait_for("Hello\x07"), std::string::npos);
}

TEST_F(CommTest, PastAFewKilobytesTheGatheredBytesGoOutAtOnce) {
  open_com1();
  std::string line(80, 'x');
  const size_t lines = hw::kGatherBytes / line.size() + 1;
  for (size_t i = 0; i < lines; ++i) SENDRAW(line);
  EXPECT_LT(hw::comm_unsent(), hw::kGatherBytes);
  EXPECT_NE(caller.wait_for(std::string(hw::kGatherBytes, 'x')), std::string::npos);
}

struct CarrierCase {
  const char* name;
  void (*call)();
  bool ends;
};

TEST_F(CommTest, WithTheCarrierGoneSendsAndTakesEndTheProgramButLooksDoNot) {
  const CarrierCase cases[] = {
      {"SENDCHAR", [] { SENDCHAR('a'); }, true},
      {"SENDRAW", [] { SENDRAW("abc"); }, true},
      {"SENDRAW of nothing", [] { SENDRAW(""); }, true},
      {"COMGET", [] { COMGET(); }, true},
      {"COMEMPTY", [] { COMEMPTY(); }, false},
      {"KEYPEEK", [] { KEYPEEK(); }, false},
  };
  for (const CarrierCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyCaller line_caller;
    hw::CommDriver case_driver;
    hw::comm_set_device(0, line_caller.slave_path());
    open_com1();
    line_caller.send("typed before the drop");
    line_caller.hang_up();
    // The driver learns of the drop from the line, at a read (as here), a
    // write or a wait; its carrier test is a look at what it learnt.
    hw::comm_fill();
    EXPECT_TRUE(hw::comm_carrier_lost());
    EXPECT_EQ(ends_as_lost_carrier(c.call), c.ends);
  }
}

TEST_F(CommTest, ADropIsFoundByTheWriteOfWhatGathered) {
  open_com1();
  SENDRAW("before");
  caller.hang_up();
  SENDRAW("after the drop");
  EXPECT_TRUE(ends_as_lost_carrier([] { hw::comm_flush(); }));
}

TEST_F(CommTest, AHangUpSignalIsALostCarrier) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    hw::clear_hangup();
    hw::CommDriver case_driver;
    ports_on_the_caller();
    open_com1();
    SENDRAW("fine");
    ::raise(sig);
    EXPECT_TRUE(hw::hangup_requested());
    EXPECT_TRUE(ends_as_lost_carrier([] { SENDRAW("more"); }));
  }
}

TEST_F(CommTest, CloseLetsTheLineGoAndKeepsTheOpenCount) {
  open_com1();
  SENDRAW("last words");
  COMCLOSE();
  EXPECT_NE(caller.wait_for("last words"), std::string::npos) << "what gathered went out first";
  EXPECT_FALSE(hw::comm_is_open());
  EXPECT_EQ(hw::comm_settings().open_count, 1);
  EXPECT_FALSE(ends_as_lost_carrier([] { SENDRAW("after close"); }));
  EXPECT_EQ(COMGET(), -1);
  COMCLOSE();  // twice is harmless
  EXPECT_EQ(caller.received().find("after close"), std::string::npos);
}

TEST_F(CommTest, OpeningTheOpenPortAgainKeepsTheLineAndTheTypeAhead) {
  open_com1();
  hw::Line* line = hw::comm_line();
  caller.send("AB");
  for (int tries = 0; tries < 500 && hw::comm_buffered() < 2; ++tries) {
    hw::comm_fill();
    usleep(2000);
  }
  ASSERT_EQ(hw::comm_buffered(), 2);
  EXPECT_EQ(COMOPEN(0, 2400, 0, 0), 0);
  EXPECT_EQ(COMPARAMS(0, 8), 0);
  EXPECT_EQ(hw::comm_line(), line);
  EXPECT_EQ(hw::comm_settings().open_count, 1);
  EXPECT_EQ(COMGET(), 'A');
  EXPECT_EQ(COMGET(), 'B');
}

TEST_F(CommTest, PeekShowsALocalKeyFirstThenTheNextByteWithoutTakingIt) {
  testing_support::FakeClock clock;
  testing_support::ScriptedKeyboard keys{clock};
  hw::console().use_keyboard(&keys);
  EXPECT_EQ(KEYPEEK(), 0);
  open_com1();
  caller.send("Z");
  for (int tries = 0; tries < 500 && hw::comm_buffered() < 1; ++tries) {
    hw::comm_fill();
    usleep(2000);
  }
  keys.type_ahead(0x13B);  // F1: 256 + scan code 59
  EXPECT_EQ(KEYPEEK(), 0x13B);
  keys.take();
  EXPECT_EQ(KEYPEEK(), 'Z');
  EXPECT_EQ(KEYPEEK(), 'Z');
  EXPECT_EQ(COMGET(), 'Z');
  EXPECT_EQ(KEYPEEK(), 0);
}

TEST_F(CommTest, ACallerThatStopsReadingIsALostCarrierAfterAMinute) {
  testing_support::FakeClock clock;
  open_com1();
  caller.stop_reading();
  std::string screenful(4096, 'x');
  double start = clock.monotonic_seconds();
  EXPECT_TRUE(ends_as_lost_carrier([&] {
    for (int i = 0; i < 10000; ++i) SENDRAW(screenful);
  }));
  // The pty may take a few more bytes after the caller stops reading (the
  // kernel moves them between its two ends in its own time), and each byte
  // taken starts the minute afresh; the test's clock runs far ahead of that.
  EXPECT_GE(clock.monotonic_seconds() - start, hw::kSendStallSeconds);
  EXPECT_LT(clock.monotonic_seconds() - start, 2 * hw::kSendStallSeconds);
}

// A caller who stops reading: the sends go on without waiting for the line,
// what the pty cannot hold stays with the driver, and once the caller reads
// again every byte arrives, in order.
TEST_F(CommTest, SendsToACallerWhoStoppedReadingReturnAndKeepTheRestInOrder) {
  testing_support::FakeClock clock;
  open_com1();
  caller.stop_reading();
  std::string text;
  for (int i = 0; text.size() < hw::kMostGathered - 2 * hw::kGatherBytes; ++i) text += std::to_string(i) + ' ';
  for (size_t at = 0; at < text.size(); at += 1000) SENDRAW(std::string_view(text).substr(at, 1000));
  EXPECT_EQ(clock.waits(), 0) << "no send waited for the line";
  EXPECT_GT(hw::comm_backlog(), hw::kGatherBytes) << "the pty holds far less than was sent";

  std::string got;
  char buf[4096];
  for (int tries = 0; tries < 5000 && got.size() < text.size(); ++tries) {
    hw::comm_send_some();
    pollfd p{caller.master_fd(), POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    ssize_t n = ::read(caller.master_fd(), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, text);
  EXPECT_EQ(hw::comm_backlog(), 0u);
}

// A line of unknown speed whose descriptor is a pipe the test keeps full or
// empties: its writes are counted, and one made while the pipe is full is
// kept (unsent) until the pipe has room again, as a caller who reads slowly
// leaves the door's bytes with the line.
class PipeLine : public hw::Line {
 public:
  explicit PipeLine(int write_end, int& sends) : fd_(write_end), sends_(sends) {}
  int fd() const override { return fd_; }
  bool send(std::string_view bytes) override {
    ++sends_;
    if (!has_room()) unsent_ = bytes.size();
    return true;
  }
  size_t unsent() const override { return unsent_; }
  bool send_more() override {
    if (has_room()) unsent_ = 0;
    return true;
  }
  long receive(uint8_t*, size_t) override { return 0; }
  bool carrier() override { return true; }
  void release() override {}

 private:
  bool has_room() const {
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  int fd_;
  int& sends_;
  size_t unsent_ = 0;
};

TEST_F(CommTest, ALineOfUnknownSpeedIsLookedAtBeforeAPieceOnlyOnceItMadeTheDoorWait) {
  testing_support::FakeClock clock;
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC), 0);
  std::string block(65536, 'x');
  while (::write(pipe_ends[1], block.data(), block.size()) > 0) {
  }
  int sends = 0;
  hw::comm_attach(std::make_unique<PipeLine>(pipe_ends[1], sends));
  const std::string piece(hw::kGatherBytes, 'y');

  hw::comm_send_latest(piece);
  hw::comm_push();
  EXPECT_EQ(sends, 1) << "a line that never made the door wait is written at once, full or not";
  hw::comm_send_latest(piece);
  hw::comm_push();
  EXPECT_EQ(sends, 1) << "the last piece waited: the full line is looked at and the piece kept";
  EXPECT_EQ(hw::comm_unsent(), piece.size());
  EXPECT_FALSE(hw::comm_caught_up());

  char sink[65536];
  while (::read(pipe_ends[0], sink, sizeof sink) > 0) {
  }
  hw::comm_push();
  EXPECT_EQ(sends, 2) << "the look finds room: the piece goes";
  EXPECT_EQ(hw::comm_unsent(), 0u);
  COMCLOSE();
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
