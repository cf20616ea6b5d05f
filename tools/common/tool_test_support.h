#pragma once
// Test support for the tests that run a built program as a user or a script
// does: a shell command's exit status and output, whole host files, shell
// quoting, the program's window dump (VELA_UI_DUMP), and bytes that differ
// from file to file. Test code only.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/fat12/testing/fat12_test_support.h"

namespace tools::testing {

// How one run of a command line ended.
struct RunResult {
  int status = -1;  // the exit status; -1 when the command did not exit
  std::string out;
  std::string err;
};

// The bytes of a host file; empty when it cannot be read.
inline std::string readHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text as one word of a shell command line, whatever it holds.
inline std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
inline std::string shellQuote(const std::filesystem::path& path) { return shellQuote(path.string()); }

// Runs a shell command line; its standard error goes to a file in
// `scratch`, one file a run, so that runs of one test do not mix.
inline RunResult runShell(const std::filesystem::path& scratch, const std::string& command) {
  static int runs = 0;
  const std::filesystem::path errFile = scratch / ("stderr" + std::to_string(++runs) + ".txt");
  RunResult r;
  FILE* p = ::popen((command + " 2>" + shellQuote(errFile)).c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = readHostFile(errFile);
  return r;
}

// A program's window dump: one tab-separated line per component, the
// component's name first, by name; and the questions it asked (lines named
// "asked"), in order.
struct UiDump {
  std::map<std::string, std::string> lines;
  std::vector<std::string> asked;
};
inline UiDump readUiDump(const std::filesystem::path& dump) {
  UiDump d;
  std::istringstream in(readHostFile(dump));
  for (std::string line; std::getline(in, line);) {
    const std::string name = line.substr(0, line.find('\t'));
    if (name == "asked")
      d.asked.push_back(line);
    else
      d.lines[name] = line;
  }
  return d;
}

// Bytes that differ from seed to seed, as the floppy image tests make them.
using dos::testing::pattern;

}  // namespace tools::testing
