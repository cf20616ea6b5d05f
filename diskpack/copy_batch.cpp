#include "diskpack/copy_batch.h"

#include <cstring>
#include <map>

#include "diskpack/allocation.h"
#include "diskpack/arrange.h"
#include "diskpack/extension_rule.h"
#include "diskpack/floppy_format.h"
#include "diskpack/project_files.h"
#include "diskset/disk_set.h"
#include "diskset/set_layout.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/text_file.h"

namespace diskpack {

namespace {

// The columns may differ in length, so a missing cell reads as empty text instead of running past
// the end.
std::string cell(const std::vector<std::string>& column, std::size_t row) {
  return row < column.size() ? column[row] : std::string();
}

// The blocks a row is booked with on a disk of the format: from its file's
// bytes, or while they are not known from its size cell, as many blocks as
// the largest file of that many blocks takes.
std::optional<std::int32_t> diskBlocksOfRow(const BatchProject& project, const BatchFiles& files, std::size_t row) {
  const diskset::DiskFormat& format = *project.format;
  if (row < files.bytes.size() && files.bytes[row] && static_cast<std::uint64_t>(*files.bytes[row]) <= kMaxFileBytes)
    return diskBlocksOf(format, *files.bytes[row]);
  const std::optional<std::int32_t> blocks = diskset::parseInt32(cell(project.sizes, row));
  if (!blocks || *blocks < 1) return blocks;
  return diskBlocksOf(format, std::int64_t{*blocks} * diskset::kBlockBytes - 1);
}

// The refusal of a set of more disks than the label can count, with the
// fewest disks of its format its measured rows could go on.
Refusal tooManyDisksRefusal(const BatchProject& project, const BatchFiles& files) {
  std::vector<std::optional<std::int32_t>> blocks;
  for (std::size_t row = 0; row < project.disks.size(); ++row) {
    if (!cell(project.disks, row).empty()) blocks.push_back(diskBlocksOfRow(project, files, row));
  }
  const diskset::DiskFormat& format = *project.format;
  const std::int32_t fewest = fewestDisksBound(blocks, -1, capacityOf(format), format.rootFiles());
  const std::string ofFormat = std::string(" disks of ") + format.name;
  std::string text = "The project needs " + project.diskCountText + ofFormat +
                     ". The label of disk 1 can tell the installer at most 99 disks, "
                     "so the copy batch is not written.";
  if (fewest <= diskset::kMaxDisks) {
    text += " In another order its files could go on as few as " + std::to_string(fewest) + ofFormat +
            ": \"Arrange for fewest disks\" in the project list's menu (mkset --arrange) orders them "
            "for the fewest disks.";
  } else {
    text += " Its files need " + std::to_string(fewest) + ofFormat +
            " even in the best order: split the product into sets of at most 99 disks.";
  }
  return Refusal{text, "Too Many Disks"};
}

// Every disk whose files, measured as they will lie on it, do not fit the
// set's disk format (its data clusters, and its root entries beside the
// label), one line each; a disk that holds one file too large for any disk
// of the format names the file.
std::optional<Refusal> unfitDisksRefusal(const BatchProject& project, const BatchFiles& files,
                                         const diskset::SetLayout& layout) {
  const diskset::DiskFormat& format = layout.format();
  const std::string floppy = std::string(" a ") + format.name + " floppy holds";
  std::string text;
  bool full = false;
  for (std::int32_t j = 1; j <= layout.diskCount(); ++j) {
    std::int64_t clusters = 0;
    std::int32_t entries = 0;
    std::size_t lastRow = 0;
    for (std::size_t row : layout.rowsOf(j)) {
      if (row >= files.bytes.size() || !files.bytes[row]) continue;
      clusters += format.clustersOf(*files.bytes[row]);
      entries += 1;
      lastRow = row;
    }
    const std::string disk = "Disk " + std::to_string(j);
    if (clusters > format.dataClusters) {
      full = true;
      if (entries == 1) {
        text += disk + " holds Row " + std::to_string(lastRow + 1) + " (" + cell(project.paths, lastRow) +
                ") alone: the file is " + std::to_string(*files.bytes[lastRow]) + " bytes, more than the " +
                std::to_string(format.dataBytes()) + floppy + ". Split the file or delete the row.\n";
      } else {
        text += disk + " needs " + std::to_string(clusters) + " clusters, more than the " +
                std::to_string(format.dataClusters) + floppy + ". Move or delete files so that every disk fits.\n";
      }
    }
    if (entries > format.rootFiles()) {
      text += disk + " is given " + std::to_string(entries) + " files, more than the " +
              std::to_string(format.rootFiles()) + " the root directory of a " + format.name +
              " floppy holds beside its label.\n";
    }
  }
  if (text.empty()) return std::nullopt;
  text.pop_back();
  return Refusal{text, full ? "Disk Too Full" : "Too Many Files"};
}

// What keeps one row's file from being copied as the batch promises: a
// path the batch cannot use, a file that is gone or too large, or one whose
// blocks are no longer those its size cell shows. Nothing when it can be.
std::optional<Refusal> rowRefusal(const BatchProject& project, const BatchFiles& files,
                                  const diskset::SetLayout& layout, std::size_t row) {
  const std::string& path = cell(project.paths, row);
  const std::string rowName = "Row " + std::to_string(row + 1) + " (" + path + ")";
  const bool copied = layout.diskOf(row) != 0;
  if (copied && !isBatchSafePath(path)) {
    return Refusal{rowName +
                       " cannot be copied by the batch: its path names no file, or holds a "
                       "character that DOS would read as part of the command. Rename the "
                       "file or delete the row.",
                   "Unusable Path"};
  }
  // COMMAND.COM drops what lies beyond a batch line's 127th character, so
  // a longer Copy line would copy a cut path.
  const std::size_t copyLine = copyLineText(path).size();
  if (copied && copyLine > kMaxBatchLine) {
    return Refusal{rowName + " cannot be copied by the batch: its Copy line would be " + std::to_string(copyLine) +
                       " characters long, and DOS reads at most 127 characters of a batch line. Move the "
                       "file to a shorter path or delete the row.",
                   "Path Too Long"};
  }
  const std::optional<std::int64_t> bytes = row < files.bytes.size() ? files.bytes[row] : std::nullopt;
  if (!bytes) {
    return Refusal{rowName +
                       ": the file cannot be opened or read, so the set would lack it. Put "
                       "the file back or delete the row.",
                   "Invalid Files"};
  }
  if (static_cast<std::uint64_t>(*bytes) > kMaxFileBytes) {
    return Refusal{"Row " + std::to_string(row + 1) + ": " + tooLargeText(path, static_cast<std::uint64_t>(*bytes)) +
                       " Delete the row.",
                   kTooLargeCaption};
  }
  const std::string blocks = std::to_string(diskset::blocksOf(*bytes));
  if (blocks != cell(project.sizes, row)) {
    return Refusal{rowName + " now takes " + blocks + " blocks, not the " +
                       (cell(project.sizes, row).empty() ? std::string("(none)") : cell(project.sizes, row)) +
                       " the disks were packed for. Re-pack first: a click on a row re-packs.",
                   "Files Changed"};
  }
  return std::nullopt;
}

// Rows whose files would take one name in the set: COPY stores each under
// its name cut to 8.3, and the installer copies every disk into one folder,
// so of two rows of one name anywhere in the set one file is lost. Files
// named INSTALL.EXE are never installed; only on the installer row's disk,
// where another would replace the installer, do they count.
std::optional<Refusal> sameNameRefusal(const BatchProject& project, const BatchPlan& plan,
                                       const diskset::SetLayout& layout) {
  const std::int32_t installerDisk =
      plan.installerRow >= 0 ? layout.diskOf(static_cast<std::size_t>(plan.installerRow)) : 0;
  std::map<std::string, std::size_t> first;  // name in the set -> its first row
  std::string text;
  for (std::size_t row = 0; row < project.disks.size(); ++row) {
    const std::int32_t j = layout.diskOf(row);
    if (j == 0) continue;
    const std::string& path = cell(project.paths, row);
    std::string name = dos::cutTo83(dos::extractFileName(path));
    if (name == "INSTALL.EXE") {
      if (j != installerDisk) continue;
      name += " on disk " + std::to_string(j);
    }
    auto [at, added] = first.emplace(name, row);
    if (added) continue;
    text += "Rows " + std::to_string(at->second + 1) + " (" + cell(project.paths, at->second) + ") and " +
            std::to_string(row + 1) + " (" + path + ") are both " + name.substr(0, name.find(' ')) +
            " on the disks, and one would replace the other. Rename one of the files.\n";
  }
  if (text.empty()) return std::nullopt;
  text.pop_back();
  return Refusal{text, "Same File"};
}

// The installer runs from disk 1, so disk 1 must hold the installer row's
// file; one larger than a whole disk of the format can lie on no disk 1.
std::optional<Refusal> installerTooLargeRefusal(const BatchProject& project, const BatchPlan& plan,
                                                const BatchFiles& files) {
  if (plan.installerRow < 0) return std::nullopt;
  const auto row = static_cast<std::size_t>(plan.installerRow);
  const diskset::DiskFormat& format = *project.format;
  const std::int64_t bytes = row < files.bytes.size() && files.bytes[row] ? *files.bytes[row] : 0;
  if (format.clustersOf(bytes) <= format.dataClusters) return std::nullopt;
  return Refusal{"Row " + std::to_string(row + 1) + " (" + cell(project.paths, row) + ") is the installer, " +
                     std::to_string(bytes) + " bytes, and it runs from disk 1; a " + format.name +
                     " floppy holds " + std::to_string(format.dataBytes()) +
                     " bytes, so no disk 1 of the set can hold it. Choose a larger floppy format.",
                 "Installer Too Large"};
}

}  // namespace

// Only rows that have a disk cell take part in the search for the installer. The numeric cells are
// read with strToInt, so text that is no number ends the planning with an error.
BatchPlan planBatch(const BatchProject& project) {
  BatchPlan plan;
  std::vector<std::string> paths(project.paths.begin(),
                                 project.paths.begin() + std::min(project.paths.size(), project.disks.size()));
  plan.installerRow = diskset::findInstallerRow(paths);
  diskset::ProjectLabel label =
      diskset::firstDiskLabelOf(paths, project.sizes, project.totalBlocksText, project.diskCountText);
  plan.label = label.label;
  plan.diskCount = diskset::strToInt(project.diskCountText);
  // Held in 64 bits so that the multiplication by the block size cannot overflow. The installer's
  // own blocks are left out: a total of 3000 with an installer of 100 gives 2900 * 512 = 1484800
  // bytes.
  std::int64_t blocks = diskset::strToInt(project.totalBlocksText);
  if (plan.installerRow >= 0) blocks -= diskset::strToInt(cell(project.sizes, plan.installerRow));
  plan.byteTotal = blocks * diskset::kBlockBytes;
  return plan;
}

// Both the length check and the batch itself take the line from here, so what is measured is
// exactly what is written.
std::string copyLineText(const std::string& path) {
  return "Copy " + path + " A:\\" + dos::extractFileName(path) + " > Nul";
}

bool isBatchSafePath(const std::string& path) {
  // Redirection, pipe, separators, wildcards, batch variables and the
  // characters DOS refuses in a name.
  static const char* const kRefused = " \t\"%*+,/;<=>?[]|";
  if (dos::extractFileName(path).empty()) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Unsigned, so that bytes above 127 are not taken for negative values and refused as control
    // characters.
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 32 || c == 127) return false;
    // A colon is accepted only right after a one-character drive letter.
    if (c == ':' && i != 1) return false;
    if (std::strchr(kRefused, c) != nullptr) return false;
  }
  return true;
}

