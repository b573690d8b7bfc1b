#include "door/shell.h"

int16_t dos_shell() { return 13; }
