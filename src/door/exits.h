// The ways out of a call. Neither returns: they unwind to the program's entry,
// which restores the terminal and ends with exit code 0.
#pragma once

[[noreturn]] void LEAVE();
[[noreturn]] void CARRIER();