diskset::SetLayout setLayout(const BatchProject& project, const BatchPlan& plan) {
  return diskset::SetLayout(project.disks, project.flags, plan.label, plan.diskCount, *project.format);
}

bool readsLongLabels(const std::string& installerImage) {
  return installerImage.find(diskset::kLongLabelMarker) != std::string::npos;
}

BatchFiles examineFiles(dos::Machine& machine, const BatchProject& project, const BatchPlan& plan) {
  BatchFiles files;
  for (std::size_t row = 0; row < project.disks.size(); ++row) {
    std::optional<std::int64_t> bytes;
    try {
      auto file = machine.fileOpen(cell(project.paths, row), dos::fmOpenRead);
      bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(file->size64(), INT64_MAX));
      file->close();
    } catch (const std::exception&) {
      bytes.reset();  // not there to be copied, whatever the reason
    }
    files.bytes.push_back(bytes);
  }
  if (plan.installerRow >= 0 && plan.byteTotal > diskset::kMaxShortLabelBytes) {
    try {
      files.installerReadsLongLabels =
          readsLongLabels(dos::readWholeFile(machine, cell(project.paths, static_cast<std::size_t>(plan.installerRow))));
    } catch (const std::exception&) {
      files.installerReadsLongLabels = false;
    }
  }
  return files;
}

