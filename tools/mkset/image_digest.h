#pragma once
// What mkset computes over an image's bytes: its SHA-256 (the sums a user
// checks with `sha256sum -c`), and the volume serial number that a disk of
// the set gets from its own content, so that the same project and sources
// give the same disk whenever, wherever and by whomever it is made.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace mkset {

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);

// The serial number of a disk whose image (with serial number 0) holds
// these bytes: the first four bytes of their SHA-256, little-endian.
std::uint32_t contentSerial(std::string_view imageBytes);

// The bytes of a host file (its first `most`, when it has more);
// dos::EMachineError naming it when it cannot be read.
std::string readHostFile(const std::filesystem::path& file, std::size_t most = SIZE_MAX);

}  // namespace mkset
