// Numbers read from and written as text, the way the door has always done it:
// the longest leading number of a text, rounded halves-to-even into a field of
// fixed width (too large is run-time error 6), and numbers shown with a
// leading blank where a minus sign would stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Skips leading blanks and reads the longest prefix that forms a decimal
// number (sign, digits, fraction, exponent); 0 when there is none.
double text_value(std::string_view text);
// A speed in bits per second: the same, but a speed has no exponent, so
// reading stops before one (2E40 is 2 and junk, not an overflow).
double speed_value(std::string_view text);
// The same for a hexadecimal number (digits 0-9 and A-F in either case).
double hex_value(std::string_view text);

// Rounded to the nearest integer, halves to the even neighbour.
int16_t to_int16(double value);
int32_t to_int32(double value);

// " 5", " 0", "-3": the decimal form with its sign place.
std::string number_text(long value);
// The same characters held in place, for a listing that shows a number at
// every step and needs no string for it.
class NumberText {
 public:
  explicit NumberText(long value);
  std::string_view view() const { return {chars_, size_}; }

 private:
  char chars_[24];  // the longest long, 20 characters with its minus sign or blank
  size_t size_;
};

std::string trim_right(std::string_view text);
// A name as boards write it: some pad it with NULs where others pad with
// blanks, and a NUL inside it shows as nothing on a terminal. Every NUL
// becomes a blank, so trailing ones are padding like trailing blanks.
std::string nuls_as_blanks(std::string_view name);
std::string to_upper(std::string_view text);