std::optional<Refusal> checkBatch(const BatchProject& project, const BatchPlan& plan, const BatchFiles& files) {
  const std::int32_t n = plan.diskCount;
  if (n < 1 || n > diskset::kMaxDisks) return tooManyDisksRefusal(project, files);
  const diskset::SetLayout layout = setLayout(project, plan);
  std::uint32_t sizeCells = 0;  // wraps as the window's total does
  for (std::size_t row = 0; row < project.disks.size(); ++row) {
    if (auto refusal = rowRefusal(project, files, layout, row)) return refusal;
    sizeCells += static_cast<std::uint32_t>(diskset::blocksOf(*files.bytes[row]));
  }
  if (std::to_string(static_cast<std::int32_t>(sizeCells)) != project.totalBlocksText) {
    return Refusal{"The total of " + project.totalBlocksText + " blocks leaves out files that were missing "
                       "when the disks were packed. Re-pack first: a click on a row re-packs.",
                   "Files Changed"};
  }
  // The label as written before it is cut to 11 characters.
  const std::string whole = std::to_string(plan.byteTotal) + (n < 10 ? "0" : "") + project.diskCountText;
  if (plan.byteTotal < 0 || whole.size() > diskset::kMaxLabelLength) {
    return Refusal{"The project holds " + std::to_string(plan.byteTotal) +
                       " bytes to install. The label of disk 1 holds at most 999999999 bytes "
                       "beside the disk count in its 11 characters, so the copy batch is not written.",
                   "Project Too Large"};
  }
  if (auto refusal = installerTooLargeRefusal(project, plan, files)) return refusal;
  if (auto refusal = sameNameRefusal(project, plan, layout)) return refusal;
  if (auto refusal = unfitDisksRefusal(project, files, layout)) return refusal;
  if (plan.installerRow >= 0 && plan.byteTotal > diskset::kMaxShortLabelBytes && !files.installerReadsLongLabels) {
    return Refusal{"The project holds " + std::to_string(plan.byteTotal) + " bytes to install, more than " +
                       std::to_string(diskset::kMaxShortLabelBytes) +
                       ". Row " + std::to_string(plan.installerRow + 1) + " (" +
                       cell(project.paths, static_cast<std::size_t>(plan.installerRow)) +
                       ") is an installer that reads the label of disk 1 as a 32-bit number: it "
                       "would take this set for one disk and install disk 1 only. Use the "
                       "installer that comes with this builder.",
                   "Installer Too Old"};
  }
  return std::nullopt;
}

