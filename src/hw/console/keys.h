// Local key numbering, as on the PC: a key with a character gives its code;
// a key without one gives 256 + its PC scan code.
#pragma once

namespace hw::key {

constexpr int kBackspace = 8;
constexpr int kCtrlK = 11;
constexpr int kEnter = 13;
constexpr int kCtrlX = 24;
constexpr int kEscape = 27;
// DEL, what most terminals send for Backspace.
constexpr int kRubout = 127;

constexpr int kF1 = 315;  // F1..F10 are 315..324
constexpr int kF5 = 319;
constexpr int kF8 = 322;
constexpr int kF10 = 324;
constexpr int kCtrlF10 = 359;
constexpr int kHome = 327;
constexpr int kUp = 328;
constexpr int kPgUp = 329;
constexpr int kLeft = 331;
constexpr int kRight = 333;
constexpr int kEnd = 335;
constexpr int kDown = 336;
constexpr int kPgDn = 337;
constexpr int kInsert = 338;
constexpr int kDelete = 339;

constexpr int F(int n) { return kF1 + n - 1; }

// The scan code of a key (0 for a plain character whose scan code the host
// does not report).
constexpr int scan_code(int key) { return key > 255 ? key - 256 : 0; }

}  // namespace hw::key
