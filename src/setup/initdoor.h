// initialize: the door's start-up. Finds the configuration file through
// DALVANE, takes the node from the command line, reads the node's settings and
// its drop file, opens the caller's line and prepares the screens. Every
// configuration problem ends the program here with a message on the local
// screen. Returns with the configuration file open as file number 1.
#pragma once

#include <string>

#include "setup/switches.h"

void initialize(const Switches& switches);

// Tells the caller of a door that cannot start, in one plain line, that the
// door is not available and why ("node 7 is not set up for it"), on the line
// the command line or the drop file names, opened for this alone when the
// start-up had not opened it yet. False when no caller could be reached.
bool tell_caller_door_unavailable(const std::string& why);

// The directory part of a path, up to and including its last separator.
std::string directory_of(const std::string& path);
