// The door's way out when its caller is gone: a lost carrier seen on the
// line, or a hang-up signal met wherever the door is (a wait, a long read of
// a file). The door installs its lost-carrier exit at start-up; every part of
// hw that finds the caller gone ends the call through it.
#pragma once

namespace hw {

void set_lost_carrier_exit(void (*exit)());
// The installed exit, then ProgramEnd should the exit return (none installed).
[[noreturn]] void lost_carrier();

}  // namespace hw
