// dalvset: the sysop's set-up tool for the door directory.
#include <iostream>

int main() {
  std::cerr << "dalvset: not built yet\n";
  return 2;
}
