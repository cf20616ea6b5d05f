#include "tools/mkset/make_set.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <memory>

#include "diskpack/arranged_list.h"
#include "diskpack/copy_batch.h"
#include "diskpack/extension_rule.h"
#include "diskpack/floppy_format.h"
#include "diskpack/project_files.h"
#include "platform/batch/command_interpreter.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/setup/standard_machine.h"
#include "platform/win/win_system.h"
#include "tools/mkset/image_digest.h"
#include "tools/mkset/packed_project.h"
#include "tools/mkset/row_faults.h"
#include "tools/mkset/set_folder.h"
#include "tools/mkset/unattended_console.h"

namespace mkset {

namespace {

constexpr std::uint32_t kFirstDosDay = 0x00210000;  // 1980-01-01 00:00
constexpr std::size_t kBootSector = 512;

// The DOS time of each disk of the set (index k - 1 for disk k): the newest
// of its own files' times. What a disk's writing stamps (its label, an
// entry before COPY gives it its source's time) takes it, so that no disk
// depends on the times of another disk's files.
std::vector<std::uint32_t> diskTimes(dos::Machine& machine, const diskpack::BatchProject& project,
                                     const diskset::SetLayout& layout) {
  std::vector<std::uint32_t> times;
  for (std::int32_t k = 1; k <= layout.diskCount(); ++k) {
    std::uint32_t newest = kFirstDosDay;
    for (std::size_t row : layout.rowsOf(k))
      if (row < project.paths.size()) newest = std::max(newest, machine.fileGetTime(project.paths[row]));
    times.push_back(newest);
  }
  return times;
}

std::string warningText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return std::string(e.what()) + ".";
  }
}

// Gives a finished image its serial number and describes it. The image is
// read once: its serial number comes from its bytes as the batch left them
// (serial number 0, so the content alone), its sum from the same bytes with
// the boot sector as the drive then wrote it.
DiskImage finishImage(const std::filesystem::path& outDir, const std::string& name) {
  const std::filesystem::path path = outDir / name;
  DiskImage disk{name, {}, {}, {}};
  std::string bytes = readHostFile(path);
  {
    dos::Fat12ImageDrive drive(path);
    drive.setSerialNumber(contentSerial(bytes));
    disk.label = drive.label();
    for (const dos::DirEntry& e : drive.list({}))
      if (!(e.attr & dos::faVolumeID)) disk.files.push_back(e);
  }
  const std::string boot = readHostFile(path, kBootSector);
  if (boot.size() != kBootSector || bytes.size() < kBootSector) dos::throwMachineError({"Cannot read ", path.native()});
  bytes.replace(0, kBootSector, boot);
  disk.sha256 = sha256Hex(bytes);
  return disk;
}

