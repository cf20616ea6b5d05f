/*
 * Gives each disk a verdict in two passes: first over the new set's images, hashing the old image
 * of the same name, then over the disk numbers past the new set's last. The results stay in disk
 * order, and verdictText turns each verdict into the word to print.
 */
#include "tools/mkset/compare_sets.h"

#include <system_error>

#include "platform/dos/fat12/floppy_drive.h"
#include "tools/mkset/image_digest.h"

namespace mkset {

std::vector<DiskComparison> compareWithOldSet(const std::vector<std::pair<std::string, std::string>>& imagesAndSums,
                                              const std::filesystem::path& oldDir) {
  std::vector<DiskComparison> out;
  std::error_code ec;
  for (const auto& [image, sum] : imagesAndSums) {
    const std::filesystem::path old = oldDir / image;
    // With an error code passed, a path that cannot be examined counts as no image and becomes
    // kNew instead of throwing.
    if (!std::filesystem::is_regular_file(old, ec)) {
      out.push_back({image, DiskComparison::Verdict::kNew});
      continue;
    }
    const bool same = sha256Hex(readHostFile(old)) == sum;
    out.push_back({image, same ? DiskComparison::Verdict::kSame : DiskComparison::Verdict::kDiffers});
  }
  // A set's disks are numbered without gaps, so the old set's further disks
  // follow on from the new set's last.
  for (std::size_t disk = imagesAndSums.size() + 1; disk <= 99; ++disk) {
    const std::string image = dos::setImageName(static_cast<int>(disk));
    if (!std::filesystem::exists(oldDir / image, ec)) break;
    out.push_back({image, DiskComparison::Verdict::kGone});
  }
  return out;
}

const char* verdictText(DiskComparison::Verdict verdict) {
  switch (verdict) {
    case DiskComparison::Verdict::kSame: return "same";
    case DiskComparison::Verdict::kDiffers: return "differs";
    case DiskComparison::Verdict::kNew: return "new";
    case DiskComparison::Verdict::kGone: return "gone";
  }
  return "";
}

}  // namespace mkset
