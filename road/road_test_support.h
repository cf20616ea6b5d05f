#pragma once
// Test support for the whole-road tests: the builder's user who picks the
// files, the installer's user who changes disks at its prompts, sparse product files, a byte-for-byte compare of
// host files, and the installer that travels on disk 1. Test code only.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diskpack/form1.h"
#include "diskpack/project_files.h"
#include "install/install_form.h"
#include "install/installer_start.h"
#include "install/settings_block.h"
#include "diskset/disk_set.h"
#include "platform/batch/command_interpreter.h"
#include "platform/batch/script_console.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/machine.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/progman/program_manager.h"
#include "platform/setup/standard_machine.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/clock.h"
#include "platform/win/default_machine.h"
#include "tools/common/tool_test_support.h"

namespace setup::testing {

// Running other tools (fsck.fat, mkset) and reading what they wrote.
using dos::testing::CommandRun;
using dos::testing::runCommand;
using tools::testing::readHostFile;
using tools::testing::shellQuote;

// The installer's user, who puts the asked-for image into drive A: before
// answering a disk prompt.
class DiskChangingDialogs : public ui::IDialogs {
 public:
  ui::ScriptedDialogs script;
  std::function<void(const std::string& prompt)> onDiskPrompt;
  int nextDisk = 2;  // the disk the next prompt of changeDisks() asks for

  int MessageBox(const std::string& t, const std::string& c, unsigned f) override {
    return script.MessageBox(t, c, f);
  }
  ui::TModalResult MessageDlg(const std::string& t, ui::TMsgDlgType ty, ui::TMsgDlgButtons b,
                              const std::string& title) override {
    if (t.rfind("Insert Disk ", 0) == 0 && onDiskPrompt) onDiskPrompt(t);
    return script.MessageDlg(t, ty, b, title);
  }
  void MessageBeep(unsigned t) override { script.MessageBeep(t); }
  bool executeOpen(ui::TOpenDialog& d) override { return script.executeOpen(d); }
  bool executeSave(ui::TSaveDialog& d) override { return script.executeSave(d); }
  void showModal(ui::TForm& f) override { script.showModal(f); }

  // The user of a whole set: at the prompt for disk k (k = 2..n, in that
  // order) puts images[k - 1] into the floppy drive and answers OK.
  // atPrompt, when given, hears k first (to look at the window then);
  // nextDisk is n + 1 once every disk was asked for.
  void changeDisks(dos::FloppyDrive& floppy, std::vector<std::string> images,
                   std::function<void(int k)> atPrompt = nullptr) {
    const int n = static_cast<int>(images.size());
    onDiskPrompt = [this, &floppy, images = std::move(images), atPrompt = std::move(atPrompt),
                    n](const std::string& prompt) {
      ASSERT_LE(nextDisk, n) << prompt;
      EXPECT_EQ(prompt, "Insert Disk " + std::to_string(nextDisk) + " of " + std::to_string(n));
      if (atPrompt) atPrompt(nextDisk);
      floppy.insert(images[static_cast<std::size_t>(nextDisk - 1)]);
      ++nextDisk;
    };
    for (int k = 2; k <= n; ++k) script.answerMessageDlg(ui::mrOk);
  }
};

// The default machine over a fresh folder, with `installer` as the
// installer built with it (copied into its sample product as the profile
// says).
inline win::MachineSetup openRoadMachine(const dos::TempFolder& tmp, const std::string& installer) {
  std::ofstream(tmp / "install.exe", std::ios::binary) << installer;
  win::createDefaultMachine(tmp.path(), tmp / "machine.ini");
  return setup::openMachineProfile(tmp / "machine.ini", tmp / "install.exe");
}

// MkBatch pressed once the builder's housekeeping tick has enabled it; the
// builder asks nothing on the way.
inline void pressMkBatch(diskpack::TForm1& form, ui::TestClock& clock, ui::ScriptedDialogs& dialogs) {
  clock.advance(1000);
  ASSERT_TRUE(form.MakeBtn.Enabled());
  form.MakeBtn.userClick();
  for (const auto& asked : dialogs.asked())
    if (asked.kind == ui::ScriptedDialogs::Kind::MessageBox) ADD_FAILURE() << "the builder asked: " << asked.text;
  EXPECT_EQ(dialogs.pending(), 0u);
}

// What the installer's run of a whole set left to look at: the destination
// it installed into, its program group's name, and whether Install Icons
// was checked.
struct InstallRun {
  std::string dest;
  std::string groupName;
  bool installIcons = false;
};

// The installer run as its user runs a whole set: started on the machine
// with images[0] in drive A:, Install clicked into its default destination
// (which must not be there yet), images[k - 1] put in at the prompt for
// disk k. It must ask for every disk, install them all and end. atPrompt,
// when given, hears the installer's form and k at each prompt.
inline void installFromImages(dos::Machine& machine, win::WinSystem& win, progman::ProgramManager& pm,
                              dos::FloppyDrive& floppy, const std::vector<std::string>& images, InstallRun& run,
                              std::function<void(install::TForm1& form, int k)> atPrompt = nullptr) {
  floppy.insert(images.front());
  install::TForm1* shown = nullptr;
  DiskChangingDialogs dialogs;
  dialogs.changeDisks(floppy, images, [&](int k) {
    if (atPrompt) atPrompt(*shown, k);
  });
  ui::TestClock clock;
  ui::TApplication app{machine, dialogs, clock};
  install::InstallerContext context{win, &pm, install::storedSettingsBlock()};
  install::InstallerWindows windows = install::startInstaller(app, context);
  install::TForm1& form = windows.form;
  shown = &form;
  run.dest = form.Edit1.Text();
  run.installIcons = form.GInstBox.Checked();
  ASSERT_FALSE(machine.directoryExists(run.dest));
  form.Button1.userClick();
  run.groupName = form.groupName();
  EXPECT_EQ(dialogs.script.pending(), 0u);
  EXPECT_EQ(dialogs.nextDisk, static_cast<int>(images.size()) + 1);
  EXPECT_EQ(form.remainingDisks(), 0);
  EXPECT_EQ(form.Gauge1.Progress(), 100);
  EXPECT_TRUE(app.Terminated());
}

// Adds the builder's rows as its user does: a click on each named file of
// the file list, in the order given.
inline void pickFiles(diskpack::TForm1& form, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const int index = form.FileListBox1.Items().IndexOf(name);
    ASSERT_GE(index, 0) << name;
    form.FileListBox1.userSelect(index);
  }
}

