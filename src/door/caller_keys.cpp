#include "door/caller_keys.h"

// A control character (or a byte above 0x7E) inside a sequence is no part of
// it, and no key's sequence runs to kLongest bytes: line noise cut the key
// short, or it was never one. What was begun is dropped, typing nothing, and
// the byte counts as typed, so an Enter or a backspace is never lost inside
// a broken sequence; an ESC begins the next one.
void CallerKeys::take(uint8_t byte) {
  switch (sequence_.feed(byte)) {
    case hw::EscapeStep::Outside:
      if (byte != 0) hand_out(byte);
      return;
    case hw::EscapeStep::Inside: return;
    case hw::EscapeStep::Complete: return hand_out(kSequence);
    // Escape pressed, then another key before the pause was over.
    case hw::EscapeStep::Lone:
      hand_out(kEscape);
      return take(byte);
    case hw::EscapeStep::Broken: return take(byte);
  }
}

std::optional<int16_t> CallerKeys::next() {
  if (ready_count_ == 0) return std::nullopt;
  int16_t k = ready_[static_cast<size_t>(ready_start_)];
  ready_start_ = (ready_start_ + 1) % static_cast<int>(ready_.size());
  --ready_count_;
  return k;
}

void CallerKeys::give_up() {
  if (sequence_.outside()) return;
  hand_out(sequence_.introduced() ? kSequence : kEscape);
  sequence_.abandon();
}

void CallerKeys::reset() { *this = CallerKeys{}; }

void CallerKeys::hand_out(int16_t key) {
  // Never more than two wait (an Escape and the byte after it), as every
  // feeder takes the keys before the next byte.
  if (ready_count_ == static_cast<int>(ready_.size())) return;
  ready_[static_cast<size_t>((ready_start_ + ready_count_) % static_cast<int>(ready_.size()))] = key;
  ++ready_count_;
}
