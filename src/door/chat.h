// The sysop's chat: both sides type freely, words wrap at column 75, and the
// caller's time does not run meanwhile.
#pragma once

#include <cstdint>

void DOCHAT();
void chat_char(int16_t& ch);
