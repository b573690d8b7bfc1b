#include "hw/line/stdio_keys_filter.h"

#include <algorithm>

#include "hw/host/clock.h"

namespace hw {
namespace {

constexpr uint8_t kNul = 0x00, kLf = 0x0A, kCr = 0x0D;
constexpr uint8_t kSe = 0xF0, kSb = 0xFA;  // telnet's subnegotiation end and begin

}  // namespace

// True when the byte belongs to a leftover and is dropped. A leftover ends
// at its SE, once it has run for its time, or at its length: then the bytes
// are the caller's again. What came in the same read came with it; a byte
// of a later read is judged by the clock after that read, so a key that
// came kLeftoverSeconds after the leftover is the caller's, however late
// the door looked.
bool StdioKeysFilter::drop_leftover(uint8_t byte, double after) {
  if (leftover_ == Leftover::None) return false;
  bool past_its_time = !leftover_this_read_ && after - leftover_since_ >= kLeftoverSeconds;
  if (past_its_time || leftover_bytes_ >= kLeftoverBytes) {
    leftover_ = Leftover::None;
    return false;
  }
  ++leftover_bytes_;
  if (leftover_ == Leftover::UntilSe && byte == kSe) leftover_ = Leftover::None;
  return true;
}

void StdioKeysFilter::take_line_end_or_key(uint8_t byte) {
  // The second half of CR LF or CR NUL: the CR was the Enter.
  if (after_cr_ && (byte == kLf || byte == kNul)) {
    after_cr_ = false;
    return;
  }
  after_cr_ = byte == kCr;
  keys_.push_back(static_cast<char>(byte == kLf ? kCr : byte));
}

void StdioKeysFilter::take(uint8_t byte, double before, double after) {
  if (drop_leftover(byte, after)) return;
  bool lone_nul = byte == kNul && !after_cr_;
  if (lone_nul || byte == kSb) {
    leftover_ = lone_nul ? Leftover::ForItsTime : Leftover::UntilSe;
    leftover_since_ = before;
    leftover_this_read_ = true;
    leftover_bytes_ = 1;
    after_cr_ = false;
    return;
  }
  take_line_end_or_key(byte);
}

// Reads no more than max raw bytes at a time: filtering only ever shrinks
// them, so what is made always fits the room offered.
long StdioKeysFilter::receive(uint8_t* buf, size_t max) {
  if (max == 0) return 0;
  if (!keys_.empty()) return hand_out(keys_, buf, max);
  uint8_t raw[512];
  for (;;) {
    double before = clock().monotonic_seconds();
    long n = inner_->receive(raw, std::min(max, sizeof raw));
    if (n <= 0) return n;
    double after = clock().monotonic_seconds();
    leftover_this_read_ = false;
    for (long i = 0; i < n; ++i) take(raw[i], before, after);
    // Only a leftover or a line end's second half came: the caller may
    // have typed behind it.
    if (!keys_.empty()) return hand_out(keys_, buf, max);
  }
}

std::unique_ptr<Line> stdio_keys_filter(std::unique_ptr<Line> inner) {
  return std::make_unique<StdioKeysFilter>(std::move(inner));
}

}  // namespace hw
