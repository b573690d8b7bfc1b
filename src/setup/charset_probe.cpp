#include "setup/charset_probe.h"

#include <algorithm>
#include <string_view>

#include "hw/host/clock.h"
#include "hw/io/wait.h"
#include "hw/line/comm.h"
#include "hw/line/cursor_report_filter.h"

namespace {

// U+00E9 (e acute) in UTF-8, after a carriage return so the answer's column
// says how far it went from column 1; then the cursor position request.
constexpr std::string_view kQuestion = "\r\xc3\xa9\x1b[6n";
constexpr int kUtf8Column = 2;
constexpr double kAnswerSeconds = 1.0;
// A terminal that does not answer may show the request itself as well as
// the two characters: blanks over all of it, and back to column 1.
constexpr std::string_view kCleanUp = "\r        \r";

hw::CursorReportFilter* report_filter() {
  hw::comm_wrap(hw::cursor_report_filter);
  return dynamic_cast<hw::CursorReportFilter*>(hw::comm_line());
}

double now() { return hw::clock().monotonic_seconds(); }

// The door's own wait, which also watches the carrier. It returns at once
// while a key (the sysop's, or the caller's typed ahead) waits untaken, so
// the time then passes in a short sleep instead of a spin.
void wait_for_answer(const hw::CursorReportFilter& filter) {
  double until = now() + kAnswerSeconds;
  for (double left = kAnswerSeconds; !filter.answered() && left > 0; left = until - now()) {
    double before = now();
    hw::wait_for_input(left);
    COMEMPTY();  // brings in what came, and so the answer
    if (!filter.answered() && now() - before < 0.01) hw::clock().sleep_seconds(std::min(left, 0.05));
  }
}

}  // namespace

bool caller_reads_utf8() {
  hw::CursorReportFilter* filter = report_filter();
  if (filter == nullptr) return false;
  SENDRAW(kQuestion);
  wait_for_answer(*filter);
  SENDRAW(kCleanUp);
  return filter->column() == kUtf8Column;
}
