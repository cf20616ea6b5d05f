#pragma once
// What every command-line tool beside the programs shares: the version line
// of --version and the exit statuses a script tests.

#include <cstdio>
#include <string>

namespace tools {

// Exit statuses common to the tools.
constexpr int kExitDone = 0;      // did what it was asked
constexpr int kExitNotDone = 1;   // ran, but the result is not what was asked (the tool says why)
constexpr int kExitUsage = 2;     // the command line is wrong
constexpr int kExitCannotRun = 3; // the machine, a project or a file it needs cannot be used

// "dosbatch (Vela Diskpack) 1.0.0" on standard output.
inline int printVersion(const char* tool) {
  std::printf("%s (Vela Diskpack) %s\n", tool, VELA_VERSION);
  return kExitDone;
}

// "TOOL: message" on standard error; returns status for `return fail(...)`.
inline int fail(const char* tool, const std::string& message, int status) {
  std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
  return status;
}

}  // namespace tools
