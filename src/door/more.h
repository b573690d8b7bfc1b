// The line-end hook and the continue prompt. Long output runs without anybody
// typing, so the sysop's keys are served and the caller's inactivity clock is
// refreshed at line ends rather than in input waits.
#pragma once

void more_prompt();
void press_any_key();
