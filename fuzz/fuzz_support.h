#pragma once
// What every harness shares: a check that reports a finding (libFuzzer keeps
// the input that made it), and one scratch folder per fuzzing process.
// Fuzzing support only.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/testing/temp_folder.h"

namespace fuzz {

// A property of the code under test that does not hold: print it and abort,
// so that libFuzzer reports the input as a crash.
[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\nFINDING at %s:%d: %s\n", file, line, what.c_str());
  std::abort();
}

#define FUZZ_CHECK(condition, what)                          \
  do {                                                       \
    if (!(condition)) ::fuzz::fail(__FILE__, __LINE__, what); \
  } while (0)

// With FUZZ_TRACE set in the environment, harnesses say what they do (to
// read a finding's story); otherwise silent.
inline bool tracing() {
  static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
  return on;
}
inline void trace(const std::string& what) {
  if (tracing()) std::fprintf(stderr, "  %s\n", what.c_str());
}

// A folder that lives as long as the process (libFuzzer runs every input in
// one process), removed at exit.
inline const std::filesystem::path& scratch() {
  static dos::TempFolder folder;
  return folder.path();
}

}  // namespace fuzz
