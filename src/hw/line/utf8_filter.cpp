#include "hw/line/utf8_filter.h"

#include <algorithm>

#include "hw/host/cp437.h"

namespace hw {
namespace {

// The bytes the door sends as controls rather than glyphs: those the PC
// console acts on (bell, backspace, tab, line feed, carriage return, escape),
// the form feed the door clears a plain-text caller's screen with, and NUL,
// which shows nothing. Every other byte below 20h, and 7Fh, is a glyph on the
// PC (the pointers 10h and 11h, the arrows 18h to 1Ah, the house), and the
// local screen shows it as one.
constexpr bool is_control(uint8_t b) {
  return b == 0x00 || b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x1B;
}

}  // namespace

std::string cp437_to_utf8_line(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char utf8[4];
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (is_control(b) || (b >= 0x20 && b < 0x7F)) {
      out.push_back(c);
    } else {
      out.append(utf8, static_cast<size_t>(encode_utf8(kCp437ToUnicode[b], utf8)));
    }
  }
  return out;
}

bool Utf8Filter::send(std::string_view bytes) { return inner_->send(cp437_to_utf8_line(bytes)); }

// Reads no more than max raw bytes at a time: decoding only shrinks them.
long Utf8Filter::receive(uint8_t* buf, size_t max) {
  if (max == 0) return 0;
  for (;;) {
    if (!keys_.empty()) return hand_out(keys_, buf, max);
    uint8_t raw[512];
    long n = inner_->receive(raw, std::min(max, sizeof raw));
    if (n <= 0) return n;
    for (long i = 0; i < n; ++i) decode(raw[i]);
    // Only the start of a character came, or only characters the PC lacks:
    // look again for what the caller typed after them.
  }
}

void Utf8Filter::decode(uint8_t b) {
  if (missing_ > 0) {
    if ((b & 0xC0) == 0x80) {
      partial_ = (partial_ << 6) | (b & 0x3F);
      if (--missing_ == 0) finish(partial_);
      return;
    }
    missing_ = 0;  // a character cut short is dropped; this byte starts anew
  }
  if (b < 0x80) {
    least_ = 0;
    finish(b);
  } else if ((b & 0xE0) == 0xC0) {
    partial_ = b & 0x1F, missing_ = 1, least_ = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    partial_ = b & 0x0F, missing_ = 2, least_ = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    partial_ = b & 0x07, missing_ = 3, least_ = 0x10000;
  }
  // Anything else (a stray continuation byte, FEh, FFh, a PC byte from a
  // terminal that is not UTF-8 after all) is no character.
}

void Utf8Filter::finish(char32_t ch) {
  // Over-long forms, surrogates and values beyond Unicode are no characters.
  if (ch < least_ || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return;
  int pc = unicode_to_cp437(ch);
  if (pc < 0) return;
  // The PC shows its control codes as pictures (a note, a bullet, arrows),
  // and a caller can type those pictures; taken back as the codes they would
  // end the line, ring the bell or start an escape. Only ASCII itself gives
  // a control.
  if (ch >= 0x80 && (pc < 0x20 || pc == 0x7F)) return;
  keys_.push_back(static_cast<char>(pc));
}

std::unique_ptr<Line> utf8_filter(std::unique_ptr<Line> inner) {
  return std::make_unique<Utf8Filter>(std::move(inner));
}

}  // namespace hw
