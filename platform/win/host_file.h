#pragma once
// Whole host files in one call each, through the system's own file calls:
// the machine profile, the default machine and the desktop's dump hook read
// and write a few small files at start, and need no stream library for it.

#include <string>

namespace win {

// The whole file into bytes; false when it cannot be opened or read, with
// the system's reason in errno.
bool readHostBytes(const std::string& path, std::string& bytes);
// Creates or truncates the file and writes the bytes; false on any failure.
bool writeHostBytes(const std::string& path, const std::string& bytes);

}  // namespace win
