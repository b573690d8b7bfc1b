// dalvset: the sysop's set-up program for the door directory.
#include <iostream>
#include <string>
#include <vector>

#include "dalvset/dalvset.h"
#include "hw/host/signals.h"
#include "hw/line/comm.h"

int main(int argc, char** argv) {
  // A write past a file-size limit fails with a message and the import is
  // undone, instead of the program being killed half-way through.
  hw::ignore_file_size_limit_signal();
  // dalvset runs parts of the door (its screens, its files) but never opens
  // a caller's line: a driver with none.
  hw::CommDriver no_line;
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_dalvset(args, std::cout, std::cerr);
}
