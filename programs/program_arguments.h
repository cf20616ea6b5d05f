#pragma once
// The desktop programs take no arguments: their window is the whole of
// them. Asked --help or --version from a terminal, a program answers on
// standard output and exits 0 without opening a window; any other argument
// is refused with exit status 2 rather than silently ignored, so that a
// script that passes one learns of it. The version line and the statuses
// are the command-line tools' own.

#include <cstdio>
#include <cstring>
#include <optional>

#include "tools/common/tool_support.h"

namespace programs {

// nullopt: no arguments, open the window. Otherwise the exit status, the
// answer or the refusal printed. summary: one line saying what the window
// is for; manual: the page that says more.
inline std::optional<int> answerArguments(int argc, char** argv, const char* program, const char* summary,
                                          const char* manual) {
  if (argc <= 1) return std::nullopt;
  const char* arg = argv[1];
  if (argc == 2 && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
    std::printf("Usage: %s\n%s\nIt takes no arguments; the machine it works on is the profile named by\n"
                "$VELA_MACHINE, else $XDG_DATA_HOME/vela/machine.ini (~/.local/share/vela/...).\n"
                "See %s.\n\n  --help, --version\n",
                program, summary, manual);
    return tools::kExitDone;
  }
  if (argc == 2 && std::strcmp(arg, "--version") == 0) return tools::printVersion(program);
  std::fprintf(stderr, "%s: takes no arguments, not '%s' (see %s --help)\n", program, arg, program);
  return tools::kExitUsage;
}

}  // namespace programs
