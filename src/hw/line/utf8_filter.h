// UTF-8 in front of another line, for callers whose terminal speaks UTF-8
// rather than the PC character set: the door's code page 437 output (frames,
// blocks, arrows, accented letters) goes out as its Unicode forms, and what
// the caller types in UTF-8 comes in as code page 437, a character with no PC
// form being dropped. The local screen never sees any of this.
#pragma once

#include <memory>
#include <string>

#include "hw/line/line.h"

namespace hw {

class Utf8Filter : public LineFilter {
 public:
  explicit Utf8Filter(std::unique_ptr<Line> inner) : LineFilter(std::move(inner)) {}

  bool send(std::string_view bytes) override;
  long receive(uint8_t* buf, size_t max) override;

 private:
  void decode(uint8_t byte);
  void finish(char32_t ch);

  std::string keys_;   // decoded, not taken yet
  char32_t partial_ = 0;  // a character whose bytes are still coming
  int missing_ = 0;       // continuation bytes it still needs
  char32_t least_ = 0;    // the smallest value its length may encode
};

std::unique_ptr<Line> utf8_filter(std::unique_ptr<Line> inner);

// The door's bytes as a UTF-8 terminal must get them: control bytes the PC
// console obeys stay controls, every other byte becomes its glyph.
std::string cp437_to_utf8_line(std::string_view bytes);

}  // namespace hw
