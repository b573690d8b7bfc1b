// The sysop's two status rows at the bottom of the local screen: who is on,
// the sysop keys, or the caller's details. Never sent to the caller.
#pragma once

#include <cstdint>

void STATUS(int16_t view);
void clock_update();
