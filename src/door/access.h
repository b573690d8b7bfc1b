// Two small utilities: ACCESS tells whether a file exists and can be opened
// for reading; REPLACST replaces every occurrence of one text in another,
// resuming behind each replacement so that the loop always ends.
#pragma once

#include <cstdint>
#include <string>

int16_t ACCESS(const std::string& path);
void REPLACST(std::string& text, const std::string& find, const std::string& replacement, int16_t& changed,
              int16_t& error);
