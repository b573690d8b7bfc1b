#include "door/chat.h"

void DOCHAT() {}

void chat_char(int16_t&) {}
