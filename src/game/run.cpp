/*
 * Carries the call's state from one pass into the next.
 */
#include "game/run.h"

#include <utility>

// The seed is only stored here; shuffle itself starts default-seeded.
Run::Run(const RunChoices& chosen, RunCall call)
    : choices(chosen),
      door(std::move(call.door), chosen.shell_terminal),
      told_what_cannot_be_written(call.told_what_cannot_be_written) {}

RunCall Run::hand_on() { return RunCall{door.hand_on(), told_what_cannot_be_written}; }
