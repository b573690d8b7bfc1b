// Notes for the sysop about something the door left alone on purpose (a
// FIFO or a link where it writes its screen, a watch socket it did not make).
// They go to ERROR.LOG in the door directory when that can be written, and to
// standard error otherwise; the call goes on, or ends, as it would have.
#pragma once

#include <string>

void note_for_sysop(const std::string& text);
