#pragma once
// What a machine profile's drive section says beyond the host path and the
// label, for a drive kind that reads more of its keys (a floppy folder's
// Format=), and the profile's name for the kind's messages.

#include <functional>
#include <optional>
#include <string>

namespace dos {

struct DriveSection {
  std::string profile;  // the profile file, as the user named it
  // A key's value without its comment; nothing when the section lacks it.
  std::function<std::optional<std::string>(const char* key)> lookup;
  std::optional<std::string> value(const char* key) const { return lookup ? lookup(key) : std::nullopt; }
};

}  // namespace dos