// The user's project put in the order that packs it onto the fewest disks
// of its format (or of `format`, which the arranged project then records)
// and saved under `to`; the arranged project's file name, or the refusal.
struct Arranged {
  std::string projectFileName;
  std::optional<std::string> refusal;
};
Arranged arrangeProject(dos::Machine& machine, const std::string& project, const std::string& to,
                        std::optional<int> format) {
  Arranged a;
  const std::string source = diskpack::projectFileName(machine.expandFileName(project));
  a.projectFileName = diskpack::projectFileName(machine.expandFileName(to));
  const diskpack::ProjectNames from = diskpack::projectNames(source);
  const diskpack::ProjectNames into = diskpack::projectNames(a.projectFileName);
  for (const std::string& mine : {into.project, into.pathList, into.flagList}) {
    for (const std::string& theirs : {from.project, from.pathList, from.flagList}) {
      const dos::FileIdentity id = machine.fileIdentity(mine);
      if (dos::upperCase(mine) == dos::upperCase(theirs) || (!id.empty() && id == machine.fileIdentity(theirs))) {
        a.refusal = "--arrange=" + to + " names the project " + source +
                    " itself; the arranged project is written beside it under another name, so that the "
                    "project keeps its order.";
        return a;
      }
    }
  }
  if (auto refusal = diskpack::collidingNamesRefusal(machine, a.projectFileName)) {
    a.refusal = refusal->text;
    return a;
  }
  diskpack::LoadedProject loaded;
  try {
    loaded = diskpack::readProject(machine, from);
  } catch (const dos::Exception& e) {
    dos::throwMachineError({source, ": ", e.what()});
  }
  // Named by the user's own row numbers, before anything is arranged or
  // saved.
  if (auto refusal = unmeasuredRowRefusal(machine, loaded.paths, diskpack::measureRows(machine, loaded.paths))) {
    a.refusal = *refusal;
    return a;
  }
  // Saved as the builder saves it: with the index of the format it is
  // packed for, -1 when none was chosen (a project file without an index
  // reads as 0 but chose none).
  loaded.header.formatIndex = format ? *format : diskpack::chosenFormatOf(loaded.header);
  if (format) loaded.header.formatText = diskpack::kFloppyFormats[static_cast<std::size_t>(*format)].text;
  const diskpack::ArrangedList arranged =
      diskpack::arrangeList(machine, loaded.paths, diskpack::floppyFormat(loaded.header.formatIndex));
  diskpack::reorderColumn(loaded.paths, arranged.order);
  diskpack::reorderColumn(loaded.flags, arranged.order);
  diskpack::saveProjectFiles(machine, into, diskpack::projectFileText(loaded.header), loaded.paths.Text(),
                             loaded.flags.Text());
  return a;
}

void writeSums(const std::filesystem::path& folder, const std::vector<DiskImage>& disks) {
  const std::filesystem::path file = folder / kSumsFile;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const DiskImage& d : disks) out << d.sha256 << "  " << d.image << "\n";
  out.close();
  if (!out) dos::throwMachineError({"Cannot write ", file.native()});
}

// Why outDir cannot take a set now: it holds images or sums already (once
// the leftovers of killed makers are swept away). Nothing when it can.
std::optional<std::string> takenFolderRefusal(const std::filesystem::path& outDir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(outDir, ec)) return std::nullopt;
  const FolderLock lock(outDir);
  sweepDeadMakers(outDir, lock);
  const auto taken = takenSetName(outDir);
  if (!taken) return std::nullopt;
  if (*taken == kSumsFile)
    return outDir.string() + " already holds " + kSumsFile +
           ": a set is made into a folder without one, so that no sums of another set are replaced.";
  return outDir.string() + " already holds images (" + *taken +
         "): a set is made into a folder without any, so that its images are the set's alone.";
}

// One pass of the copy batch onto blank images in drive A:, a set of
// `disks`: the images in the order they were put in, whether the batch
// ended as the pass of one whole set ends, and what it showed.
struct BatchRun {
  std::vector<std::string> images;
  bool ended = false;
  std::string transcript;
};
BatchRun runOntoBlanks(dos::Machine& machine, dos::FloppyDrive& floppy, const std::string& batchText,
                       const std::vector<std::uint32_t>& diskTimes, bool choiceEnding, const MakeOptions& options) {
  const auto disks = static_cast<std::int32_t>(diskTimes.size());
  BatchRun run;
  const auto progress = [&](const std::string& line) {
    if (options.progress && !run.images.empty())
      options.progress("disk " + std::to_string(run.images.size()) + " of " + std::to_string(disks) + ": " + line);
  };
  UnattendedConsole console(progress);
  batch::SystemClock clock;
  batch::CommandInterpreter interpreter(machine, console, clock);
  bool secondPass = false;
  setup::feedBlankDisks(
      interpreter, machine, 'A',
      [&](const std::string& image) {
        run.images.push_back(image);
        floppy.setFixedTime(diskTimes[run.images.size() - 1]);
        progress(image + " is in drive A:");
      },
      setup::OneSet{disks, [&] { secondPass = true; }});
  try {
    interpreter.runText(batchText);
  } catch (...) {
    floppy.eject();
    throw;
  }
  floppy.eject();
  // What counts is that the batch made every disk. The MS-DOS 5 ending's
  // message line holds "<Ctrl>", which COMMAND.COM reads as input from a
  // file Ctrl, so DOS itself answers it with "File not found": with that
  // ending an error after the last disk is the batch's own. The images are
  // not read back to be checked: --verify does that when asked.
  run.ended = (choiceEnding ? interpreter.outcome().succeeded() : secondPass) &&
              run.images.size() == static_cast<std::size_t>(disks);
  run.transcript = console.transcript();
  return run;
}

}  // namespace

