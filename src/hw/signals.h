// Signals: SIGHUP and SIGTERM are taken as a lost carrier, noticed at the next
// poll or send; SIGPIPE is ignored (EPIPE is a hang-up); SIGINT and SIGQUIT from
// the local keyboard are ignored (NOBREAK).
#pragma once

namespace hw {

void install_signal_handlers();
bool hangup_requested();
void clear_hangup();  // tests
// The descriptor a wait polls so that a signal wakes it at once.
int signal_wake_fd();

}  // namespace hw
