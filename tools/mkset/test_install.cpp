/*
 * Proves a disk set by running its installer in a scratch folder and comparing the outcome with
 * what the project's layout predicts. testInstall drives it: expectedFiles works out the
 * prediction, Scratch owns the folder, checkAccount judges the installer's report and Inspection
 * looks at the files and the desktop. Differences become lines in one shared TestInstall and do
 * not stop the checks, while host failures throw. Two steps depend on order: the result's disk
 * rows must exist before Inspection counts against them, and the desktop entries must be read
 * before the installer changes them.
 */
#include "tools/mkset/test_install.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "diskpack/copy_batch.h"
#include "diskset/disk_set.h"
#include "install/settings_block.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/text_file.h"
#include "platform/progman/program_manager.h"
#include "platform/setup/standard_machine.h"
#include "platform/win/default_machine.h"
#include "platform/win/ini_file.h"
#include "tools/mkset/image_digest.h"
#include "tools/mkset/installer_run.h"
#include "tools/mkset/row_faults.h"

namespace mkset {

namespace {

namespace fs = std::filesystem;

// The receiving user's machine: C: a hard disk with Windows, A: the floppy
// drive the set is read from.
constexpr const char* kScratchProfile =
    "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\nDosVersion=6.22\r\nProgramManager=yes\r\nCurrentDrive=C\r\n"
    "[Drive A]\r\nKind=floppy\r\nPath=floppies\r\n"
    "[Drive C]\r\nKind=folder\r\nPath=c\r\nLabel=VELA\r\n";


// The stream is tested after close(), because buffered bytes may reach the disk only then; testing
// earlier could miss a full disk.
void writeHost(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) dos::throwMachineError({"Cannot write ", file.native()});
}

// The scratch folder, removed with what it holds unless kept.
class Scratch {
 public:
  Scratch() {
    // mkdtemp overwrites the six X's in place, so the name must be a writable string, and path_
    // takes it only after the call has succeeded.
    std::string name = (fs::temp_directory_path() / "mkset-install-XXXXXX").string();
    if (!::mkdtemp(name.data())) dos::throwMachineError({"Cannot make a folder in ", fs::temp_directory_path().native()});
    path_ = name;
  }
  // Runs during unwinding too, so removal uses the error_code overload, which reports a failure
  // there instead of throwing a filesystem error out of the destructor.
  ~Scratch() {
    std::error_code ec;
    if (!keep_) fs::remove_all(path_, ec);
  }
  // A copy would be a second owner, and the first of the two destroyed would remove the folder
  // under the other.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  fs::path path_;
  bool keep_ = false;
};

// One file the set installs: the row whose copy is the last made of its
// name (a later copy replaces an earlier one), and its disk.
struct Installed {
  // Index into the project's paths, which names the source the installed bytes are compared with.
  std::size_t row;
  // Counted from 1; a fault in the file is charged to this disk.
  std::int32_t disk;
};

// What the set installs, in the order the destination's directory gets
// the names (a name keeps the place of its first copy).
struct Expected {
  std::vector<std::string> order;
  std::map<std::string, Installed> files;
  std::vector<std::size_t> filesOfDisk;  // index k - 1
};

// Walks the disks in order and lets later rows overwrite earlier ones. If A.DAT is row 2 on disk 1
// and row 7 on disk 3, order holds it once, at its first place, and files gives row 7, disk 3.
// Both disks still count it in filesOfDisk.
Expected expectedFiles(const diskpack::BatchProject& project, const diskset::SetLayout& layout) {
  Expected e;
  for (std::int32_t k = 1; k <= layout.diskCount(); ++k) {
    // Used as a set: its size is the disk's file count, so two rows of one disk with the same name
    // count once.
    std::map<std::string, bool> onDisk;
    for (std::size_t row : layout.rowsOf(k)) {
      const std::string name = dos::cutTo83(dos::extractFileName(project.paths[row]));
      // The installer is left out of the prediction, so a copy of it in the destination would be
      // reported as no file of the set.
      if (name == diskset::kInstallerName) continue;
      onDisk[name] = true;
      // This test must precede the assignment below, which creates the entry; the other way round
      // order would stay empty.
      if (!e.files.count(name)) e.order.push_back(name);
      e.files[name] = Installed{row, k};
    }
    e.filesOfDisk.push_back(onDisk.size());
  }
  return e;
}

// A file name inside a DOS directory: one backslash between them.
std::string joinPath(const std::string& dir, const std::string& name) {
  // A root keeps its own backslash: "C:\" and "A.DAT" give "C:\A.DAT", as "C:\VELA" gives
  // "C:\VELA\A.DAT". The empty() test comes first because back() on an empty string is undefined.
  return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

bool isPicture(const std::string& name) {
  const std::string ext = dos::extractFileExt(name);
  return ext == ".BMP" || ext == ".SCR";
}

// The string is cut to the count read() returns, so a short read yields fewer bytes rather than a
// tail of NULs.
std::string readEntry(dos::Fat12ImageDrive& disk, const std::string& name) {
  auto file = disk.open({name}, dos::OpenAccess::Read);
  std::string bytes(file->size(), '\0');
  bytes.resize(file->read(bytes.data(), bytes.size()));
  return bytes;
}

// The desktop entries the install may change, as they stand.
struct DesktopEntries {
  std::string wallpaper, screenSaver, active, timeout;
};

// Called before and after the run. The default "(none)" stands for an absent entry, so one that
// was absent and stays absent compares equal, and a report shows it apart from an empty value.
DesktopEntries desktopEntries(dos::Machine& machine, const std::string& windowsDir) {
  auto ini = [&](const char* section, const char* key, const char* file) {
    return win::GetPrivateProfileString(machine, windowsDir, section, key, "(none)", file);
  };
  return {ini("Desktop", "Wallpaper", "WIN.INI"), ini("Boot", "SCRNSAVE.EXE", "SYSTEM.INI"),
          ini("Windows", "ScreenSaveActive", "WIN.INI"), ini("Windows", "ScreenSaveTimeOut", "WIN.INI")};
}

// Each word brings a leading space and substr(1) drops the first: read-only with archive gives
// "read-only archive". No bits at all give "none", which also keeps substr away from an empty
// string.
std::string attributesText(int attr) {
  std::string text;
  if (attr & dos::faReadOnly) text += " read-only";
  if (attr & dos::faHidden) text += " hidden";
  if (attr & dos::faSysFile) text += " system";
  if (attr & dos::faArchive) text += " archive";
  return text.empty() ? "none" : text.substr(1);
}

// Checks the scratch machine after the run; adds the faults, counting each
// file's against its disk.
class Inspection {
 public:
  // Keeps references only, so all five arguments must outlive the object, and result.disks must
  // already have a row for every disk the expected files name.
  Inspection(dos::Machine& source, const diskpack::BatchProject& project, const diskset::SetLayout& layout,
             const Expected& expected, TestInstall& result)
      : source_(source), project_(project), layout_(layout), expected_(expected), result_(result) {}

  // Works in two directions: first each expected file is looked up, then the destination is listed
  // for names nobody expected. Faults are differences, not files, so one file can add two.
  void files(dos::Machine& m, const std::string& windowsDir, const std::string& dest) {
    for (const std::string& name : expected_.order) {
      const Installed& file = expected_.files.at(name);
      const std::string& path = project_.paths[file.row];
      std::string bytes;
      // An unreadable source leaves nothing to compare with, so it is recorded and the next file
      // is tried. Reads from the scratch machine stand outside this try, and their exceptions
      // leave the method.
      try {
        bytes = dos::readWholeFile(source_, path);
      } catch (const dos::Exception& e) {
        fault(file.disk, name + ": its source " + path + " cannot be read: " + e.what());
        continue;
      }
      const std::string installed = joinPath(dest, name);
      if (isPicture(name)) {
        const std::string copy = joinPath(windowsDir, name);
        if (!m.fileExists(copy))
          fault(file.disk, name + " is not in the Windows directory " + windowsDir);
        else if (dos::readWholeFile(m, copy) != bytes)
          fault(file.disk, copy + " differs from " + path);
        // Tested whatever became of the Windows copy: a picture missing there and still here
        // counts twice. The listing below would not catch it, since its name is an expected one.
        if (m.fileExists(installed)) fault(file.disk, installed + " is left beside its copy in " + windowsDir);
        continue;
      }
      if (!m.fileExists(installed)) {
        fault(file.disk, name + " (" + path + ") is not installed in " + dest);
        continue;
      }
      if (dos::readWholeFile(m, installed) != bytes) fault(file.disk, installed + " differs from " + path);
      // The read-only attribute marks an installable file on its disk; the
      // installer clears it once the file has its item.
      const int attr = m.fileGetAttr(installed) & (dos::faReadOnly | dos::faHidden | dos::faSysFile | dos::faArchive);
      // The mask above drops other bits, so equality means archive set and read-only, hidden and
      // system clear. A file whose bytes differ still gets this check.
      if (attr != dos::faArchive)
        fault(file.disk, installed + " is installed " + attributesText(attr) + ", not archive only");
    }
    dos::SearchRec rec;
    // Directories and hidden or system entries are asked for as well, so that an unexpected one is
    // reported too.
    const int all = dos::faReadOnly | dos::faHidden | dos::faSysFile | dos::faDirectory | dos::faArchive;
    for (int found = m.findFirst(joinPath(dest, "*.*"), all, rec); found == 0; found = m.findNext(rec)) {
      if (rec.name == "." || rec.name == ".." || (rec.attr & dos::faVolumeID)) continue;
      if (!expected_.files.count(rec.name)) general(joinPath(dest, rec.name) + " is installed, but is no file of the set");
    }
    m.findClose(rec);
  }

  // Derives the wanted group items and INI values from the expected files, then compares. An entry
  // the set has no reason to change must equal its value in `before`.
  void desktop(dos::Machine& m, const std::string& windowsDir, const std::string& dest,
               const std::string& groupName, std::optional<std::uint16_t> delay, const DesktopEntries& before) {
    std::vector<std::string> items;
    std::string lastBmp, lastScr;
    for (const std::string& name : expected_.order) {
      if (layout_.readOnly(expected_.files.at(name).row)) items.push_back(dest + "\\" + name);
      const std::string ext = dos::extractFileExt(name);
      // The last one in expected_.order wins, and a repeated name keeps its first place there:
      // LOGO.BMP, SKY.BMP, LOGO.BMP makes SKY.BMP the wallpaper.
      if (ext == ".BMP") lastBmp = name;
      if (ext == ".SCR") lastScr = name;
    }
    progman::ProgramManager pm(m, windowsDir);
    if (auto group = pm.group(groupName)) {
      std::vector<std::string> got;
      for (const progman::ProgmanItem& item : group->items) got.push_back(item.command);
      std::vector<std::string> want = items;
      // set_difference needs both lists sorted. It also respects repeats: an item present twice
      // but wanted once leaves one in `extra`.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      std::vector<std::string> missing, extra;
      std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
      std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
      for (const std::string& item : missing) general("the group \"" + groupName + "\" has no item " + item);
      for (const std::string& item : extra) general("the group \"" + groupName + "\" has an item " + item + " of no read-only file");
    } else {
      general("Program Manager has no group \"" + groupName + "\", the settings block's");
    }
    const DesktopEntries now = desktopEntries(m, windowsDir);
    const auto entry = [&](const std::string& what, const std::string& got, const std::string& want) {
      if (got != want) general(what + " is \"" + got + "\", not \"" + want + "\"");
    };
    // The wallpaper is expected as a bare name, LOGO.BMP, but the screen saver below with its
    // directory, such as C:\WINDOWS\STARS.SCR.
    entry("WIN.INI [Desktop] Wallpaper", now.wallpaper, lastBmp.empty() ? before.wallpaper : lastBmp);
    entry("SYSTEM.INI [Boot] SCRNSAVE.EXE", now.screenSaver,
          lastScr.empty() ? before.screenSaver : windowsDir + "\\" + lastScr);
    entry("WIN.INI [Windows] ScreenSaveActive", now.active, lastScr.empty() ? before.active : "1");
    // Without a delay from the settings block there is no value to hold the entry to, so it is not
    // compared.
    if (delay)
      entry("WIN.INI [Windows] ScreenSaveTimeOut", now.timeout, lastScr.empty() ? before.timeout : std::to_string(*delay));
  }

  // Disk numbers start at 1 and the rows at 0, hence the subtraction; the line begins with the
  // image path the caller gave.
  void fault(std::int32_t disk, const std::string& text) {
    InstalledDisk& d = result_.disks[static_cast<std::size_t>(disk - 1)];
    ++d.faults;
    result_.faults.push_back(d.image + ": " + text);
  }
  // For differences no single disk answers for: the run then has faults though the disk counts
  // stay unchanged.
  void general(const std::string& text) { result_.faults.push_back(text); }

 private:
  dos::Machine& source_;
  const diskpack::BatchProject& project_;
  const diskset::SetLayout& layout_;
  const Expected& expected_;
  TestInstall& result_;
};

// What the installer's settings block gives the desktop; a block that is
// missing or cannot be read is a fault of the set.
struct BlockValues {
  std::string groupName;
  std::optional<std::uint16_t> delay;
};

// Reports problems into `faults` and returns what it could get, so the installer is still run. An
// unreadable delay leaves the group name usable.
BlockValues blockValues(const std::string& installer, const std::string& firstImage, std::vector<std::string>& faults) {
  BlockValues values;
  const auto at = install::findSettingsBlock(installer);
  if (!at) {
    faults.push_back(std::string(diskset::kInstallerName) + " of " + firstImage + " holds no settings block");
    return values;
  }
  const install::SettingsBlock block(reinterpret_cast<const std::uint8_t*>(installer.data()) + *at,
                                     install::kSettingsBlockSize);
  // The combo box keeps what stands before a NUL.
  values.groupName = install::groupNameField(block).c_str();
  try {
    values.delay = install::screenSaverDelay(block);
  } catch (const dos::Exception&) {
    faults.push_back("the settings block's screen-saver delay \"" +
                     std::string(install::fieldBytes(block, install::kDelayField).c_str()) + "\" is not a number");
  }
  return values;
}

// The installer's own account: it asked for disks 2 to n in order and
// nothing else, and its gauge ended full.
void checkAccount(const InstallerDump& dump, std::size_t n, std::vector<std::string>& faults) {
  // For three disks the list is "Insert Disk 2 of 3", "Insert Disk 3 of 3"; for one disk it is
  // empty, and any question is a fault.
  std::vector<std::string> prompts;
  for (std::size_t k = 2; k <= n; ++k) prompts.push_back("Insert Disk " + std::to_string(k) + " of " + std::to_string(n));
  std::size_t prompt = 0;
  for (const std::string& asked : dump.asked) {
    // Only the next prompt due matches. If disk 3 is asked for before disk 2 and not again, disk 3
    // is reported twice: as an unexpected question here and as a prompt not asked below.
    if (prompt < prompts.size() && asked == prompts[prompt]) {
      ++prompt;
      continue;
    }
    faults.push_back("the installer asked \"" + asked + "\"");
  }
  for (; prompt < prompts.size(); ++prompt) faults.push_back("the installer did not ask \"" + prompts[prompt] + "\"");
  const auto gauge = dump.texts.find("Gauge1");
  if (gauge == dump.texts.end() || gauge->second != "100")
    faults.push_back("the installer's gauge ended at " +
                     (gauge == dump.texts.end() ? std::string("nothing") : gauge->second) + ", not 100");
}

}  // namespace

// Early returns leave `inspected` false with the reason in `faults`.
TestInstall testInstall(dos::Machine& machine, const PackedProject& packed, const std::vector<fs::path>& images,
                        bool keep, int patienceSeconds) {
  TestInstall result;
  const auto general = [&](const std::string& text) { result.faults.push_back(text); };
  if (auto refusal = unmeasuredRowRefusal(machine, packed.loaded.paths, packed.measured)) {
    general(packed.projectFileName + ": " + *refusal);
    return result;
  }
  const diskpack::BatchProject project = packed.batchProject();
  const diskpack::BatchPlan plan = diskpack::planBatch(project);
  const diskset::SetLayout layout = diskpack::setLayout(project, plan);
  const auto n = static_cast<std::size_t>(layout.diskCount());
  // Must come before the loops below, which index images by disk number up to n.
  if (images.size() != n) {
    general("the set has " + std::to_string(n) + " disks, " + std::to_string(images.size()) + " images are given");
    return result;
  }
  const Expected expected = expectedFiles(project, layout);
  for (std::size_t k = 1; k <= n; ++k) result.disks.push_back({images[k - 1].string(), expected.filesOfDisk[k - 1], 0});

  Scratch scratch;
  // Set before any further work, so the folder survives an early return or an exception as well.
  if (keep) {
    scratch.keep();
    result.kept = scratch.path();
  }
  const fs::path& root = scratch.path();
  win::createMachineWithoutSample(root, root / "machine.ini");
  // Written after the machine is created and truncating, so this profile stands whatever the call
  // above put at that path.
  writeHost(root / "machine.ini", kScratchProfile);
  std::vector<std::string> later;
  // The copies take the standard names by position, whatever the given files are called, and the
  // run works on them instead of the originals. With three images, `later` holds the names for
  // disks 2 and 3.
  for (std::size_t k = 1; k <= n; ++k) {
    std::error_code ec;
    fs::copy_file(images[k - 1], root / "floppies" / dos::setImageName(static_cast<int>(k)), ec);
    if (ec) dos::throwMachineError({images[k - 1].native(), ": cannot be copied: ", ec.message()});
    if (k > 1) later.push_back(dos::setImageName(static_cast<int>(k)));
  }

  // The installer as disk 1 carries it.
  std::string installer;
  try {
    dos::Fat12ImageDrive first(root / "floppies" / dos::setImageName(1));
    installer = readEntry(first, diskset::kInstallerName);
  } catch (const dos::Exception& e) {
    general(images[0].string() + ": its " + diskset::kInstallerName + " cannot be read: " + e.what());
    return result;
  }
  // The installer runs as a host program, and a file made by a stream has no execute permission,
  // hence the chmod.
  writeHost(root / diskset::kInstallerName, installer);
  ::chmod((root / diskset::kInstallerName).c_str(), 0755);
  const BlockValues block = blockValues(installer, images[0].string(), result.faults);
  DesktopEntries before;
  {
    // The block closes this machine before the installer starts on the same folder.
    win::MachineSetup fresh = setup::openMachineProfile(root / "machine.ini");
    before = desktopEntries(*fresh.machine, fresh.windowsDir);
  }
  const InstallerRun ran =
      runInstallerHeadless(root / diskset::kInstallerName, root, root / "machine.ini", later, patienceSeconds);
  if (!ran.status) {
    general("the installer did not end by itself: " + ran.why);
    return result;
  }
  if (!ran.dump) {
    general("the installer ended with status " + std::to_string(*ran.status) + " and gave no account of its run" +
            (ran.log.empty() ? "" : ": " + ran.log));
    return result;
  }
  const InstallerDump& dump = *ran.dump;
  checkAccount(dump, n, result.faults);
  // The destination is read from the installer's own Edit1 text, not assumed; a missing entry
  // becomes "" and ends in the no-directory fault below.
  const auto edit = dump.texts.find("Edit1");
  const std::string dest = edit == dump.texts.end() ? "" : edit->second;

  win::MachineSetup receiving = setup::openMachineProfile(root / "machine.ini");
  dos::Machine& m = *receiving.machine;
  Inspection inspect(machine, project, layout, expected, result);
  if (dest.empty() || !m.directoryExists(dest)) {
    general("the installer made no destination directory" + (dest.empty() ? std::string() : " " + dest));
    return result;
  }
  result.inspected = true;
  // The files are looked up under the expanded path, whereas desktop() gets dest as the installer
  // gave it, because item commands are compared as text.
  inspect.files(m, receiving.windowsDir, m.expandFileName(dest));
  inspect.desktop(m, receiving.windowsDir, dest, block.groupName, block.delay, before);
  return result;
}

}  // namespace mkset
