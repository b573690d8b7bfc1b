#include "hw/console/ansi_parser.h"

namespace hw {

AnsiAction AnsiParser::in_sequence(uint8_t byte) {
  switch (sequence_.feed(byte)) {
    case EscapeStep::Inside: return AnsiAction::None;
    // A private sequence is swallowed: the screen has none of those modes.
    case EscapeStep::Complete: return sequence_.private_marker() ? AnsiAction::None : AnsiAction::Csi;
    // An ESC that began nothing is dropped, the byte after it taken as usual.
    case EscapeStep::Lone: return ground(byte);
    // The byte that broke a sequence is dropped too, unless it begins the next.
    case EscapeStep::Broken: return byte == kEsc ? ground(byte) : AnsiAction::None;
    case EscapeStep::Outside: break;
  }
  return ground(byte);
}

}  // namespace hw
