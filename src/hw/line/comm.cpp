#include "hw/line/comm.h"

#include <algorithm>
#include <array>

#include "hw/host/call_end.h"
#include "hw/host/errors.h"
#include "hw/line/serial.h"
#include "hw/host/signals.h"

namespace hw {
namespace {

constexpr int kPortCount = 4;
constexpr unsigned kDivisorClock = 115200;

// Where the PC would find each port. Ports 3 and 4 take the configured
// address and interrupt line.
struct PortAddress {
  unsigned uart_base;
  int irq;
};
constexpr PortAddress kStandardPorts[2] = {{0x3F8, 4}, {0x2F8, 3}};

}  // namespace

struct CommDriver::State {
  CommSettings settings;
  std::unique_ptr<Line> line;
  std::array<uint8_t, kReceiveBufferSize> ring{};
  int read_pos = 0;
  int write_pos = 0;
  // What waits, reads and writes have learnt of the line: the far end is
  // gone; the caller may have sent more than the ring holds.
  bool lost = false;
  bool may_have_input = true;
  // What the door sent and the line has not taken yet, in order.
  std::string out;
  // What a flush is writing; its storage is kept for the next one, as a
  // long listing flushes over and over.
  std::string sending;
  bool flushing = false;
  // The last write left bytes the line did not take: the next piece for a
  // line of unknown speed is written only once a look says it can take more.
  bool pushed_back = false;
  // The line's pace: the bytes a second it carries (0: unknown) and the
  // moment it will have carried everything written so far.
  double bytes_per_second = 0;
  double busy_until = 0;
  int calls_since_line_look = 0;
  uint64_t sent_total = 0;  // every byte gathered, written or not
  // Seconds spent waiting for the line since it last took a byte.
  double stalled_seconds = 0;
  std::string devices[kPortCount] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
};

namespace {

using Driver = CommDriver::State;

Driver& driver() { return CommDriver::in_force().state(); }

int used() {
  Driver& d = driver();
  int n = d.write_pos - d.read_pos;
  return n >= 0 ? n : n + kReceiveBufferSize;
}

// At most 1199 bytes wait, so a full ring never looks empty; what does not
// fit stays with the operating system until there is room.
int free_space() { return kReceiveBufferSize - 1 - used(); }

bool port_arguments_valid(int port_index, int irq, unsigned base) {
  if (port_index < 0 || port_index >= kPortCount) return false;
  if (port_index >= 2 && (irq < 2 || irq > 7 || base == 0)) return false;
  return true;
}

void record_port(CommSettings& s, int port_index, unsigned speed, int irq, unsigned base) {
  s.port_index = port_index;
  s.speed = speed;
  s.irq = irq;
  s.base = base;
  PortAddress at = port_index < 2 ? kStandardPorts[port_index] : PortAddress{base, irq};
  s.uart_base = at.uart_base;
  s.vector = at.irq + 8;
  s.mask_bit = 1 << at.irq;
}

// Sends before the first opening, and after the line was given up, go nowhere.
bool can_send() {
  Driver& d = driver();
  return d.settings.open_count > 0 && d.line != nullptr;
}

// Before every send and take: a look at what is already known, no system
// call. Waits, reads and writes keep it current.
void carrier_test() {
  if (driver().lost || hangup_requested()) comm_lost_carrier();
}

// A new line, or the same line after a restart of the ring.
void start_line(Driver& d) {
  d.read_pos = d.write_pos = 0;
  d.lost = false;
  d.may_have_input = true;
  d.out.clear();
  d.busy_until = 0;
  d.pushed_back = false;
  d.stalled_seconds = 0;
}

// The caller's bytes come in blocks: the ring is refilled only once it is
// empty, and only when a wait or the last read left some to take.
void refill_if_empty() {
  Driver& d = driver();
  if (used() != 0 || !d.line) return;
  // A line without a descriptor cannot be waited on: it is always read.
  if (d.may_have_input || d.line->fd() < 0) comm_fill();
}

// The line carries what was written at its speed, from the moment it was
// written or from when it carried what came before, whichever is later.
void account_written(size_t bytes) {
  Driver& d = driver();
  if (d.bytes_per_second <= 0) return;
  double now = clock().monotonic_seconds();
  d.busy_until = std::max(d.busy_until, now) + static_cast<double>(bytes) / d.bytes_per_second;
}

// Hands what has gathered to the line once the line has written what it
// was given before, and writes what it takes now, without waiting. True when
// everything is written. Every byte the line takes starts the stall afresh.
bool write_some() {
  Driver& d = driver();
  if (!d.line) return true;
  size_t before = d.line->unsent();
  bool sent = before == 0 || d.line->send_more();
  size_t left = sent ? d.line->unsent() : 0;
  bool took = left < before;
  if (sent && left == 0 && !d.out.empty()) {
    d.sending.swap(d.out);
    sent = d.line->send(d.sending);
    account_written(d.sending.size());
    left = sent ? d.line->unsent() : 0;
    took = took || left < d.sending.size();
    d.sending.clear();
  }
  if (!sent) {
    d.lost = true;
    comm_lost_carrier();
  }
  if (took) d.stalled_seconds = 0;
  d.pushed_back = left > 0;
  return left == 0 && d.out.empty();
}

// What the door sent and the line has not written: gathered, and kept by
// the line itself.
size_t backlog() {
  Driver& d = driver();
  return d.out.size() + (d.line ? d.line->unsent() : 0);
}

// A caller that stops reading must not hold the node for ever: a minute of
// waiting for the line without a byte taken ends the call.
void count_send_wait(double seconds) {
  Driver& d = driver();
  if (backlog() == 0) return;
  d.stalled_seconds += seconds;
  if (d.stalled_seconds >= kSendStallSeconds) {
    d.lost = true;
    comm_lost_carrier();
  }
}

// The line's own wait for a send nobody above waits for: at most a second,
// for the line to take more or a signal.
void wait_for_line() {
  Driver& d = driver();
  Watch watches[2] = {{d.line->output_fd(), false, true}, {signal_wake_fd(), true}};
  double before = clock().monotonic_seconds();
  clock().wait(watches, 1.0);
  comm_waited_to_send(clock().monotonic_seconds() - before, watches[0]);
}

// While a send waits for the line, whoever waits sends; what the door sends
// meanwhile gathers behind it.
struct Flushing {
  bool was = driver().flushing;
  Flushing() { driver().flushing = true; }
  ~Flushing() { driver().flushing = was; }
};

// Sends what has gathered, waiting for the line as long as it takes (up to
// the stall limit).
void flush_out() {
  Driver& d = driver();
  if (d.flushing || !d.line) return;
  Flushing flushing;
  while (!write_some() && d.line) wait_for_line();
}

bool line_writable() {
  Driver& d = driver();
  if (!d.line) return false;
  int fd = d.line->fd();
  if (fd < 0) return true;
  Watch w[1] = {{fd, false, true}};
  return look_at(w, 0) > 0 && (w[0].writable || w[0].hung_up);
}

// Past the mark a piece goes out, as much of it as the line takes now; the
// door's loop for a caller who stopped reading (which serves the sysop's
// keys) waits for the rest. Where nobody waits, a send past kMostGathered
// waits here for the line.
void gather(std::string_view bytes) {
  Driver& d = driver();
  d.out.append(bytes);
  d.sent_total += bytes.size();
  if (d.out.size() < kGatherBytes || d.flushing) return;
  // A line still holding part of the last piece took no more a moment ago:
  // trying it again at every text would only be refused; the wait that
  // follows finds when it takes more.
  if (!d.line || d.line->unsent() == 0) write_some();
  if (backlog() < kMostGathered) return;
  Flushing flushing;
  while (backlog() >= kMostGathered && d.line) wait_for_line();
}

}  // namespace

void comm_lost_carrier() { lost_carrier(); }

void comm_set_device(int port_index, const std::string& path) {
  if (port_index >= 0 && port_index < kPortCount) driver().devices[port_index] = path;
}

std::string comm_device(int port_index) {
  if (port_index < 0 || port_index >= kPortCount) return {};
  return driver().devices[port_index];
}

void comm_attach(std::unique_ptr<Line> line) {
  Driver& d = driver();
  if (d.line) d.line->release();
  d.line = std::move(line);
  start_line(d);
  d.bytes_per_second = 0;  // a transport of its own: its pace is what it takes
  d.settings.open_count++;
}

void comm_wrap(std::unique_ptr<Line> (*filter)(std::unique_ptr<Line> inner)) {
  Driver& d = driver();
  if (d.line) d.line = filter(std::move(d.line));
}

bool comm_is_open() { return driver().line != nullptr; }
Line* comm_line() { return driver().line.get(); }
int comm_buffered() { return used(); }
const CommSettings& comm_settings() { return driver().settings; }
void comm_set_carrier_handler(void (*handler)()) { set_lost_carrier_exit(handler); }

void comm_fill() {
  Driver& d = driver();
  if (!d.line) return;
  while (free_space() > 0) {
    // Up to the end of the ring in one read, the rest in the next.
    int room = std::min(free_space(), kReceiveBufferSize - d.write_pos);
    long n = d.line->receive(d.ring.data() + d.write_pos, static_cast<size_t>(room));
    if (n < 0) d.lost = true;  // the next carrier test ends the call
    // A short read took all there was: the next look waits for a wait to
    // say that more has come.
    d.may_have_input = n == room;
    if (n <= 0) return;
    d.write_pos = (d.write_pos + static_cast<int>(n)) % kReceiveBufferSize;
  }
}

void comm_saw(const Watch& line) {
  Driver& d = driver();
  if (!d.line) return;
  if (line.readable || line.hung_up || line.fd < 0) d.may_have_input = true;
  if (!d.line->carrier_after_wait(line.hung_up)) d.lost = true;
}

bool comm_carrier_lost() { return driver().line != nullptr && driver().lost; }
void comm_flush() { flush_out(); }
bool comm_flushing() { return driver().flushing; }
size_t comm_unsent() { return driver().out.size(); }
size_t comm_backlog() { return backlog(); }
bool comm_send_some() { return !driver().line || write_some(); }

void comm_waited_to_send(double seconds, const Watch& line) {
  Driver& d = driver();
  if (!d.line) return;
  if (line.hung_up || hangup_requested()) {
    comm_saw(line);
    d.lost = true;
    comm_lost_carrier();
  }
  if (!write_some()) count_send_wait(seconds);
}

CommSendWait::CommSendWait() : was_(driver().flushing) { driver().flushing = true; }
CommSendWait::~CommSendWait() { driver().flushing = was_; }

// A line of known speed (a serial port, which clocks its bits out at the
// speed it was programmed for) has caught up once it has had the time to
// carry what was written. One of unknown speed (a socket, standard I/O)
// shows only what it takes: output gathers into pieces, and the line is
// behind while a whole piece waits that it cannot take.
bool comm_caught_up() {
  Driver& d = driver();
  if (d.flushing) return false;
  if (d.bytes_per_second <= 0) return d.out.size() < kGatherBytes;
  return d.out.empty() && clock().monotonic_seconds() >= d.busy_until;
}

void comm_send_latest(std::string_view bytes) {
  if (!can_send()) return;
  carrier_test();
  driver().out.append(bytes);
  driver().sent_total += bytes.size();
}

void comm_push() {
  Driver& d = driver();
  if (d.out.empty() || d.flushing) return;
  if (d.bytes_per_second <= 0 && d.out.size() < kGatherBytes) return;  // the piece is not full yet
  if (d.bytes_per_second > 0 && clock().monotonic_seconds() < d.busy_until) return;  // still carrying
  // A line of unknown speed that took the last piece without a wait is
  // written straight away: on a pty the look costs as much as the write,
  // and waits for the pty's own work on the line. One that made the door
  // wait is looked at first, so that the search goes on while it is full.
  // A hang-up shows as writable: the send then learns it.
  if ((d.bytes_per_second <= 0 && !d.pushed_back) || line_writable()) write_some();
}

void comm_set_speed(long bits_per_second) {
  // Ten bits a byte on the wire: eight data bits, a start and a stop bit.
  driver().bytes_per_second = bits_per_second > 0 ? static_cast<double>(bits_per_second) / 10.0 : 0;
}

uint64_t comm_sent_total() { return driver().sent_total; }

void comm_drop_unsent(uint64_t since) {
  Driver& d = driver();
  if (d.flushing || since >= d.sent_total) return;
  uint64_t unsent_from = d.sent_total - d.out.size();
  d.out.resize(since > unsent_from ? static_cast<size_t>(since - unsent_from) : 0);
  d.sent_total = std::max(since, unsent_from);
}

// A read every so many calls: often enough that a key is seen within a few
// records, rarely enough that a search costs no more than its own work.
constexpr int kCallsBetweenLineLooks = 256;

void comm_look_for_input() {
  Driver& d = driver();
  if (!d.line) return;
  if (d.calls_since_line_look-- <= 0) {
    d.calls_since_line_look = kCallsBetweenLineLooks - 1;
    if (used() == 0) d.may_have_input = true;
    refill_if_empty();
  }
  carrier_test();
}

int comm_peek(int index) {
  if (index < 0 || index >= used()) return -1;
  return driver().ring[(driver().read_pos + index) % kReceiveBufferSize];
}

std::string_view comm_waiting_run() {
  Driver& d = driver();
  int n = d.write_pos >= d.read_pos ? d.write_pos - d.read_pos : kReceiveBufferSize - d.read_pos;
  return {reinterpret_cast<const char*>(d.ring.data() + d.read_pos), static_cast<size_t>(n)};
}

void comm_skip(int count) {
  Driver& d = driver();
  count = std::clamp(count, 0, used());
  d.read_pos = (d.read_pos + count) % kReceiveBufferSize;
}

CommDriver::CommDriver() : state_(std::make_unique<State>()) {}

CommDriver::~CommDriver() {
  if (state_->line) state_->line->release();
}

}  // namespace hw

