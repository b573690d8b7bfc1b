// The door's own process as the host sees it: its current directory, and the
// programs it runs for the sysop on its own terminal. The sysop's DOS shell
// (door/shell) and DRIVE (door/drive) are the callers.
#pragma once

#include <string>

namespace hw {

// The working directory as a full path; empty when the system refuses.
std::string current_directory();
// Makes path the working directory. A directory that is gone is run-time
// error 76 (Path not found).
void change_directory(const std::string& path);

// Runs program on the door's standard input and output and waits until it
// ends. It gets the ordinary signals back (the door ignores some and takes
// others as a lost carrier) and not the caller's line; a program that leaves
// the terminal to a process group of its own hands it back afterwards.
// line_fd is the caller's line (-1 for none), which the program does not get.
// Empty, or why the program could not be started.
std::string run_on_terminal(const std::string& program, int line_fd);

}  // namespace hw
