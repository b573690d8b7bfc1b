#include "door/numbers.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <limits>

#include "hw/host/errors.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Not isxdigit: the sysop's locale must not decide what a digit is.
int hex_digit(char c) {
  if (digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename Int>
Int rounded(double value) {
  double r = std::nearbyint(value);  // the default rounding mode: halves to even
  if (!std::isfinite(r) || r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max())
    throw RunTimeError{errors::kOverflow, "overflow"};
  return static_cast<Int>(r);
}

double leading_number(std::string_view text, bool exponent_allowed) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  size_t end = i;
  if (exponent_allowed && i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t exp_digits = 0;
    while (j < text.size() && digit(text[j])) ++j, ++exp_digits;
    if (exp_digits > 0) end = j;
  }
  std::string number(text.substr(start, end - start));
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

double text_value(std::string_view text) { return leading_number(text, true); }
double speed_value(std::string_view text) { return leading_number(text, false); }

double hex_value(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double value = 0;
  for (; i < text.size(); ++i) {
    int d = hex_digit(text[i]);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

int16_t to_int16(double value) { return rounded<int16_t>(value); }
int32_t to_int32(double value) { return rounded<int32_t>(value); }

NumberText::NumberText(long value) {
  char* at = chars_;
  if (value >= 0) *at++ = ' ';
  size_ = static_cast<size_t>(std::to_chars(at, std::end(chars_), value).ptr - chars_);
}

std::string number_text(long value) { return std::string(NumberText(value).view()); }

std::string nuls_as_blanks(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\0') c = ' ';
  return out;
}

std::string trim_right(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}
