// DRIVE and WRAPWORD: two small helpers of the terminal I/O. DRIVE remembers
// and restores the door's current directory around the sysop's DOS shell
// (dos_shell); WRAPWORD moves the word being typed in the sysop chat to a new
// line when the line is full (chat_char). Neither keeps state of its own;
// WRAPWORD works on the chat fields of the session record.
#pragma once

#include <string>

// The host has no drive letters: the current drive is the empty text, and
// the current directory is the full path of the working directory.
std::string CURDRIVE();
// The current directory as a full path; empty when the system refuses.
std::string CURDIR();
// Makes path the current directory again. A directory that is gone is
// run-time error 76 (Path not found); the empty text changes nothing.
void CHDRIVE(const std::string& path);

// Erases the word's characters already shown on the current chat line and
// writes the whole word, the character that overflowed included, at the
// start of a new line. Leaves chat_column at the characters that were shown,
// for chat_char to count the new one.
void WRAPWORD();
