#include "diskpack/allocation.h"

#include "diskpack/floppy_format.h"
#include "diskset/disk_set.h"

namespace diskpack {

Measurement measureFile(dos::Machine& machine, const std::string& path) {
  Measurement m;
  // One look at the file's entry gives its size. A file that is there but
  // cannot be read is measured so: MkBatch, which opens every file the set
  // copies, refuses it. What is no plain file (a directory, a device), an
  // entry that cannot be looked at, and a size too large for an entry to
  // tell exactly are opened as before.
  try {
    const dos::DirEntry entry = machine.fileEntry(path);
    if (entry.size <= kMaxFileBytes) {
      m.opened = true;
      m.bytes = static_cast<std::int64_t>(entry.size);
      m.blocks = diskset::blocksOf(m.bytes);
      return m;
    }
  } catch (const dos::EInOutError& e) {
    if (e.errorCode == dos::kFileNotFound || e.errorCode == dos::kPathNotFound) {
      m.error = std::current_exception();
      return m;
    }
  } catch (...) {
    // Tried again by opening, which tells the same failure as it always did.
  }
  std::unique_ptr<dos::File> file;
  try {
    file = machine.fileOpen(path, dos::fmOpenRead);
  } catch (...) {
    m.error = std::current_exception();
    return m;
  }
  m.opened = true;
  try {
    const std::uint64_t size = file->size64();
    file->close();
    if (size > kMaxFileBytes) {
      m.tooLarge = size;
    } else {
      m.bytes = static_cast<std::int64_t>(size);
      m.blocks = diskset::blocksOf(m.bytes);
    }
  } catch (...) {
    m.error = std::current_exception();
  }
  return m;
}

std::string tooLargeText(const std::string& path, std::uint64_t bytes) {
  return path + " is " + std::to_string(bytes) + " bytes. The builder counts files of up to " +
         std::to_string(kMaxFileBytes) + " bytes, and a floppy holds far less.";
}

std::string invalidFilesText(const RepackOutcome& outcome) {
  std::string text = kInvalidFilesWarning;
  for (const std::string& line : outcome.tooLarge) text += "\n" + line;
  return text;
}

bool diskHolds(std::int64_t usedBlocks, int files, std::int32_t blocks, std::int32_t capacity, int maxFiles) {
  return usedBlocks + blocks <= capacity && files < maxFiles;
}

std::int32_t allocationStep(Packing p, std::int32_t blocks, std::int32_t diskBlocks) {
  p.totalBlocks = add32(p.totalBlocks, blocks);
  const int k = p.used.Count();
  p.files.resize(static_cast<std::size_t>(k), 0);  // one count per per-disk row
  if (k > 0) {
    const std::int32_t lastUsed = diskset::strToInt(p.used[k - 1]);
    if (diskHolds(lastUsed, p.files[k - 1], diskBlocks, p.capacity, p.maxFiles)) {
      const std::int32_t lastFree = diskset::strToInt(p.free[k - 1]);
      p.used.setStrings(k - 1, std::to_string(add32(lastUsed, diskBlocks)));
      p.free.setStrings(k - 1, std::to_string(sub32(lastFree, diskBlocks)));
      p.files[k - 1] += 1;
      return k;
    }
  }
  p.used.Add(std::to_string(diskBlocks));
  p.free.Add(std::to_string(sub32(p.capacity, diskBlocks)));
  p.files.push_back(1);
  return k + 1;
}

void allocateRow(ProjectColumns c, const diskset::DiskFormat& format, int row, std::int64_t bytes) {
  const std::int32_t disk =
      allocationStep(Packing{c.totalBlocks, capacityOf(format), c.used, c.free, c.diskFiles, format.rootFiles()},
                     diskset::blocksOf(bytes), diskBlocksOf(format, bytes));
  c.diskCountText = std::to_string(disk);
  if (row < c.disks.Count()) {
    c.disks.setStrings(row, c.diskCountText);
  } else {
    c.disks.Add(c.diskCountText);
  }
}

std::vector<Measurement> measureRows(dos::Machine& machine, const ui::TStrings& paths) {
  std::vector<Measurement> rows;
  rows.reserve(static_cast<std::size_t>(paths.Count()));
  // The rows are measured as one look at the files: the drives take what
  // the host told them of changes once for all of them.
  const dos::Machine::LookupHold hold(machine);
  for (int r = 0; r < paths.Count(); ++r) rows.push_back(measureFile(machine, paths[r]));
  return rows;
}

RepackOutcome packMeasured(const diskset::DiskFormat& format, ProjectColumns c,
                           const std::vector<Measurement>& measured) {
  RepackOutcome outcome;
  c.totalBlocks = 0;
  c.used.Clear();
  c.free.Clear();
  c.diskFiles.clear();
  const int rows = c.paths.Count();
  for (int r = 0; r < rows; ++r) {
    const Measurement& m = measured[static_cast<std::size_t>(r)];
    if (!m.blocks) {
      // Such a row keeps its cells; it needs a blank one where it has none.
      outcome.unmeasured = true;
      if (m.tooLarge) outcome.tooLarge.push_back(tooLargeText(c.paths[r], *m.tooLarge));
      if (m.opened && !outcome.failure) outcome.failure = m.error;
      if (c.sizes.Count() <= r) c.sizes.Add("");
      if (c.disks.Count() <= r) c.disks.Add("");
      continue;
    }
    c.lastFileBlocks = *m.blocks;
    const std::string text = std::to_string(c.lastFileBlocks);
    if (r < c.sizes.Count()) {
      c.sizes.setStrings(r, text);
    } else {
      c.sizes.Add(text);
    }
    allocateRow(c, format, r, m.bytes);
  }
  while (c.disks.Count() > rows) c.disks.Delete(c.disks.Count() - 1);
  while (c.sizes.Count() > rows) c.sizes.Delete(c.sizes.Count() - 1);
  return outcome;
}

RepackOutcome repack(dos::Machine& machine, const diskset::DiskFormat& format, ProjectColumns c) {
  return packMeasured(format, c, measureRows(machine, c.paths));
}

}  // namespace diskpack