// True when both host files hold the same bytes; read in large pieces.
inline bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> p(1 << 20), q(1 << 20);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0)
      return false;
    if (!x) return !y.read(q.data(), 1);
  }
}

// A sparse product file: its first sector names it, its last bytes close
// it, all between is a hole.
inline void makeSparseFile(const std::filesystem::path& path, const std::string& name, std::int64_t bytes) {
  std::string head = "FILE " + name + " OF " + std::to_string(bytes) + " BYTES\r\n";
  head.resize(512, '.');
  const std::string tail = "END " + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (bytes <= static_cast<std::int64_t>(head.size() + tail.size())) {
    out << (head + tail).substr(0, static_cast<std::size_t>(bytes));
    return;
  }
  out << head;
  out.seekp(bytes - static_cast<std::int64_t>(tail.size()));
  out << tail;
}

// The installer that travels on disk 1: the one built with this tree, at
// installerPath. A sanitizer build's installer is many times the size that
// ships and would not leave disk 1 room for anything; it is then stood in
// for by a DOS program of the shipped size that carries the same
// long-label marker, taken from the built installer's image.
inline std::string builtInstaller(const std::filesystem::path& installerPath) {
  std::ifstream in(installerPath, std::ios::binary);
  std::string image(std::istreambuf_iterator<char>(in), {});
  if (image.size() <= 256 * 1024 || image.find(diskset::kLongLabelMarker) == std::string::npos) return image;
  return win::sampleExecutable("Vela Install", 256 * 1024 - 100) + diskset::kLongLabelMarker;
}

// Runs a copy batch as a user at a DOS prompt does: a key at each of its
// `disks` pauses, with a blank image put into drive A: there, and no answer
// to "Make more disks", so that the batch ends after its 30 seconds. The
// batch must end so (errorlevel 2), with no disk too small and nothing not
// found on the way.
inline void runCopyBatch(dos::Machine& machine, const std::string& batchFile, int disks) {
  batch::testing::ManualClock clock;
  batch::testing::ScriptConsole console(clock);
  console.keys(std::string(static_cast<std::size_t>(disks), ' '));
  console.waitOut();
  batch::CommandInterpreter interpreter(machine, console, clock);
  setup::feedBlankDisks(interpreter, machine);
  EXPECT_EQ(interpreter.runBatch(batchFile), 2);
  EXPECT_EQ(console.transcript.find("disk space"), std::string::npos) << console.transcript.substr(0, 4000);
  EXPECT_EQ(console.transcript.find("not found"), std::string::npos) << console.transcript.substr(0, 4000);
}

// The images a folder holds, DISK01.IMG ..., in order; none when it is not
// there.
inline std::vector<std::filesystem::path> imagesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> images;
  if (!std::filesystem::is_directory(folder)) return images;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".IMG") images.push_back(e.path());
  std::sort(images.begin(), images.end());
  return images;
}

// The images as arguments of a shell command, each quoted, each after a space.
inline std::string imageList(const std::vector<std::filesystem::path>& images) {
  std::string text;
  for (const std::filesystem::path& image : images) text += " " + shellQuote(image);
  return text;
}

// Saves a project as the builder's Save writes it, its rows CR LF lines.
inline void saveRoadProject(dos::Machine& machine, const std::string& dosPath, const diskpack::ProjectHeader& header,
                            const std::vector<std::string>& paths, const std::vector<std::string>& flags) {
  auto text = [](const std::vector<std::string>& rows) {
    std::string t;
    for (const std::string& r : rows) t += r + "\r\n";
    return t;
  };
  diskpack::saveProjectFiles(machine, diskpack::projectNames(dosPath), diskpack::projectFileText(header), text(paths),
                             text(flags));
}

// The names a floppy folder gives the images of a set of n disks.
inline std::vector<std::string> imageNames(int n) {
  std::vector<std::string> names;
  for (int k = 1; k <= n; ++k) names.push_back((k < 10 ? "DISK0" : "DISK") + std::to_string(k) + ".IMG");
  return names;
}

}  // namespace setup::testing
