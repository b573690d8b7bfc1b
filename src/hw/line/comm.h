// The serial port driver: one caller's line behind the classic verbs, with
// the 1200-byte receive ring the door takes its caller's bytes from. Every
// send and take tests the carrier and, when it is gone, hands over to the
// lost-carrier handler, which does not return. Opened by initialize, read by
// the input routines, closed by the exits and the error handler.
//
// What the door sends is gathered and written in large writes: the bytes and
// their order are those of the classic sends, and they go out before every
// wait or pause (comm_flush), past a few KiB, and when the line is closed.
// The carrier test before a send or take is a look at what the line's waits,
// reads and writes have learnt (a hang-up, an end of input, a failed write, a
// hang-up signal), not a system call of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hw/host/clock.h"
#include "hw/line/line.h"

namespace hw {

constexpr int kReceiveBufferSize = 1200;

}  // namespace hw

int16_t COMOPEN(int16_t port_index, uint16_t speed, int16_t irq, uint16_t base);
int16_t COMPARAMS(int16_t parity, int16_t data_bits);
void COMCLOSE();
void SENDCHAR(int16_t byte);
void SENDRAW(std::string_view text);
int16_t COMEMPTY();
int16_t COMGET();
int16_t KEYPEEK();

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
// the stall limit). Inside a send that waits already, it leaves the bytes to
// that send.
void comm_flush();
bool comm_flushing();
size_t comm_unsent();
// Sending gathers; past this many bytes they go out at once. A pty or a
// socket costs the kernel about the same for a write of a few bytes as for
// one of many KiB: a long listing goes out in few. The door's key checks
// come at its prompts, where all that gathered goes out first.
constexpr size_t kGatherBytes = 16384;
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
// Forgets the line entirely (tests, and the very end of the program).
void comm_reset();

}  // namespace hw
