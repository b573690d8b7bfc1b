// Key and line input. poll_key merges the caller's bytes and the local
// keyboard, serving the sysop's keys on the way; it never waits. Every wait
// for input is a loop around it.
#pragma once

#include <cstdint>
#include <string>

// Key codes beyond the characters.
constexpr int16_t kKeyNothing = 0;
constexpr int16_t kKeyEnter = 13;
constexpr int16_t kKeyStatusChanged = -2;

int16_t poll_key();
void line_input(std::string& field);
std::string trim_field(const std::string& text);
void ini_value(const std::string& line, const std::string& key, std::string& value);

// Blocks until the line or the keyboard may have input (at most a second), so
// that no wait loop spins.
void wait_for_key();