using hw::driver;

int16_t COMOPEN(int16_t port_index, uint16_t speed, int16_t irq, uint16_t base) {
  auto& d = driver();
  if (!hw::port_arguments_valid(port_index, irq, base)) return 1;
  // The restart after the editor opens the port again while it is open: the
  // line, and what the caller typed ahead, stay as they are.
  if (d.line && d.settings.port_index == port_index) {
    hw::record_port(d.settings, port_index, speed, irq, base);
    return 0;
  }
  auto line = hw::open_serial_device(d.devices[port_index]);
  if (!line) return 1;
  if (d.line) d.line->release();
  d.line = std::move(line);
  hw::record_port(d.settings, port_index, speed, irq, base);
  hw::start_line(d);
  hw::comm_set_speed(speed);
  d.settings.open_count++;
  return 0;
}

int16_t COMPARAMS(int16_t parity, int16_t data_bits) {
  auto& d = driver();
  if (d.settings.port_index < 0 || d.settings.port_index > 4 || (parity != 0 && parity != 1) ||
      data_bits < 5 || data_bits > 8 || d.settings.speed == 0)
    return 2;
  if (!d.line) return 1;
  d.settings.line_control = (parity == 1 ? 0x18 : 0) + (data_bits - 5);
  d.settings.divisor = static_cast<uint16_t>(hw::kDivisorClock / d.settings.speed);
  return hw::serial_program(*d.line, data_bits, parity == 1, d.settings.divisor) ? 0 : 1;
}

