// Where a report for the sysop goes when the door's own log cannot take it:
// the door's standard error, which boards keep in their logs, and the
// system log. Neither ever reaches the caller.
#pragma once

#include <string>
#include <string_view>

namespace hw {

// Writes text to standard error, unless standard error is the caller's own
// terminal (a board that runs the door on standard I/O often gives it the
// same pseudo-terminal): the caller must not get the sysop's report. False
// when nothing was written.
bool write_standard_error(std::string_view text, bool caller_on_standard_io);

// One entry in the system log (syslog, facility user, priority error), under
// the program's name; line ends become blanks, so it stays one entry.
void write_system_log(std::string_view text);

// The name of the user the program runs as ("bbs"), or its number when the
// system has no name for it.
std::string user_name_of_process();

}  // namespace hw
