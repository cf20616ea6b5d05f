/*
 * Compares disk images with the disks a project would produce and collects one line of text per
 * difference, so that a single run can report many. The project is planned and checked before an
 * image is opened, and a refusal there is returned as the only fault. The plan's layout then gives
 * each disk an expected label and a table from file name to project row, and the image at index i
 * is held against disk i + 1. Sources are read afresh through the DOS machine during the
 * comparison, while the images are opened directly as host files.
 */
#include "tools/mkset/verify_set.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "diskpack/copy_batch.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/fat12_layout.h"
#include "platform/dos/text_file.h"
#include "tools/mkset/packed_project.h"
#include "tools/mkset/row_faults.h"

namespace mkset {

namespace {

// What one disk of the set should hold. A row is an index into the project's paths and also the
// layout's key for the read-only flag, so one lookup by name leads to both.
struct ExpectedDisk {
  std::string label;
  std::map<std::string, std::size_t> rows;  // name on the disk -> row; a later row replaces an earlier one
};

std::string readEntry(dos::Fat12ImageDrive& disk, const std::string& name) {
  auto file = disk.open({name}, dos::OpenAccess::Read);
  std::string bytes(file->size(), '\0');
  // Cut to the count actually read, so that a short read shows as a difference in length and not
  // as trailing NUL bytes.
  bytes.resize(file->read(bytes.data(), bytes.size()));
  return bytes;
}

// Opens an image for reading only; the image drive's checks refuse what is
// no sound FAT12 disk.
std::unique_ptr<dos::Fat12ImageDrive> openImage(const std::filesystem::path& image) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) dos::throwMachineError({"cannot be read: ", std::strerror(errno)});
  return std::make_unique<dos::Fat12ImageDrive>(std::make_unique<dos::HostSectorDevice>(image, fd, true));
}

// Appends to the shared fault list. A wrong size or an image that does not open ends the check of
// this disk; a wrong label or a bad file is noted and the check goes on. The number k counts from
// 1 and serves only the messages, while `who` is both the path opened and the prefix of each
// fault.
void checkDisk(dos::Machine& machine, const diskpack::BatchProject& project, const diskset::SetLayout& layout,
               const ExpectedDisk& expected, std::int32_t k, const std::string& who,
               std::vector<std::string>& faults) {
  const auto fault = [&](const std::string& text) { faults.push_back(who + ": " + text); };
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(who, ec);
  // The file system's layout of the format the project was packed for.
  const dos::Fat12Layout& format = *project.format->layout;
  // When the size could not be had, this test is passed over and openImage is left to report the
  // reason.
  if (!ec && bytes != format.imageBytes()) {
    fault("is " + std::to_string(bytes) + " bytes long; a " + format.name + " disk image has " +
          std::to_string(format.imageBytes()));
    return;
  }
  std::unique_ptr<dos::Fat12ImageDrive> disk;
  try {
    disk = openImage(who);
  } catch (const dos::Exception& e) {
    fault(std::string("is not a sound ") + format.name + " FAT12 disk: " + e.what());
    return;
  }
  const std::string label = disk->label();
  if (label != expected.label) {
    fault((label.empty() ? std::string("has no label") : "is labelled \"" + label + "\"") + ", but disk " +
          std::to_string(k) + " of the set is labelled \"" + expected.label + "\"");
  }
  std::set<std::string> seen;
  for (const dos::DirEntry& e : disk->list({})) {
    if (e.attr & dos::faVolumeID) continue;
    if (e.attr & dos::faDirectory) {
      fault(e.name + " is a directory; the set's files lie in the root");
      continue;
    }
    auto row = expected.rows.find(e.name);
    if (row == expected.rows.end()) {
      fault(e.name + " is not a file of disk " + std::to_string(k));
      continue;
    }
    // Marked before the comparison, so that a file that differs or cannot be read is not reported
    // as missing too.
    seen.insert(e.name);
    const std::string& source = project.paths[row->second];
    // Either side may throw, the entry in the image or the source on the machine. Caught here, it
    // costs only this file's comparison: its attributes and the remaining files are still checked.
    try {
      if (readEntry(*disk, e.name) != dos::readWholeFile(machine, source)) fault(e.name + " differs from " + source);
    } catch (const dos::Exception& err) {
      fault(e.name + " cannot be compared with " + source + ": " + err.what());
    }
    const bool installable = layout.readOnly(row->second);
    const bool readOnly = e.attr & dos::faReadOnly;
    if (readOnly && !installable) fault(e.name + " is read-only, but its row's flag is not \"Y\"");
    if (!readOnly && installable) fault(e.name + " is not read-only, but its row's flag is \"Y\"");
    if (e.attr & (dos::faHidden | dos::faSysFile)) fault(e.name + " is hidden or a system file, which the installer does not see");
  }
  for (const auto& [name, row] : expected.rows)
    if (!seen.count(name)) fault(name + " (" + project.paths[row] + ") is missing");
}

}  // namespace

std::vector<std::string> verifySet(dos::Machine& machine, const std::string& project,
                                   const std::vector<std::filesystem::path>& images, std::optional<int> format) {
  return verifySet(machine, loadPackedProject(machine, project, format), images);
}

std::vector<std::string> verifySet(dos::Machine& machine, const PackedProject& packed,
                                   const std::vector<std::filesystem::path>& images) {
  std::vector<std::string> faults;
  if (auto refusal = unmeasuredRowRefusal(machine, packed.loaded.paths, packed.measured)) {
    faults.push_back(packed.projectFileName + ": " + *refusal);
    return faults;
  }
  const diskpack::BatchProject project = packed.batchProject();
  const diskpack::BatchPlan plan = diskpack::planBatch(project);
  // A project refused here has no set to compare with, so the images are not looked at.
  if (auto refusal = diskpack::checkBatch(project, plan, diskpack::examineFiles(machine, project, plan))) {
    faults.push_back(packed.projectFileName + ": " + refusal->text);
    return faults;
  }
  const diskset::SetLayout layout = diskpack::setLayout(project, plan);
  const std::size_t n = static_cast<std::size_t>(layout.diskCount());
  std::vector<ExpectedDisk> disks(n);
  // The layout counts disks from 1 and the vector from 0: disk 1 is disks[0]. The names are cut to
  // 8.3 because checkDisk looks them up as the image's directory spells them.
  for (std::size_t k = 1; k <= n; ++k) {
    ExpectedDisk& disk = disks[k - 1];
    disk.label = layout.label(static_cast<std::int32_t>(k));
    for (std::size_t row : layout.rowsOf(static_cast<std::int32_t>(k)))
      disk.rows[dos::cutTo83(dos::extractFileName(project.paths[row]))] = row;
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (i >= n) {
      faults.push_back(images[i].string() + ": the set has " + std::to_string(n) + " disk" + (n == 1 ? "" : "s") +
                       ", this image is one more");
      continue;
    }
    checkDisk(machine, project, layout, disks[i], static_cast<std::int32_t>(i + 1), images[i].string(), faults);
  }
  // With one image for a set of three, k runs over 2 and 3, and each gets its own line.
  for (std::size_t k = images.size() + 1; k <= n; ++k)
    faults.push_back("disk " + std::to_string(k) + " of " + std::to_string(n) + ": no image given");
  return faults;
}

}  // namespace mkset
