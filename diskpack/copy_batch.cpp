#include "diskpack/copy_batch.h"

#include <cstring>

#include "diskpack/floppy_format.h"
#include "diskset/disk_set.h"
#include "platform/dos/dos_path.h"

namespace diskpack {

namespace {

constexpr std::int64_t kMaxLabelBytes = 21474816;

std::string cell(const std::vector<std::string>& column, std::size_t row) {
  return row < column.size() ? column[row] : std::string();
}

// The disk a row belongs to: its disk cell as exactly the decimal text of
// some j in 1..n; 0 when none.
std::int32_t diskOf(const BatchProject& p, std::size_t row, std::int32_t n) {
  auto value = diskset::parseInt32(cell(p.disks, row));
  if (!value || *value < 1 || *value > n || std::to_string(*value) != cell(p.disks, row)) return 0;
  return *value;
}

}  // namespace

BatchPlan planBatch(const BatchProject& project) {
  BatchPlan plan;
  std::vector<std::string> paths(project.paths.begin(),
                                 project.paths.begin() + std::min(project.paths.size(), project.disks.size()));
  plan.installerRow = diskset::findInstallerRow(paths);
  diskset::ProjectLabel label =
      diskset::firstDiskLabelOf(paths, project.sizes, project.totalBlocksText, project.diskCountText);
  plan.label = label.label;
  plan.diskCount = diskset::strToInt(project.diskCountText);
  std::int64_t blocks = diskset::strToInt(project.totalBlocksText);
  if (plan.installerRow >= 0) blocks -= diskset::strToInt(cell(project.sizes, plan.installerRow));
  plan.byteTotal = blocks * diskset::kBlockBytes;
  return plan;
}

bool isBatchSafePath(const std::string& path) {
  // Redirection, pipe, separators, wildcards, batch variables and the
  // characters DOS refuses in a name.
  static const char* const kRefused = " \t\"%*+,/;<=>?[]|";
  if (dos::extractFileName(path).empty()) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 32 || c == 127) return false;
    if (c == ':' && i != 1) return false;
    if (std::strchr(kRefused, c) != nullptr) return false;
  }
  return true;
}

std::optional<Refusal> checkBatch(const BatchProject& project, const BatchPlan& plan) {
  const std::int32_t n = plan.diskCount;
  if (n < 1 || n > diskset::kMaxDisks) {
    return Refusal{"The project needs " + project.diskCountText +
                       " disks. The label of disk 1 can tell the installer at most 99 disks, "
                       "so the copy batch is not written.",
                   "Too Many Disks"};
  }
  if (plan.byteTotal < 0 || plan.byteTotal > kMaxLabelBytes) {
    return Refusal{"The project holds " + std::to_string(plan.byteTotal) +
                       " bytes to install. The label of disk 1 can tell the installer at most "
                       "21474816 bytes, so the copy batch is not written.",
                   "Project Too Large"};
  }
  std::vector<std::int64_t> blocks(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> files(static_cast<std::size_t>(n) + 1, 0);
  for (std::size_t row = 0; row < project.disks.size(); ++row) {
    std::int32_t j = diskOf(project, row, n);
    if (j == 0) continue;
    const std::string& path = cell(project.paths, row);
    if (!isBatchSafePath(path)) {
      return Refusal{"Row " + std::to_string(row + 1) + " (" + path +
                         ") cannot be copied by the batch: its path names no file, or holds a "
                         "character that DOS would read as part of the command. Rename the "
                         "file or delete the row.",
                     "Unusable Path"};
    }
    blocks[j] += diskset::strToInt(cell(project.sizes, row));
    files[j] += 1;
  }
  for (std::int32_t j = 1; j <= n; ++j) {
    if (blocks[j] > kFloppyDataBlocks) {
      return Refusal{"Disk " + std::to_string(j) + " is given " + std::to_string(blocks[j]) +
                         " blocks, more than the 2847 a 1.44M floppy holds. Move or delete "
                         "files so that every disk fits.",
                     "Disk Too Full"};
    }
    if (files[j] > kFloppyRootFiles) {
      return Refusal{"Disk " + std::to_string(j) + " is given " + std::to_string(files[j]) +
                         " files, more than the 223 the root directory of a 1.44M floppy holds "
                         "beside its label.",
                     "Too Many Files"};
    }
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
  line("Label A: " + plan.label + " > Nul");
  const std::int32_t n = plan.diskCount;
  for (std::int32_t j = 1; j <= n; ++j) {
    const std::string number = std::to_string(j);
    for (std::size_t row = 0; row < project.disks.size(); ++row) {
      if (project.disks[row] != number) continue;
      const std::string& path = cell(project.paths, row);
      const std::string name = dos::extractFileName(path);
      line("Echo Copying " + name);
      line("Copy " + path + " A:\\" + name + " > Nul");
      if (cell(project.flags, row) == "Y") {
        line("Echo Marking " + name + " as Installable.");
        line("Attrib A:\\" + name + " +R > Nul");
      }
    }
    if (j < n) {
      line("Echo Insert Disk " + std::to_string(j + 1));
      line("Pause");
      line("Echo Labelling the Disk.");
      line("Label A: " + std::to_string(j + 1) + " > Nul");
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

}  // namespace diskpack
