#pragma once
// Checking images (the ones mkset made, or ones read back from floppies)
// against the set a saved project makes, disk by disk in the order given:
// each is a sound FAT12 disk of the project's floppy format (its size, and
// the image drive's own checks), carries
// the label of its place in the set, and holds in its root exactly the
// files the project gives that disk, byte for byte as their sources are now,
// read-only exactly where the row's flag is "Y". The project is loaded and
// re-packed as the builder's Load does (for the format named instead, when
// given), and must pass MkBatch's checks.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/machine.h"
#include "tools/mkset/packed_project.h"

namespace mkset {

// One line per fault, each naming the image (as given) or the disk it is
// about; empty when the images are the set. Images are only read. A
// project that cannot be read throws its dos error.
std::vector<std::string> verifySet(dos::Machine& machine, const std::string& project,
                                   const std::vector<std::filesystem::path>& images,
                                   std::optional<int> format = std::nullopt);
// The same for a project already loaded.
std::vector<std::string> verifySet(dos::Machine& machine, const PackedProject& project,
                                   const std::vector<std::filesystem::path>& images);

}  // namespace mkset
