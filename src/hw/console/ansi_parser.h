// The local screen's byte interpreter: what each byte written to the screen
// means, as a PC console with the ANSI driver would take it. It only says so
// (one action a byte) and keeps the state of a sequence in progress; the
// screen (screen.h) makes the edits.
//
// Inside ESC [ ... the digits, ';', the private markers < = > ? and the
// intermediates 0x20-0x2F build the sequence, and a final byte 0x40-0x7E ends
// it (the recogniser all readers share, hw/host/escape_sequence.h, without
// the ':' the PC's driver does not know). Any other byte there ends the
// sequence unperformed and is itself dropped (a CR that breaks a sequence
// does not move the cursor; the bytes after it count as usual), except an
// ESC, which begins a new sequence. A byte after a lone ESC other than '['
// is taken as if the ESC had not been there.
//
// Where this departs from the PC's ANSI driver, on purpose: sequences with a
// private marker (the driver's ESC [ = 7 h and ESC [ = 7 l wrap modes, the
// screen modes, ESC [ ? 25 l) are swallowed, so the screen always wraps;
// the device status report (ESC [ 6 n) gets no answer, as nothing is read
// back from the screen; the driver's key reassignment (ESC [ ... p) is
// swallowed, so a caller's bytes can never remap the sysop's keys. Bytes
// 0x80-0xFF are always characters of the code page, never 8-bit controls.
#pragma once

#include <cstdint>

#include "hw/host/escape_sequence.h"

namespace hw {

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

// The screen's sequences: ESC [ ... alone, any length, no ':'.
inline constexpr EscapeGrammar kScreenGrammar{.colon_is_parameter = false};
using ScreenSequence = EscapeSequence<kScreenGrammar>;

class AnsiParser {
 public:
  // Called for every byte the door shows, so it stays in the header.
  AnsiAction feed(uint8_t byte) {
    if (sequence_.outside()) return ground(byte);
    return in_sequence(byte);
  }
  // The numbers of the sequence the last Csi action ended.
  const CsiParams& params() const { return sequence_.params(); }

  // Outside a sequence, where most bytes are, a byte's meaning depends on
  // the byte alone: the screen takes runs of glyphs there without feeding
  // them one by one. An ESC (None here) begins a sequence.
  bool in_ground() const { return sequence_.outside(); }
  static constexpr uint8_t kEsc = ScreenSequence::kEsc;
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
  static constexpr uint8_t kBel = 7;

  AnsiAction ground(uint8_t byte) {
    if (byte == kEsc) sequence_.feed(byte);
    return ground_action(byte);
  }
  AnsiAction in_sequence(uint8_t byte);

  ScreenSequence sequence_;
};

}  // namespace hw
