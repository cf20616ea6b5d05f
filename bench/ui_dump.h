#pragma once
// Reading a VELA_UI_DUMP dump in the benches: one line per component, its
// fields separated by tabs, the name first and the text shown fourth.

#include <sstream>
#include <string>
#include <vector>

namespace vela::bench {

// The text the named component shows in the dump; empty when it is not there.
inline std::string dumpedText(const std::string& dump, const std::string& name) {
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, name.size() + 1, name + "\t") != 0) continue;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    return fields.size() > 3 ? fields[3] : "";
  }
  return "";
}

}  // namespace vela::bench
