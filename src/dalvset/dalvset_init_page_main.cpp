// A program of the build's own: writes the door's manual page with its list
// of DALVANE.INI keys made from the table dalvset init writes the file from,
// in place of the page's one marker line.
//   dalvset_init_page PAGE_IN PAGE_OUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "dalvset/dalvset_init_keys.h"

namespace {

constexpr std::string_view kMarker = ".\\\" The DALVANE.INI keys: made by the build from src/dalvset/dalvset_init_keys.cpp.";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dalvset_init_page PAGE_IN PAGE_OUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "dalvset_init_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream page;
  int markers = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == kMarker) {
      page << dalvane_keys_roff();
      ++markers;
    } else {
      page << line << "\n";
    }
  }
  // A page without its marker, or with two, would lose or repeat the keys.
  if (markers != 1) {
    std::cerr << "dalvset_init_page: " << argv[1] << " needs the line\n" << kMarker << "\nonce, not " << markers
              << " times\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "dalvset_init_page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
