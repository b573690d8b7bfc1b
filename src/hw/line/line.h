// The caller's line as a transport: a serial device, a pseudo-terminal, and
// later a socket or standard I/O, each behind the same few verbs. The comm
// driver (comm.h) owns one and keeps the receive ring in front of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace hw {

class Line {
 public:
  virtual ~Line() = default;
  // A descriptor that becomes readable when bytes or a hang-up arrive.
  virtual int fd() const = 0;
  // The descriptor that becomes writable when the line takes more bytes
  // again; the same as fd() but for a line that sends on another one.
  virtual int output_fd() const { return fd(); }
  // Takes every byte and writes what the line takes now, without waiting;
  // the rest is kept, in order, for send_more. False when the far end is
  // gone (a lost carrier).
  virtual bool send(std::string_view bytes) = 0;
  // What send was given and the line has not written yet.
  virtual size_t unsent() const { return 0; }
  // Writes more of what is kept, as much as the line takes now; false when
  // the far end is gone.
  virtual bool send_more() { return true; }
  // Takes up to max bytes without blocking: the count, 0 when nothing is
  // there now, -1 when the far end has hung up.
  virtual long receive(uint8_t* buf, size_t max) = 0;
  // Carrier detect, as far as the transport can tell, asking the device.
  virtual bool carrier() = 0;
  // The carrier after a wait that looked at fd(): hung_up is what the wait
  // found there. Asks the device only for what no wait can tell (a modem's
  // DCD); false once the far end is gone.
  virtual bool carrier_after_wait(bool hung_up) { return !hung_up && carrier(); }
  // Lets go of the line without hanging up, so the BBS keeps the call.
  virtual void release() = 0;
};

// A filter that stands in front of another line: everything goes on to the
// line behind it except what the filter itself changes (what it receives, at
// the least), so a filter in front of a serial line still lets that line
// answer for its own carrier and its own unsent bytes.
class LineFilter : public Line {
 public:
  explicit LineFilter(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}

  int fd() const override { return inner_->fd(); }
  int output_fd() const override { return inner_->output_fd(); }
  bool send(std::string_view bytes) override { return inner_->send(bytes); }
  size_t unsent() const override { return inner_->unsent(); }
  bool send_more() override { return inner_->send_more(); }
  bool carrier() override { return inner_->carrier(); }
  bool carrier_after_wait(bool hung_up) override { return inner_->carrier_after_wait(hung_up); }
  void release() override { inner_->release(); }

 protected:
  std::unique_ptr<Line> inner_;
};

// For the filters that stand in front of a line: the bytes they have made
// for the door and it has not taken yet, handed out in order, at most max at
// a time. The count handed out.
inline long hand_out(std::string& keys, uint8_t* buf, size_t max) {
  size_t n = std::min(max, keys.size());
  std::memcpy(buf, keys.data(), n);
  keys.erase(0, n);
  return static_cast<long>(n);
}

}  // namespace hw
