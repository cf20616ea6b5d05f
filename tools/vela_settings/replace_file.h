#pragma once
// Writing a whole file so that no reader ever sees it half written: the
// bytes go into a new file in the same folder, are flushed to the disk, and
// the new file is renamed over the old name in one step. A failure leaves
// the old file as it was and no temporary file behind.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace vela_settings {

// Reads a regular file whole; throws std::runtime_error naming the file
// when it cannot be read, is not a regular file, or is larger than
// `limit` bytes.
std::string readWholeHostFile(const std::filesystem::path& path, std::uintmax_t limit);

// Replaces (or creates) `path` with `bytes`, its permission bits `mode`.
// A symbolic link at `path` is followed: the file it names is replaced.
// Throws std::runtime_error naming the file and the system's reason.
void replaceFile(const std::filesystem::path& path, const std::string& bytes, mode_t mode);

}  // namespace vela_settings
