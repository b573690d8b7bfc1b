#include "hw/console/ansi_parser.h"

namespace hw {
namespace {

bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
bool is_private_marker(uint8_t b) { return b >= 0x3c && b <= 0x3f; }
bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2f; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7e; }

}  // namespace

AnsiAction AnsiParser::after_escape(uint8_t byte) {
  state_ = State::Ground;
  if (byte != '[') return ground(byte);
  state_ = State::Csi;
  params_.clear();
  private_marker_ = false;
  return AnsiAction::None;
}

AnsiAction AnsiParser::in_sequence(uint8_t byte) {
  if (is_digit(byte)) {
    params_.add_digit(byte - '0');
    return AnsiAction::None;
  }
  if (byte == ';') {
    params_.next();
    return AnsiAction::None;
  }
  if (is_private_marker(byte)) {
    private_marker_ = true;
    return AnsiAction::None;
  }
  if (is_intermediate(byte)) return AnsiAction::None;
  state_ = State::Ground;
  if (is_final(byte)) return private_marker_ ? AnsiAction::None : AnsiAction::Csi;
  if (byte == kEsc) state_ = State::Escape;
  return AnsiAction::None;
}

}  // namespace hw
