// The install run behind the "Install" button: the destination, the first
// disk's label, every file of every disk copied with the gauge advancing,
// the prompt for each further disk; then desktop integration.

#include <memory>

#include "diskset/disk_set.h"
#include "install/destination_check.h"
#include "install/file_copy.h"
#include "install/install_form.h"
#include "install/progman_commands.h"
#include "install/progress.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_replace.h"

namespace install {

namespace {

// GetWindowsDirectory fills a buffer of 190 characters, its NUL included.
constexpr std::size_t kWindowsDirBuffer = 190;

std::string joinName(const std::string& dir, const std::string& name) {
  // A root destination ("C:\") takes the name without a second "\".
  return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

}  // namespace

void TForm1::Button1Click(ui::TComponent*) {
  // A start that stopped left design-time texts and a half-set window (a
  // destination "Edit1", a group "ComboBox1"): nothing is installed from
  // it. The user is told why, and the installer ends.
  if (!startProblem_.empty()) {
    MessageBox(startProblem_ + ".", application().Title(), ui::MB_OK | ui::MB_ICONSTOP);
    Close();
    return;
  }
  // The destination is made a full path once, here, while the current
  // directory is still the one the user sees: the run enters the source
  // root before it copies, and creating, copying, attributes and the
  // desktop all use this one path. A full path stays as typed, so that
  // Program Manager gets the text the user gave.
  dos::Machine& machine = application().machine();
  const std::string text = Edit1.Text();
  const bool full = text.size() >= 3 && text[1] == ':' && text[2] == '\\';
  destination_ = full || text.empty() ? text : machine.expandFileName(text);
  // A destination on the source drive (under its letter or another one
  // that stands on its disks), one too long for the copies, or a group name
  // or destination that would change the commands sent to Program Manager,
  // is refused before anything happens, so that the user can correct it.
  // Length and place are measured as the copies spell the destination:
  // full, as the machine expands it.
  const char* caption = "Destination";
  std::optional<std::string> problem =
      destinationProblem(destination_, DriveComboBox1.Drive(), machine.currentDrive());
  if (!problem) {
    const std::string copiedInto = destination_.empty() ? destination_ : machine.expandFileName(destination_);
    problem = destinationLengthProblem(copiedInto);
    if (!problem) problem = sourceStorageProblem(machine, copiedInto, DriveComboBox1.Drive());
  }
  if (!problem && GInstBox.Checked()) {
    caption = "Group Install";
    problem = commandProblem(ComboBox1.Text(), destination_);
  }
  if (problem) {
    MessageBox(*problem, caption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  // The run's locks are held to the end of the desktop step, however the
  // run ends. A run that fails keeps its copies writable, as a killed one
  // does, so that the user's next Install replaces them.
  dos::HostLock locks;
  if (installRun(locks)) desktopIntegration(locks);
  finishAttributes();
}

void TForm1::finishAttributes() {
  for (const auto& [name, attr] : installed_) {
    if (!(attr & dos::faReadOnly)) continue;
    try {
      application().machine().fileSetAttr(joinName(destination_, name), attr);
    } catch (const dos::Exception&) {
      // not reported: the copy is there, writable
    }
  }
}

bool TForm1::installRun(dos::HostLock& locks) {
  dos::Machine& machine = application().machine();
  // The Windows directory as GetWindowsDirectory gives it; a fresh run.
  windowsDir_ = context_.win.GetWindowsDirectory().substr(0, kWindowsDirBuffer - 1);
  bool goAhead = true;
  diskFound_ = true;
  aborted_ = false;
  installed_.clear();
  // An existing destination is installed into only when the user agrees;
  // a missing one is made.
  const std::string& destination = destination_;
  if (machine.directoryExists(destination)) {
    if (MessageBox("That directory exists, install to it?", "Directory Exists",
                   ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
      goAhead = false;
  } else {
    machine.mkDir(destination);
  }
  // Declined: the installer ends.
  if (!goAhead) {
    Close();
    return false;
  }
  // Two installers into one folder would mix their copies and give the
  // group each item twice: the second stops before it writes there (the
  // error box names the folder) and may install when the first is done.
  locks.take(machine, destination, "Another program is installing into ");
  // What an installer killed midway left under a name of its own, in
  // either folder, goes.
  dos::removeLeftReplacements(machine, destination);
  dos::removeLeftReplacements(machine, windowsDir_);
  // The copy starts at the source drive's root with the gauge at 0.
  completed_ = 0;
  machine.chDir(std::string(1, DriveComboBox1.Drive()) + ":\\");
  Gauge1.setProgress(0);
  // The set's byte total and disk count from disk 1's label; only a label
  // entry that the search returns counts.
  if (auto first = diskset::readFirstDisk(machine)) {
    byteTotal_ = first->byteTotal;
    remainingDisks_ = first->diskCount;
  }
  // The disk count as the prompts show it.
  completed_ = 0;
  diskCountText_ = std::to_string(remainingDisks_).substr(0, 3);
  // Every disk in turn: its files, then the prompt for the next one.
  while (remainingDisks_ > 0) {
    dos::SearchRec rec;
    for (int found = machine.findFirst("*.*", dos::faArchive, rec); found == 0; found = machine.findNext(rec)) {
      if (rec.name == diskset::kInstallerName) continue;
      if (rec.attr & dos::faVolumeID) continue;
      copyDiskFile(rec.name, rec.size);
    }
    machine.findClose(rec);
    --remainingDisks_;
    std::int32_t next = diskset::strToInt(diskCountText_) - remainingDisks_ + 1;
    nextDiskText_ = std::to_string(next).substr(0, 3);
    if (remainingDisks_ > 0) {
      diskFound_ = false;
      while (!diskFound_) diskPrompt();
    }
  }
  // A run that was aborted keeps the gauge where the copy got to: the
  // files of the disks before the abort, not a finished install.
  if (!aborted_) Gauge1.setProgress(100);
  return true;
}

void TForm1::copyDiskFile(const std::string& name, std::uint32_t size) {
  dos::Machine& machine = application().machine();
  // The gauge shows the file under way, then counts it as done.
  FileProgress progress = fileProgress(completed_, size, byteTotal_);
  Gauge1.setProgress(progress.during);
  completed_ = progress.completed;
  // Bitmaps and screen savers go into the Windows directory as well.
  const std::string ext = dos::extractFileExt(name);
  const std::string& destination = destination_;
  if (ext == ".BMP" || ext == ".SCR") copyFile(machine, name, windowsDir_);
  copyFile(machine, name, destination);
  // The source's attribute word, on the destination copy only; its
  // read-only bit waits for finishAttributes.
  const auto attr = static_cast<std::uint8_t>(machine.fileGetAttr(name));
  installed_[name] = attr;
  machine.fileSetAttr(joinName(destination, name), attr & ~dos::faReadOnly);
  // The gauge moves on to the files done.
  Gauge1.setProgress(completed_);
}

void TForm1::diskPrompt() {
  dos::Machine& machine = application().machine();
  ui::TModalResult answer = MessageDlg("Insert Disk " + nextDiskText_ + " of " + diskCountText_,
                                       ui::mtInformation, ui::TMsgDlgButtons{ui::mbOK, ui::mbAbort});
  if (answer == ui::mrOk) {
    // The user may have changed the disk: the source drive shows its label.
    DriveComboBox1.refresh();
    for (const auto& label : diskset::labelEntries(machine)) {
      if (label == nextDiskText_) diskFound_ = true;
    }
    return;
  }
  remainingDisks_ = -1;
  diskFound_ = true;
  aborted_ = true;
  MessageDlg("Installation aborted.", ui::mtError, ui::TMsgDlgButtons{ui::mbOK});
  Close();
}

}  // namespace install
