#include "door/status.h"

#include "setup/session.h"

void STATUS(int16_t view) {
  if (session.bbs_type == "LOCAL") return;
  session.status_user_shown = view == 0 ? 1 : 0;
}

void clock_update() {}

void reset_status_clock() {}
