// The sysop's DOS shell (F5): the sysop's own shell on the local terminal,
// with the caller's waiting minutes given back afterwards.
#pragma once

#include <cstdint>

int16_t dos_shell();
