#include "hw/line/cursor_report_filter.h"

#include <algorithm>

#include "hw/host/clock.h"

namespace hw {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxDigits = 4;  // rows and columns beyond 9999 are no answer

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of the number that ends text: those after its last '[' or ';'.
size_t digits_at_end(const std::string& text) { return text.size() - 1 - text.find_last_of("[;"); }

}  // namespace

// The answer is ESC [ digits ; digits R, one to four digits each. Held bytes
// may still become it while every number read is of such digits and the
// one ';' follows a digit; the recogniser has read the bytes, and this is
// the door's own word on which sequence it waits for.
bool CursorReportFilter::may_become_answer(EscapeStep step) const {
  if (step != EscapeStep::Inside) return false;
  if (held_.size() == 2) return true;  // ESC [
  if (!sequence_.numbers_only() || sequence_.params().count() > 2) return false;
  if (held_.back() == ';') return is_digit(held_[held_.size() - 2]);
  return digits_at_end(held_) <= kMaxDigits;
}

bool CursorReportFilter::is_answer(EscapeStep step) const {
  return step == EscapeStep::Complete && sequence_.final_byte() == 'R' && sequence_.numbers_only() &&
         sequence_.params().count() == 2 && is_digit(held_[held_.size() - 2]);
}

CursorReportFilter::CursorReportFilter(std::unique_ptr<Line> inner)
    : LineFilter(std::move(inner)), armed_until_(clock().monotonic_seconds() + kLateAnswerSeconds) {}

bool CursorReportFilter::armed() const { return !answered() && clock().monotonic_seconds() < armed_until_; }

void CursorReportFilter::release_held() {
  keys_ += held_;
  held_.clear();
  sequence_.abandon();
}

void CursorReportFilter::take(uint8_t byte) {
  if (held_.empty()) {
    if (byte == kEsc && armed()) {
      held_.push_back(static_cast<char>(byte));
      sequence_.feed(byte);
      held_since_ = clock().monotonic_seconds();
    } else {
      keys_.push_back(static_cast<char>(byte));
    }
    return;
  }
  held_.push_back(static_cast<char>(byte));
  EscapeStep step = sequence_.feed(byte);
  if (is_answer(step)) {
    column_ = std::max(1, sequence_.params().get(1, 0, 0));
    held_.clear();
  } else if (!may_become_answer(step)) {
    // Not the answer after all (an arrow key, say): what was held goes to
    // the door as it came, and this byte may begin the answer itself.
    held_.pop_back();
    release_held();
    take(byte);
  }
}

long CursorReportFilter::receive(uint8_t* buf, size_t max) {
  if (max == 0) return 0;
  for (;;) {
    if (!keys_.empty()) return hand_out(keys_, buf, max);
    uint8_t raw[512];
    long n = inner_->receive(raw, std::min(max, sizeof raw));
    if (n > 0) {
      for (long i = 0; i < n; ++i) take(raw[i]);
      continue;
    }
    // A lone Escape the caller pressed is held no longer than a terminal's
    // own escape delay would hold it.
    if (!held_.empty() && clock().monotonic_seconds() - held_since_ >= kHoldSeconds) {
      release_held();
      continue;
    }
    return n;
  }
}

std::unique_ptr<Line> cursor_report_filter(std::unique_ptr<Line> inner) {
  return std::make_unique<CursorReportFilter>(std::move(inner));
}

}  // namespace hw
