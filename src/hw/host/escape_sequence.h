// One recogniser of escape sequences for every reader of them: the local
// screen's interpreter and its colour short way (hw/console), the caller's
// keys (door/caller_keys.h) and the cursor report filter (hw/line). Fed a
// byte at a time, it says where the byte stands: outside any sequence, inside
// one, the final byte of one, or not part of the one begun. What a finished
// sequence means, how long a begun one may wait, and what becomes of a byte
// that is no part of it stay with the reader. Pure code, no state but its
// own: it sits at the bottom of hw so that every reader may include it.
//
// The grammar is ECMA-48's control sequence:
//   CSI  ESC [, parameter bytes 0x30-0x3F (digits, ';', ':', the private
//        markers < = > ?), intermediate bytes 0x20-0x2F, one final byte
//        0x40-0x7E; the bytes in between may come in any order, as the PC's
//        ANSI driver takes them.
// and what a reader's EscapeGrammar adds to it or takes from it:
//   SS3  ESC O, parameter bytes only, one final byte (a terminal's keys)
//   the Linux console's function keys: ESC [ [ and one final byte
//   rxvt's shifted keys: ESC [ digits $, the '$' ending it
//   a cap on a sequence's length, and ':' left out of the parameter bytes
// A control byte, an ESC or a byte above 0x7E inside a sequence breaks it.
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

// What one reader's sequences are, beyond the plain CSI. A reader names its
// grammar once, as a constant, and the recogniser is built for it.
struct EscapeGrammar {
  bool ss3 = false;                  // ESC O ... final
  bool linux_function_keys = false;  // ESC [ [ and one final byte
  // ESC [ digits $: a dollar sign is an intermediate byte by the standard,
  // but after digits alone no sequence a terminal sends unasked has one.
  bool dollar_after_digits = false;
  // The standard's sub-parameter separator; the PC's ANSI driver knows none,
  // and a ':' breaks its sequences.
  bool colon_is_parameter = true;
  // A sequence whose parameter and intermediate bytes reach this many is
  // broken at the last of them; 0 for no cap.
  int longest = 0;
};

// Where a byte fed stands.
enum class EscapeStep : uint8_t {
  Outside,   // no sequence is begun: the byte is the reader's own
  Inside,    // taken: an ESC, an introducer, a parameter or intermediate byte
  Complete,  // taken: the sequence's final byte (final_byte, params)
  Lone,      // not taken: the ESC before it introduced no sequence
  Broken,    // not taken: it is no part of the sequence begun, which is dropped
};
// After Complete, Lone and Broken the recogniser is outside again. A byte
// not taken is the reader's: fed once more, it is read from outside (an ESC
// then begins the next sequence).

// Which kind of sequence the byte after the ESC began.
enum class EscapeKind : uint8_t { Csi, Ss3, LinuxFunction };

template <EscapeGrammar G>
class EscapeSequence {
 public:
  static constexpr uint8_t kEsc = 0x1B;

  // Called for every byte a reader takes, so it stays in the header.
  EscapeStep feed(uint8_t byte) {
    switch (state_) {
      case State::Outside: return outside(byte);
      case State::Escape: return introduce(byte);
      case State::Body: return in_body(byte);
      case State::LinuxFunction: return is_final(byte) ? complete(byte) : broken();
    }
    return broken();
  }

  // The byte after an ESC that makes it a sequence's beginning, not a lone
  // ESC: for a reader that looks ahead rather than feeding.
  static constexpr bool introduces(uint8_t byte) { return byte == '[' || (G.ss3 && byte == 'O'); }

  bool outside() const { return state_ == State::Outside; }
  // Past the ESC: a sequence was introduced (ESC [ or ESC O), not a lone ESC.
  bool introduced() const { return state_ != State::Outside && state_ != State::Escape; }
  // Drops what was begun, as a reader does whose sequence waited too long.
  void abandon() { state_ = State::Outside; }

  // The sequence begun or the last one completed.
  EscapeKind kind() const { return kind_; }
  uint8_t final_byte() const { return final_; }
  const CsiParams& params() const { return params_; }
  // The parameters are digits and ';' alone: no private marker, no ':' and
  // no intermediate byte.
  bool numbers_only() const { return numbers_only_; }
  // A private marker (< = > ?) was among the parameters.
  bool private_marker() const { return private_marker_; }

 private:
  enum class State : uint8_t { Outside, Escape, Body, LinuxFunction };

  static constexpr bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
  static constexpr bool is_parameter(uint8_t b) {
    return b >= 0x30 && b <= 0x3F && (G.colon_is_parameter || b != ':');
  }
  static constexpr bool is_private_marker(uint8_t b) { return b >= 0x3C && b <= 0x3F; }
  static constexpr bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
  static constexpr bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

  EscapeStep outside(uint8_t byte) {
    if (byte != kEsc) return EscapeStep::Outside;
    state_ = State::Escape;
    return EscapeStep::Inside;
  }

  EscapeStep introduce(uint8_t byte) {
    if (introduces(byte)) return begin(byte == '[' ? EscapeKind::Csi : EscapeKind::Ss3);
    state_ = State::Outside;
    return EscapeStep::Lone;
  }

  EscapeStep begin(EscapeKind kind) {
    state_ = State::Body;
    kind_ = kind;
    params_.clear();
    numbers_only_ = true;
    private_marker_ = false;
    length_ = 0;
    return EscapeStep::Inside;
  }

  EscapeStep in_body(uint8_t byte) {
    if (G.linux_function_keys && kind_ == EscapeKind::Csi && byte == '[' && nothing_yet()) {
      state_ = State::LinuxFunction;
      kind_ = EscapeKind::LinuxFunction;
      return EscapeStep::Inside;
    }
    if (is_final(byte)) return complete(byte);
    if (G.dollar_after_digits && kind_ == EscapeKind::Csi && byte == '$' && digits_alone()) return complete(byte);
    if (is_parameter(byte)) return parameter(byte);
    if (is_intermediate(byte) && kind_ == EscapeKind::Csi) return intermediate();
    return broken();
  }

  // No parameter or intermediate byte yet: ESC [ alone.
  bool nothing_yet() const { return numbers_only_ && params_.count() == 0; }
  // One number and nothing else: ESC [ 2 3.
  bool digits_alone() const { return numbers_only_ && params_.count() == 1; }

  EscapeStep parameter(uint8_t byte) {
    if (!within_cap()) return broken();
    if (is_digit(byte)) {
      params_.add_digit(byte - '0');
    } else if (byte == ';') {
      params_.next();
    } else {
      numbers_only_ = false;
      private_marker_ = private_marker_ || is_private_marker(byte);
    }
    return EscapeStep::Inside;
  }

  EscapeStep intermediate() {
    if (!within_cap()) return broken();
    numbers_only_ = false;
    return EscapeStep::Inside;
  }

  // Counts the byte against the grammar's cap: false when it reaches it.
  bool within_cap() {
    if constexpr (G.longest > 0) return ++length_ < G.longest;
    return true;
  }

  EscapeStep complete(uint8_t byte) {
    state_ = State::Outside;
    final_ = byte;
    return EscapeStep::Complete;
  }

  EscapeStep broken() {
    state_ = State::Outside;
    return EscapeStep::Broken;
  }

  State state_ = State::Outside;
  EscapeKind kind_ = EscapeKind::Csi;
  uint8_t final_ = 0;
  bool numbers_only_ = true;
  bool private_marker_ = false;
  int length_ = 0;
  CsiParams params_;
};

}  // namespace hw
