// The local screen's byte interpreter: what each byte written to the screen
// means, as a PC console with the ANSI driver would take it. It only says so
// (one action a byte) and keeps the state of a sequence in progress; the
// screen (screen.h) makes the edits.
//
// Inside ESC [ ... the digits, ';', the private markers < = > ? and the
// intermediates 0x20-0x2F build the sequence, and a final byte 0x40-0x7E ends
// it. Any other byte there ends the sequence unperformed and is itself
// dropped (a CR that breaks a sequence does not move the cursor; the bytes
// after it count as usual), except an ESC, which begins a new sequence. A
// byte after a lone ESC other than '[' is taken as if the ESC had not been
// there.
//
// Where this departs from the PC's ANSI driver, on purpose: sequences with a
// private marker (the driver's ESC [ = 7 h and ESC [ = 7 l wrap modes, the
// screen modes, ESC [ ? 25 l) are swallowed, so the screen always wraps;
// the device status report (ESC [ 6 n) gets no answer, as nothing is read
// back from the screen; the driver's key reassignment (ESC [ ... p) is
// swallowed, so a caller's bytes can never remap the sysop's keys. Bytes
// 0x80-0xFF are always characters of the code page, never 8-bit controls.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace hw {

// The numbers of one ESC [ sequence, read through get. An empty number
// (ESC [ ; 5 H) is 0; numbers stop growing at kValueCap, and those after the
// first kMaxParams are dropped unread.
class CsiParams {
 public:
  static constexpr int kMaxParams = 16;
  static constexpr int kValueCap = 9999;

  // Number index (from 0): fallback when the sequence has no such number,
  // minimum when it is smaller than that.
  int get(int index, int minimum, int fallback) const {
    if (index < 0 || index >= count_ || index >= kMaxParams) return fallback;
    return std::max(values_[static_cast<size_t>(index)], minimum);
  }
  int count() const { return count_; }

  // Here in the header, as they are called for every byte of a sequence.
  void clear() {
    values_.fill(0);
    count_ = 0;
  }
  void add_digit(int digit) {
    if (count_ == 0) count_ = 1;
    if (count_ > kMaxParams) return;
    int& value = values_[static_cast<size_t>(count_ - 1)];
    value = std::min(value * 10 + digit, kValueCap);
  }
  // A ';'. The count goes one past the kept numbers at most: enough to know
  // that numbers were dropped, and a flood of ';' cannot make it overflow.
  void next() {
    if (count_ == 0) count_ = 1;
    if (count_ <= kMaxParams) ++count_;
  }

 private:
  std::array<int, kMaxParams> values_{};
  int count_ = 0;
};

// What a byte does; the byte itself is the glyph to show, or the final byte
// of the sequence it ends.
enum class AnsiAction : uint8_t {
  None,            // the byte belongs to a sequence, or is dropped
  Glyph,           // show the byte at the cursor
  CarriageReturn,  // CR
  LineFeed,        // LF
  Backspace,       // BS
  Bell,            // BEL
  Tab,             // HT
  Csi,             // ESC [ ... byte: the numbers are the parser's params()
};

class AnsiParser {
 public:
  // Called for every byte the door shows, so it stays in the header.
  AnsiAction feed(uint8_t byte) {
    switch (state_) {
      case State::Escape: return after_escape(byte);
      case State::Csi: return in_sequence(byte);
      case State::Ground: break;
    }
    return ground(byte);
  }
  // The numbers of the sequence the last Csi action ended.
  const CsiParams& params() const { return params_; }

  // Outside a sequence, where most bytes are, a byte's meaning depends on
  // the byte alone: the screen takes runs of glyphs there without feeding
  // them one by one. An ESC (None here) begins a sequence.
  bool in_ground() const { return state_ == State::Ground; }
  static constexpr uint8_t kEsc = 27;
  static constexpr AnsiAction ground_action(uint8_t byte) {
    switch (byte) {
      case kEsc: return AnsiAction::None;
      case '\r': return AnsiAction::CarriageReturn;
      case '\n': return AnsiAction::LineFeed;
      case '\b': return AnsiAction::Backspace;
      case kBel: return AnsiAction::Bell;
      case '\t': return AnsiAction::Tab;
      default: return AnsiAction::Glyph;
    }
  }

 private:
  enum class State { Ground, Escape, Csi };
  static constexpr uint8_t kBel = 7;

  AnsiAction ground(uint8_t byte) {
    if (byte == kEsc) state_ = State::Escape;
    return ground_action(byte);
  }
  AnsiAction after_escape(uint8_t byte);
  AnsiAction in_sequence(uint8_t byte);

  State state_ = State::Ground;
  CsiParams params_;
  bool private_marker_ = false;
};

}  // namespace hw