MadeSet makeSet(win::MachineSetup& setup, const std::string& project, const std::filesystem::path& outDir,
                const MakeOptions& options) {
  MadeSet made;
  dos::Machine& machine = *setup.machine;
  if ((made.refusal = takenFolderRefusal(outDir))) return made;

  std::string source = project;
  if (options.arrangeTo) {
    const Arranged arranged = arrangeProject(machine, project, *options.arrangeTo, options.format);
    if ((made.refusal = arranged.refusal)) return made;
    source = arranged.projectFileName;
  }
  const PackedProject packed = loadPackedProject(machine, source, options.format);
  made.projectFileName = packed.projectFileName;
  if (packed.repack.unmeasured) made.warnings.push_back(diskpack::invalidFilesText(packed.repack));
  if (packed.repack.failure) made.warnings.push_back(warningText(packed.repack.failure));
  // Before the plan, which would read the blank cells of such rows as
  // numbers.
  if ((made.refusal = unmeasuredRowRefusal(machine, packed.loaded.paths, packed.measured))) return made;
  const diskpack::BatchProject batch = packed.batchProject();
  const diskpack::MkBatchCheck check = diskpack::checkMkBatch(machine, packed.projectFileName, batch);
  if (check.refusal) {
    made.refusal = check.refusal->text;
    return made;
  }
  if (check.installerAbsent && !options.noInstaller) {
    made.refusal = std::string(diskpack::kInstallerQuestion) +
                   " (no install.exe row lies on disk 1; --arrange=DOSPATH puts it first, --no-installer makes "
                   "the set without it)";
    return made;
  }

  win::RecordingStarter starter;
  const win::WinSystem system(machine, setup.windowsDir, setup.dosVersion, starter);
  // The batch is run as written; its text is taken from here rather than
  // read back, so that another run writing the same batch beside the
  // project meanwhile cannot cut it short.
  const std::string batchText =
      diskpack::writeBatchFile(machine, packed.projectFileName, batch, check.plan, system.GetVersion());

  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  // The set is made where no other program writes, and moved into outDir
  // whole once it is checked.
  PrivateSetFolder own(outDir);
  auto floppy = std::make_shared<dos::FloppyDrive>(own.setFolder(), packed.layout());
  const diskset::SetLayout layout = diskpack::setLayout(batch, check.plan);
  floppy->setBlankSerial(0);
  floppy->setCreationStamps(setup::dosKeepsCreationStamps(setup.dosVersion));
  machine.mount('A', floppy);
  const BatchRun run = runOntoBlanks(machine, *floppy, batchText, diskTimes(machine, batch, layout),
                                     diskpack::choiceEndingFor(system.GetVersion()), options);
  if (!run.ended) {
    made.refusal = "The copy batch " + diskpack::batchFileName(packed.projectFileName) +
                   " stopped before it had made the set; the images it wrote are removed.";
    made.transcript = run.transcript;
    return made;
  }
  for (const std::string& image : run.images) made.disks.push_back(finishImage(own.setFolder(), image));
  writeSums(own.setFolder(), made.disks);
  std::vector<std::string> names = run.images;
  names.push_back(kSumsFile);
  if ((made.refusal = own.publish(names))) made.disks.clear();
  return made;
}

}  // namespace mkset
