// The serial port driver: one caller's line behind the classic verbs, with
// the 1200-byte receive ring the door takes its caller's bytes from. Every
// send and take tests the carrier and, when it is gone, hands over to the
// lost-carrier handler, which does not return. Opened by initialize, read by
// the input routines, closed by the exits and the error handler.
//
// What the door sends is gathered and written in large writes: the bytes and
// their order are those of the classic sends, and they go out before every
// wait or pause (comm_flush), past a few KiB, and when the line is closed.
// Past a few KiB nothing waits here: what the line does not take at once
// stays with it, and the loop above that waits for the line (the door's,
// which serves the sysop's keys meanwhile) sends it on.
// The carrier test before a send or take is a look at what the line's waits,
// reads and writes have learnt (a hang-up, an end of input, a failed write, a
// hang-up signal), not a system call of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hw/host/clock.h"
#include "hw/host/in_force.h"
#include "hw/line/line.h"

namespace hw {

constexpr int kReceiveBufferSize = 1200;

// The driver's state for a run: the line, the receive ring, what has gathered
// to send, the port's settings and the COM devices. Whoever starts the run
// makes it (the door's entry, dalvset, a test); made, it is the driver the
// verbs below reach until it goes, and then the one made before it is back
// (drivers are made and go in nested scopes). Going, it lets go of its line
// without hanging up, so the board keeps the call.
class CommDriver : public InForce<CommDriver> {
 public:
  CommDriver();
  ~CommDriver();

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace hw

int16_t COMOPEN(int16_t port_index, uint16_t speed, int16_t irq, uint16_t base);
int16_t COMPARAMS(int16_t parity, int16_t data_bits);
void COMCLOSE();
void SENDCHAR(int16_t byte);
void SENDRAW(std::string_view text);
int16_t COMEMPTY();
int16_t COMGET();

namespace hw {

// Host side of the driver.
void comm_set_device(int port_index, const std::string& path);  // COM n+1's device
std::string comm_device(int port_index);
// Puts an already open transport behind the verbs (a socket, standard I/O).
void comm_attach(std::unique_ptr<Line> line);
// Puts a filter in front of the open line (UTF-8 for the caller's terminal),
// keeping the port's settings and whatever the ring holds.
void comm_wrap(std::unique_ptr<Line> (*filter)(std::unique_ptr<Line> inner));
bool comm_is_open();
Line* comm_line();
// Moves what the transport holds into the ring, never beyond its free space.
void comm_fill();
int comm_buffered();
// What a wait found on the line's descriptor: more input, or a hang-up. The
// line adds what only its device can tell (DCD).
void comm_saw(const Watch& line);
// The line is open and what it learnt says the far end is gone.
bool comm_carrier_lost();
// Sends what has gathered, waiting for the line as long as it takes (within
// the stall limit). While a send waits already (CommSendWait), it leaves the
// bytes to that send.
void comm_flush();
bool comm_flushing();
// What has gathered and is not yet handed to the line.
size_t comm_unsent();
// What the door sent and the line has not written yet: gathered, and what
// the line was handed and could not write at once (a caller who stopped
// reading).
size_t comm_backlog();
// Writes what the line takes now, handing it what has gathered once it has
// written what it held, without waiting. True when nothing is left unwritten.
bool comm_send_some();
// A loop above the line waits for it while a send cannot go on (the door's,
// which serves the sysop's keys meanwhile): for the loop's lifetime, what is
// sent only gathers, and a flush or a close leaves the bytes to the loop.
class CommSendWait {
 public:
  CommSendWait();
  ~CommSendWait();
  CommSendWait(const CommSendWait&) = delete;
  CommSendWait& operator=(const CommSendWait&) = delete;

 private:
  bool was_;
};
// One wait of such a loop has ended (line is what it found on the line's
// descriptor, watched for output): writes what the line takes now. A
// hang-up, or kSendStallSeconds of these waits without a byte taken, is a
// lost carrier.
void comm_waited_to_send(double seconds, const Watch& line);
// Sending gathers; past this many bytes they go out at once. A pty holds
// only about 12 KiB in flight (its flip buffer and the line discipline's),
// so a larger piece lets it run dry while the next one is built; pieces of
// this size keep it fed, and a socket takes them as cheaply.
// The mark stands a little short of 4 KiB, so that a piece with the small
// text that took it past the mark (the search's counter and its backspaces)
// still goes through a pty's 2 KiB writes as two of them, not three: each
// of those wakes the kernel's work that carries it to the other end.
constexpr size_t kGatherBytes = 4096 - 64;
// A send that finds this much not yet written waits for the line itself:
// a loop above that waits for it (and serves the sysop's keys) comes long
// before this in the door, so only what sends without one waits here.
constexpr size_t kMostGathered = 64 * 1024;

// Output that stands only for the latest state (the search's running
// counter) goes at the line's pace rather than as fast as the door makes it.
// Caught up: for a line of known speed (a serial port, at the speed it was
// opened at), nothing waits in the gather and the line has had the time to
// carry what was written; for one of unknown speed (a socket, standard I/O,
// or any line before comm_set_speed), the gather's piece is not full, or
// the line took the last one.
bool comm_caught_up();
// Sends as SENDRAW does, but never waits for the line: the bytes gather, and
// a full piece goes out only through comm_push.
void comm_send_latest(std::string_view bytes);
// Writes what has gathered (for a line of unknown speed, a whole piece) now
// when the line has carried what came before and can take more; otherwise
// keeps it, and the door goes on without waiting.
void comm_push();
void comm_set_speed(long bits_per_second);
// Every byte the door has sent so far, written or not: a mark for
// comm_drop_unsent.
uint64_t comm_sent_total();
// Throws away what was sent after the mark and has not been written yet
// (the rest of a listing the caller stopped). Only whole texts gather, so
// nothing is cut in the middle of a colour sequence.
void comm_drop_unsent(uint64_t since);
// For long work that waits for nothing (a search): takes what the caller
// has typed into the ring, looking at the line only every so many calls,
// and ends the call through the lost-carrier exit when the line is gone.
void comm_look_for_input();
// The next byte in the ring, refilled when empty, without taking it or
// testing the carrier; 0 when none (KEYPEEK's line half).
int16_t comm_peek_next();
// The byte index places into the ring (0 the next to be taken), or -1.
int comm_peek(int index);
// The bytes waiting in the ring that lie one after another from the next to
// be taken (up to where the ring wraps), for taking a block at a time.
std::string_view comm_waiting_run();
// Takes count bytes from the ring, unseen.
void comm_skip(int count);
// What COMOPEN and COMPARAMS worked out, for the report and tests. The UART
// address, vector and mask bit are those of the PC port table; on the host
// they only document which port the device stands for.
struct CommSettings {
  int port_index = -1;
  unsigned speed = 0;
  int irq = 0;
  unsigned base = 0;
  unsigned uart_base = 0;
  int vector = 0;
  int mask_bit = 0;
  int line_control = 0;
  int divisor = 0;
  int open_count = 0;
};
const CommSettings& comm_settings();
// The door's lost-carrier exit; called from inside a send or a take.
void comm_set_carrier_handler(void (*handler)());
// Ends the program as a lost carrier does (a hang-up seen while waiting, a
// signal), through the handler above.
[[noreturn]] void comm_lost_carrier();

}  // namespace hw
