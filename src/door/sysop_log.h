// Reports for the sysop. They are appended to ERROR.LOG in the door
// directory; when that cannot be written (the door directory is not known
// yet, its user may not write there, the disk is full) they go to standard
// error, which boards keep in their logs, and to the system log, so that a
// door that fails always tells somebody why.
#pragma once

#include <string>

// Appends the report and a line end to ERROR.LOG, or hands it to the other
// two. True when ERROR.LOG took it.
bool log_for_sysop(const std::string& report);

// "01-01-2027 at 18:40:00": the report's date and time of day.
std::string report_time_text();
