#include "door/caller_keys.h"

namespace {

constexpr uint8_t kEsc = hw::key::kEscape;

bool parameter(uint8_t b) { return b >= 0x30 && b <= 0x3F; }     // digits ; : < = > ?
bool intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }  // blank ! " # ... /
bool final_byte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

void CallerKeys::take(uint8_t byte) {
  switch (state_) {
    case State::Ground: return ground(byte);
    case State::Escape: return after_escape(byte);
    case State::Csi: return in_csi(byte);
    case State::LinuxFunction: return in_linux_function(byte);
    case State::Ss3: return in_ss3(byte);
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
  if (state_ == State::Ground) return;
  hand_out(state_ == State::Escape ? kEscape : kSequence);
  state_ = State::Ground;
}

void CallerKeys::reset() { *this = CallerKeys{}; }

void CallerKeys::ground(uint8_t byte) {
  if (byte == kEsc)
    begin(State::Escape);
  else if (byte != 0)
    hand_out(byte);
}

void CallerKeys::after_escape(uint8_t byte) {
  if (byte == '[') return begin(State::Csi);
  if (byte == 'O') return begin(State::Ss3);
  // Escape pressed, then another key before the pause was over.
  hand_out(kEscape);
  state_ = State::Ground;
  ground(byte);
}

void CallerKeys::in_csi(uint8_t byte) {
  if (byte == '[' && length_ == 0) return begin(State::LinuxFunction);
  if (final_byte(byte)) return finish();
  if (byte == '$' && length_ > 0 && digits_only_) return finish();
  if ((parameter(byte) || intermediate(byte)) && ++length_ < kLongest) {
    digits_only_ = digits_only_ && byte >= '0' && byte <= '9';
    return;
  }
  broken(byte);
}

void CallerKeys::in_linux_function(uint8_t byte) {
  if (final_byte(byte)) return finish();
  broken(byte);
}

void CallerKeys::in_ss3(uint8_t byte) {
  if (final_byte(byte)) return finish();
  if (parameter(byte) && ++length_ < kLongest) return;
  broken(byte);
}

void CallerKeys::begin(State s) {
  state_ = s;
  length_ = 0;
  digits_only_ = true;
}

void CallerKeys::finish() {
  hand_out(kSequence);
  state_ = State::Ground;
}

// A control character (or a byte above 0x7E) inside a sequence is no part of
// it, and no key's sequence runs to kLongest bytes: line noise cut the key
// short, or it was never one. What was begun is dropped, typing
// nothing, and the byte counts as typed, so an Enter or a backspace is never
// lost inside a broken sequence; an ESC begins the next one.
void CallerKeys::broken(uint8_t byte) {
  state_ = State::Ground;
  ground(byte);
}

void CallerKeys::hand_out(int16_t key) {
  // Never more than two wait (an Escape and the byte after it), as every
  // feeder takes the keys before the next byte.
  if (ready_count_ == static_cast<int>(ready_.size())) return;
  ready_[static_cast<size_t>((ready_start_ + ready_count_) % static_cast<int>(ready_.size()))] = key;
  ++ready_count_;
}
