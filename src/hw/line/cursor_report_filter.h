// The caller's terminal's answer to a cursor position request (ESC [ 6 n),
// taken out of what the line brings: ESC [ row ; column R. The door asks once,
// at the start, to learn which character set the terminal shows (CHARSET=AUTO),
// and the answer must never reach the door as keys: not in pieces, not mixed
// with keys typed around it, and not when it comes after the door stopped
// waiting for it. Sits in front of the transport (and its telnet framing), so
// it serves every kind of line alike.
#pragma once

#include <memory>
#include <string>

#include "hw/host/escape_sequence.h"
#include "hw/line/line.h"

namespace hw {

class CursorReportFilter : public LineFilter {
 public:
  explicit CursorReportFilter(std::unique_ptr<Line> inner);

  long receive(uint8_t* buf, size_t max) override;

  // One answer is taken out; after it, or once the filter has been in place
  // for kLateAnswerSeconds, bytes pass untouched.
  bool answered() const { return column_ > 0; }
  int column() const { return column_; }

  // How long an answer may still come after it was asked for.
  static constexpr double kLateAnswerSeconds = 10.0;
  // How long bytes that may begin an answer are held back for the rest.
  static constexpr double kHoldSeconds = 0.5;

 private:
  // The answer is a plain control sequence: no key's SS3 or Linux forms.
  using Sequence = EscapeSequence<EscapeGrammar{}>;

  bool armed() const;
  void take(uint8_t byte);
  bool may_become_answer(EscapeStep step) const;
  bool is_answer(EscapeStep step) const;
  void release_held();

  double armed_until_;
  std::string held_;    // may be the start of the answer
  Sequence sequence_;   // what held_ is, read so far
  double held_since_ = 0;
  std::string keys_;    // for the door, not taken yet
  int column_ = 0;
};

std::unique_ptr<Line> cursor_report_filter(std::unique_ptr<Line> inner);

}  // namespace hw
