// A whole file's bytes, for tests that look at what a program left: empty
// when there is no such file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testing_support
