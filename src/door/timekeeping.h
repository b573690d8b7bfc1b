// The door's clock and the limits of a call: the caller's time, the
// five-minute warning, four minutes of inactivity, and the credit of minutes
// spent waiting for the sysop. poll_key runs time_check at every poll, every
// input wait runs idle_check, the shell and the chat wrap themselves in a
// TIMCRED period.
#pragma once

#include <cstdint>
#include <string>

#include "hw/host/clock.h"

// Seconds since 1 January 1970 by the door's own calendar rule, from the
// local date and time. Read once, then carried on by a monotonic clock so
// that elapsed times do not jump when the system clock is set.
int32_t GETTIME();
// The classic reading of one local date and time.
int32_t classic_reading(const hw::LocalTime& t);
// The seconds from one reading to a later one, also across the reading's
// wrap in January 2038.
int32_t seconds_between(int32_t earlier, int32_t later);

// The call's clock outlives the restart after the editor: the program starts
// over, the caller's time does not. The run before the restart keeps it from
// its session as it hands the call on (DoorState::hand_on); start_call_clock,
// at start-up, starts a new call's clock or puts back the one kept (start
// time, the sysop's and the credits' minutes in time_adjust, the five-minute
// warning's state).
void start_call_clock();

void WAIT(int16_t seconds);
void time_check();
void idle_check();
void TIMCRED(int16_t flag);

// The five characters hh:mm of the time of day now.
std::string clock_hhmm();
