#include "hw/line/cursor_report_filter.h"

#include <algorithm>
#include <cctype>

#include "hw/host/clock.h"

namespace hw {
namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kMaxDigits = 4;  // rows and columns beyond 9999 are no answer

// How far text matches ESC [ digits ; digits R: -1 not at all, 0 a beginning
// of it, 1 the whole of it.
int match_report(const std::string& text) {
  size_t i = 0;
  auto at_end = [&] { return i == text.size(); };
  if (at_end()) return 0;
  if (text[i++] != kEsc) return -1;
  if (at_end()) return 0;
  if (text[i++] != '[') return -1;
  for (int part = 0; part < 2; ++part) {
    size_t digits = 0;
    while (!at_end() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (digits > kMaxDigits) return -1;
    if (at_end()) return 0;
    if (digits == 0) return -1;
    if (text[i++] != (part == 0 ? ';' : 'R')) return -1;
    if (part == 0 && at_end()) return 0;
  }
  return at_end() ? 1 : -1;
}

int column_of(const std::string& report) {
  size_t semicolon = report.find(';');
  return std::stoi(report.substr(semicolon + 1, report.size() - semicolon - 2));
}

}  // namespace

CursorReportFilter::CursorReportFilter(std::unique_ptr<Line> inner)
    : inner_(std::move(inner)), armed_until_(clock().monotonic_seconds() + kLateAnswerSeconds) {}

bool CursorReportFilter::armed() const { return !answered() && clock().monotonic_seconds() < armed_until_; }

void CursorReportFilter::release_held() {
  keys_ += held_;
  held_.clear();
}

void CursorReportFilter::take(uint8_t byte) {
  if (held_.empty()) {
    if (byte == kEsc && armed()) {
      held_.push_back(static_cast<char>(byte));
      held_since_ = clock().monotonic_seconds();
    } else {
      keys_.push_back(static_cast<char>(byte));
    }
    return;
  }
  held_.push_back(static_cast<char>(byte));
  int match = match_report(held_);
  if (match == 1) {
    column_ = std::max(1, column_of(held_));
    held_.clear();
  } else if (match < 0) {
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
