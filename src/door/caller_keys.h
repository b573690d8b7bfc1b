// The caller's bytes as key presses. A terminal sends a cursor, editing or
// function key as an escape sequence of several bytes, and every wait of the
// door (a field, the continue prompt, the chat) must see it as the one key it
// is, however its bytes are split over the line's reads:
//   CSI  ESC [ parameters (0x30-0x3F), intermediates (0x20-0x2F), one final
//        byte (0x40-0x7E): ESC [ A, ESC [ 3 ~, ESC [ 1 ; 5 D
//   SS3  ESC O, optional parameters, one final byte: ESC O P, ESC O 2 Q
//   the Linux console's function keys: ESC [ [ and one letter, ESC [ [ A
//   rxvt's shifted keys: ESC [ digits $, ESC [ 3 $ (a dollar sign is an
//        intermediate byte by the standard, but after digits alone no other
//        sequence a terminal sends unasked has one)
// An ESC with nothing after it for kPauseSeconds is the Escape key; an ESC
// followed by any other byte is the Escape key too, and that byte a key of
// its own, so no letter typed after an Escape is ever lost.
//
// The grammar is the recogniser every reader of escape sequences shares
// (hw/host/escape_sequence.h), with the SS3, Linux console and rxvt forms
// and a cap on the length; what a sequence means to the door lives here.
// The unit holds no clock and reads no line.
// Whoever feeds it says when the pause has passed (give_up), so that bytes
// already received are always taken before a begun sequence is given up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "hw/console/keys.h"
#include "hw/host/escape_sequence.h"

class CallerKeys {
 public:
  // A begun sequence waits this long for its next byte: well above the gaps
  // of a slow line or a terminal behind telnet, well under what a person
  // notices after pressing Escape.
  static constexpr double kPauseSeconds = 0.5;
  // What a whole sequence is handed out as: one key press that types nothing.
  static constexpr int16_t kSequence = -3;
  static constexpr int16_t kEscape = hw::key::kEscape;

  // One byte from the caller. A NUL is no key (line padding, a telnet CR NUL).
  // The keys it completes are to be taken (next) before the next byte.
  void take(uint8_t byte);
  // The next key press the bytes taken so far make: a character, Escape, or
  // kSequence; nothing while no key is complete.
  std::optional<int16_t> next();
  // Bytes are held that begin a sequence and wait for more.
  bool holding() const { return !sequence_.outside(); }
  // Nothing held and no key waiting to be taken: a plain byte now is the
  // key it is.
  bool idle() const { return sequence_.outside() && ready_count_ == 0; }
  // Nothing more came in time: what is held becomes its key press (a lone
  // ESC the Escape key, a begun sequence, as the Alt-O of xterm, one key).
  void give_up();
  void reset();
  // The byte after an ESC begins a key's sequence (ESC [, ESC O), for a
  // reader that looks ahead in the caller's bytes instead of taking them.
  static bool begins_sequence(int after_escape) {
    return after_escape >= 0 && after_escape <= 0xFF && Sequence::introduces(static_cast<uint8_t>(after_escape));
  }

 private:
  // A sequence this long is no key of any terminal: it is given up there,
  // so a flood of parameters cannot swallow what follows.
  static constexpr int kLongest = 32;
  static constexpr hw::EscapeGrammar kGrammar{
      .ss3 = true, .linux_function_keys = true, .dollar_after_digits = true, .longest = kLongest};

  void hand_out(int16_t key);

  using Sequence = hw::EscapeSequence<kGrammar>;
  Sequence sequence_;
  // At most two keys come of one byte (an Escape and the byte after it).
  std::array<int16_t, 4> ready_{};
  int ready_start_ = 0;
  int ready_count_ = 0;
};