// The line is let go without a hang-up, so the modem keeps the call for the
// BBS. What the door sent last goes out first, unless the line is gone or
// the close comes while a send is still waiting for it (the sysop's F8 while
// the caller reads nothing). The open count stays: the driver still counts
// as opened.
void COMCLOSE() {
  auto& d = driver();
  if (!d.line) return;
  if (!d.lost && !hw::hangup_requested()) hw::flush_out();
  if (!d.line) return;  // the flush found the line gone: the lost-carrier exit let it go
  d.line->release();
  d.line.reset();
  d.out.clear();
}

void SENDCHAR(int16_t byte) {
  if (!hw::can_send()) return;
  hw::carrier_test();
  char c = static_cast<char>(byte & 0xff);
  hw::gather(std::string_view(&c, 1));
}

// The carrier is tested once, before the first byte, an empty text included.
void SENDRAW(std::string_view text) {
  if (!hw::can_send()) return;
  hw::carrier_test();
  hw::gather(text);
}

int16_t COMEMPTY() {
  hw::refill_if_empty();
  return hw::used() == 0 ? 1 : 0;
}

// A take learns what the read that refilled the ring learnt: a line that
// ended is a lost carrier here, before the next send.
int16_t COMGET() {
  auto& d = driver();
  if (!d.line) return -1;
  hw::refill_if_empty();
  hw::carrier_test();
  if (hw::used() == 0) return -1;
  uint8_t b = d.ring[d.read_pos];
  if (++d.read_pos == hw::kReceiveBufferSize) d.read_pos = 0;
  return b;
}

int16_t hw::comm_peek_next() {
  refill_if_empty();
  if (used() == 0) return 0;
  return driver().ring[driver().read_pos];
}
