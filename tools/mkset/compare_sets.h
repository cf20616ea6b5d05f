#pragma once
// Telling which disks of a set differ from those of an earlier set of the
// same product, so that only those floppies need writing again. Disks are
// matched by their image names (DISK01.IMG ...) and compared whole, by
// their SHA-256.

#include <filesystem>
#include <string>
#include <vector>

namespace mkset {

struct DiskComparison {
  enum class Verdict { kSame, kDiffers, kNew, kGone };
  std::string image;  // DISKnn.IMG
  Verdict verdict;
};

// Each image of the new set (its name and SHA-256, in set order) against
// the image of that name in oldDir: the same bytes, other bytes, or none
// there (new); then the further DISKnn.IMG of oldDir that the new set has
// no disk for (gone). An old image that cannot be read throws
// dos::EMachineError naming it.
std::vector<DiskComparison> compareWithOldSet(const std::vector<std::pair<std::string, std::string>>& imagesAndSums,
                                              const std::filesystem::path& oldDir);

// "same", "differs", "new" or "gone".
const char* verdictText(DiskComparison::Verdict verdict);

}  // namespace mkset
