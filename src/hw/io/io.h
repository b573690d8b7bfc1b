// The classic verbs that reach both the caller's line (hw/line) and the
// sysop's console (hw/console): SENDTEXT and GOTOXY write to the local screen
// and, for a remote caller, the same bytes to the line; KEYREAD waits for the
// sysop's key; KEYPEEK looks at the local key first, then the line. The line
// and the console never call each other: what needs both is joined here.
#pragma once

#include <cstdint>
#include <string_view>

void SENDTEXT(std::string_view text);
void GOTOXY(int16_t row, int16_t col);
// Where the door keeps its local flag (0: a remote caller, whose line gets
// SENDTEXT's bytes too); nullptr, or a flag not 0, keeps the line out.
void SETLOCAL(const bool* local_flag);
int KEYREAD();
int16_t KEYPEEK();