std::string batchText(const BatchProject& project, const BatchPlan& plan, bool choiceEnding) {
  std::string out;
  auto line = [&out](const std::string& text) {
    out += text;
    out += "\r\n";
  };
  line("@Echo Off");
  line(":Start");
  line("Echo Insert Disk 1");
  line("Pause");
  line("Echo Labelling the Disk.");
  const diskset::SetLayout layout = setLayout(project, plan);
  line("Label A: " + layout.label(1) + " > Nul");
  const std::int32_t n = layout.diskCount();
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::size_t row : layout.rowsOf(j)) {
      const std::string& path = cell(project.paths, row);
      const std::string name = dos::extractFileName(path);
      line("Echo Copying " + name);
      line(copyLineText(path));
      if (layout.readOnly(row)) {
        line("Echo Marking " + name + " as Installable.");
        line("Attrib A:\\" + name + " +R > Nul");
      }
    }
    if (j < n) {
      line("Echo Insert Disk " + std::to_string(j + 1));
      line("Pause");
      line("Echo Labelling the Disk.");
      line("Label A: " + layout.label(j + 1) + " > Nul");
    }
  }
  if (choiceEnding) {
    line("Choice Make more disks /tn,30");
    line("If ErrorLevel 2 Goto End");
    line("Goto Start");
    line(":End");
  } else {
    line("Echo Press <Ctrl> C to exit or...");
    line("Goto Start");
  }
  return out;
}

MkBatchCheck checkMkBatch(dos::Machine& machine, const std::string& projectFileName, const BatchProject& project) {
  MkBatchCheck check;
  check.refusal = collidingNamesRefusal(machine, projectFileName);
  if (check.refusal) return check;
  check.plan = planBatch(project);
  check.refusal = checkBatch(project, check.plan, examineFiles(machine, project, check.plan));
  const int row = check.plan.installerRow;
  check.installerAbsent = row < 0 || setLayout(project, check.plan).diskOf(static_cast<std::size_t>(row)) != 1;
  return check;
}

std::string batchFileName(const std::string& projectFileName) { return siblingName(projectFileName, "BAT"); }

// The top byte holds the DOS major version: 0x06160000 gives 6 and the Choice ending, while a 5
// there gives the plain loop, as Choice came with DOS 6.
bool choiceEndingFor(std::uint32_t getVersion) { return ((getVersion >> 24) & 0xFF) >= 6; }

// The plan has to come from this same project, since its label and disk count are used as they
// stand. The returned text is what was written.
std::string writeBatchFile(dos::Machine& machine, const std::string& projectFileName, const BatchProject& project,
                           const BatchPlan& plan, std::uint32_t getVersion) {
  std::string text = batchText(project, plan, choiceEndingFor(getVersion));
  dos::writeWholeFile(machine, batchFileName(projectFileName), text);
  return text;
}

}  // namespace diskpack
