// The installer driven as a user drives it, on a machine in a temporary
// folder: drive A: takes the disks of a set in turn (the test changes them
// when the disk prompt is answered), drive C: holds the Windows directory
// and the destination, Program Manager keeps its groups in the Windows
// directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <functional>
#include <map>

#include "diskset/disk_set.h"
#include "install/installer_start.h"
#include "install/install_test_support.h"
#include "install/progress.h"
#include "install/settings_block.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"
#include "platform/progman/program_manager.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/win/ini_file.h"

namespace install {
namespace {

using namespace install::testing;
using Kind = ui::ScriptedDialogs::Kind;

// The scripted user, who also changes the disk in drive A: when asked for
// one, before answering.
class UserDialogs : public ui::IDialogs {
 public:
  ui::ScriptedDialogs script;
  // Disk changes still to come, in order; one is used up by each "Insert Disk" prompt, and once
  // the queue is empty a prompt leaves the drive as it is.
  std::deque<std::function<void()>> diskChanges;

  int MessageBox(const std::string& t, const std::string& c, unsigned f) override {
    return script.MessageBox(t, c, f);
  }
  ui::TModalResult MessageDlg(const std::string& t, ui::TMsgDlgType ty, ui::TMsgDlgButtons b,
                              const std::string& title) override {
    // The disk is changed before the scripted answer is returned, so the installer finds the new
    // one as soon as it sees OK. rfind with position 0 matches the start of the text alone;
    // "Installation aborted." therefore uses up no change.
    if (t.rfind("Insert Disk ", 0) == 0 && !diskChanges.empty()) {
      diskChanges.front()();
      diskChanges.pop_front();
    }
    return script.MessageDlg(t, ty, b, title);
  }
  void MessageBeep(unsigned t) override { script.MessageBeep(t); }
  bool executeOpen(ui::TOpenDialog& d) override { return script.executeOpen(d); }
  bool executeSave(ui::TSaveDialog& d) override { return script.executeSave(d); }
  void showModal(ui::TForm& f) override { script.showModal(f); }
};

// One file to lay out on a disk. The readOnly flag decides whether desktop integration adds a
// group item for it, since that step looks for the read-only attribute.
struct DiskFile {
  std::string name;
  std::size_t size;
  bool readOnly;
};

// The fixture holds a whole machine: drives, Windows services, Program Manager, scripted user and
// application. A test lays out its disks, calls start(), queues the disk changes and answers, and
// then clicks. Answers have to be queued before the click that needs them, because the install
// runs to its end inside that click.
class InstallerTest : public ::testing::Test {
 public:
  InstallerTest() {
    std::filesystem::create_directories(folder / "c" / "WINDOWS");
    writeHostFile(folder / "c" / "WINDOWS" / "WIN.INI", "[windows]\r\n");
    // The test keeps its own pointer to the mounted drive, so disks can be changed under the mount
    // while an install is running.
    machine.mount('A', floppy);
    machine.mount('C', std::make_shared<dos::HostDrive>(folder / "c", "SYSTEM"));
    // A destination without a drive is expanded on the current drive, so "VELA2" means C:\VELA2
    // unless a test switches to another drive.
    machine.setCurrentDrive('C');
  }

  // Lays out disk k of a set in a host folder of its own; returns the folder.
  std::filesystem::path makeDisk(int k, const std::vector<DiskFile>& files) {
    auto dir = folder / ("disk" + std::to_string(k));
    std::filesystem::create_directories(dir);
    for (const auto& f : files) {
      // The pattern's second argument depends on size and disk number, so that a mix-up of files
      // or disks shows when the bytes are compared.
      writeHostFile(dir / f.name, patternBytes(f.size, static_cast<unsigned>(f.size + k)));
      if (f.readOnly) makeReadOnly(dir / f.name);
    }
    return dir;
  }

  // The set used by most tests: three disks, 1,200 blocks besides the
  // installer, so that the gauge follows the worked figures.
  void makeThreeDiskSet() {
    std::vector<std::vector<DiskFile>> disks = {
        {{"INSTALL.EXE", 5000, false}, {"A.TXT", 1000, true}, {"B.EXE", 100000, true}},
        {{"LOGO.BMP", 204799, true}, {"INSTALL.EXE", 10, false}},
        {{"DATA.DAT", 207360, false}, {"STARS.SCR", 100000, false}}};
    std::int32_t bytes = 0;
    for (const auto& disk : disks)
      for (const auto& f : disk)
        if (f.name != "INSTALL.EXE") bytes += fileShare(static_cast<std::uint32_t>(f.size));
    // 614400 is 1200 blocks of 512 bytes: 2 for A.TXT, 196 for B.EXE, 400 for LOGO.BMP, 406 for
    // DATA.DAT and 196 for STARS.SCR. DATA.DAT is exactly 405 blocks long and still counts one
    // more, while LOGO.BMP, a byte short of 400 blocks, counts 400. A changed size here also
    // changes the gauge figures the tests expect.
    ASSERT_EQ(bytes, 614400);
    disk1 = makeDisk(1, disks[0]);
    disk2 = makeDisk(2, disks[1]);
    disk3 = makeDisk(3, disks[2]);
    floppy->insert(disk1, diskset::firstDiskLabel(bytes, 3, "3"));
  }
  void insertLater(const std::filesystem::path& disk, const std::string& label) {
    // Disk and label are captured by value, since the change runs at a later prompt, after this
    // call has returned.
    dialogs.diskChanges.push_back([this, disk, label] { floppy->insert(disk, label); });
  }

  // Creates the context before the windows, as the form keeps a reference to it. The gauge
  // observer is attached after startInstaller, so the list holds the changes made by an install
  // and not the set-up of the control.
  void start(std::vector<std::uint8_t> block = storedSettingsBlock()) {
    context = std::make_unique<InstallerContext>(InstallerContext{win, &pm, std::move(block)});
    windows = std::make_unique<InstallerWindows>(startInstaller(app, *context));
    form().Gauge1.addObserver([this](ui::TComponent&, const ui::Change& c) {
      if (c.aspect == ui::Aspect::Value) gauge.push_back(form().Gauge1.Progress());
    });
  }
  // Valid after start() has filled the pointer.
  TForm1& form() { return windows->form; }
  std::string ini(const std::string& file, const std::string& section, const std::string& key) {
    // The default "(none)" lets a test tell an entry that was not written from one with a value.
    return win::GetPrivateProfileString(machine, "C:\\WINDOWS", section, key, "(none)", file);
  }
  std::vector<std::string> prompts() {
    std::vector<std::string> texts;
    // Keeps the MessageDlg texts, which are the disk prompts and the abort notice; questions asked
    // through MessageBox are left out.
    for (const auto& a : dialogs.script.asked())
      if (a.kind == Kind::MessageDlg) texts.push_back(a.text);
    return texts;
  }
  bool exists(const std::string& path) { return machine.fileExists(path); }

  dos::TempFolder folder;
  dos::Machine machine;
  std::shared_ptr<ChangeableDrive> floppy = std::make_shared<ChangeableDrive>();
  win::RecordingStarter starter;
  win::WinSystem win{machine, "C:\\WINDOWS", 0x0616, starter};
  progman::ProgramManager pm{machine, "C:\\WINDOWS"};
  UserDialogs dialogs;
  ui::TestClock clock;
  ui::TApplication app{machine, dialogs, clock};
  // Members are destroyed in reverse order, so the windows go before the context and the
  // application they refer to. Keep this order when adding members.
  std::unique_ptr<InstallerContext> context;
  std::unique_ptr<InstallerWindows> windows;
  std::vector<int> gauge;
  std::filesystem::path disk1, disk2, disk3;
};

TEST_F(InstallerTest, StartsWithTheShippedBlocksDefaultsAndProgramManagersGroups) {
  pm.setRunning(true);
  pm.execute("PROGMAN", "[CreateGroup(Main)][CreateGroup(Vela)][CreateGroup(Accessories)]");
  // Program Manager is stopped again after its groups are made, so that the one start counted
  // below is the one caused by the form's request for the group list.
  pm.setRunning(false);
  start();
  EXPECT_EQ(app.Title(), "Vela Install");
  EXPECT_EQ(app.MainForm(), &form());
  EXPECT_EQ(form().Caption(), "VELA Installation");
  EXPECT_EQ(form().DriveComboBox1.Drive(), 'A');
  EXPECT_EQ(form().DriveComboBox2.Drive(), 'C');
  EXPECT_EQ(form().Edit1.Text(), "C:\\VELA");
  EXPECT_EQ(form().ComboBox1.Text(), "Vela");
  // The groups were created as Main, Vela, Accessories, and the list sorts them. "Vela" stands
  // twice because the default group is added without a look at what is there.
  EXPECT_EQ(form().ComboBox1.Items().items(),
            (std::vector<std::string>{"Accessories", "Main", "Vela", "Vela"}));
  EXPECT_EQ(pm.starts(), 1);
  EXPECT_FALSE(form().DdeClientConv1.isOpen());
  EXPECT_EQ(form().screenSaverDelay(), 10);
  // The red part of 1 sets this colour apart from the layout's aqua, which has 0 there, and so
  // proves that it was read from the settings block. The About box takes it too, while its two
  // panels below stay aqua.
  EXPECT_EQ(form().Color(), ui::rgb(1, 255, 255));
  EXPECT_EQ(windows->about.Color(), ui::rgb(1, 255, 255));
  EXPECT_EQ(windows->about.Panel1.Color(), ui::clAqua);
  EXPECT_EQ(windows->about.Panel2.Color(), ui::clAqua);
  EXPECT_FALSE(windows->about.Visible());
  EXPECT_TRUE(form().GInstBox.Checked());
  EXPECT_EQ(form().Gauge1.Progress(), 0);
  EXPECT_EQ(form().ActiveControl(), &form().Button1);
  EXPECT_EQ(form().Button3.Hint(), "About Quillmere");
  EXPECT_EQ(form().DirectoryListBox1.Left(), 248);
  EXPECT_EQ(form().DirectoryListBox1.Height(), 105);
  EXPECT_EQ(form().ComboBox1.TabOrder(), 8);
  EXPECT_TRUE(dialogs.script.asked().empty());
}

TEST_F(InstallerTest, DelayFieldThatFailsStopsTheWindowsCreationAtThatStep) {
  auto block = storedSettingsBlock();
  const char bad[5] = {'6', '0', '0', '\0', '\0'};
  // The text starts one byte into the field, behind its length byte. The two NULs belong to the
  // text, so it is not a whole integer.
  std::copy(bad, bad + 5, block.begin() + kDelayField.offset + 1);
  block[kDestDriveField.offset + 2] = 'c';
  // The answer is queued before start(), because the failure is reported while the window is being
  // created.
  dialogs.script.answerMessageBox(ui::IDOK);
  start(block);
  const auto& box = dialogs.script.last(Kind::MessageBox);
  EXPECT_EQ(box.text, "'600");  // "'600\0\0' is not a valid integer value." up to its first NUL
  EXPECT_EQ(box.caption, "Vela Install");
  EXPECT_EQ(box.icon, ui::MB_ICONSTOP);
  EXPECT_EQ(form().Edit1.Text(), "C:\\VELA");  // the steps before took effect
  // The block holds a lower-case 'c' here, so this also shows that the drive letter is accepted in
  // either case.
  EXPECT_EQ(form().DriveComboBox2.Drive(), 'C');
  EXPECT_EQ(form().Color(), ui::clAqua);
  // This is the text from the layout. FormCreate stopped before it cleared the combo and set the
  // group, and for the same reason Program Manager was not started.
  EXPECT_EQ(form().ComboBox1.Text(), "ComboBox1");
  EXPECT_EQ(form().ComboBox1.Items().Count(), 0);
  EXPECT_EQ(pm.starts(), 0);
  EXPECT_FALSE(app.Terminated());
}

// A settings block the machine cannot take stops the window's creation at
// that step (the error box); Install then installs nothing from the half-set
// window: it says why and the installer ends.
struct FailedStartCase {
  const char* what;
  std::size_t at;  // the byte of the block changed
  char byte;
  const char* why;
};
void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.what; }

class FailedStartTest : public InstallerTest, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStartTest, InstallsNothingAndSaysWhy) {
  makeThreeDiskSet();
  const auto before = dialogs.script.asked().size();
  auto block = storedSettingsBlock();
  block[GetParam().at] = static_cast<std::uint8_t>(GetParam().byte);
  dialogs.script.answerMessageBox(ui::IDOK);
  start(block);
  ASSERT_EQ(dialogs.script.asked().size(), before + 1);
  EXPECT_EQ(dialogs.script.last(Kind::MessageBox).icon, ui::MB_ICONSTOP);  // the start's own error box
  EXPECT_FALSE(app.Terminated());

  dialogs.script.answerMessageBox(ui::IDOK);
  form().Button1.userClick();
  const auto& box = dialogs.script.last(Kind::MessageBox);
  EXPECT_EQ(box.caption, "Vela Install");
  EXPECT_EQ(box.icon, ui::MB_ICONSTOP);
  EXPECT_NE(box.text.find("did not start whole, so it installs nothing"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(GetParam().why), std::string::npos) << box.text;
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(exists("C:\\EDIT1"));
  EXPECT_FALSE(exists("C:\\VELA"));
  EXPECT_TRUE(prompts().empty());
  EXPECT_TRUE(pm.executed().empty());
  EXPECT_EQ(form().Gauge1.Progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FailedStartTest,
    ::testing::Values(
        FailedStartCase{"destination drive the machine lacks", kDestDriveField.offset + 2, 'Q',
                        "the destination drive Q: from its settings (Invalid drive)"},
        FailedStartCase{"delay with NUL padding", kDelayField.offset + 5, '\0',
                        "the screen-saver delay from its settings ('0001\\x00' is not a valid integer value)"}));

TEST_F(InstallerTest, ThreeDiskSetIsInstalledWithItsGroupWallpaperAndScreenSaver) {
  makeThreeDiskSet();
  start();
  // Putting disk 1 back in answers the first prompt wrongly, so "Insert Disk 2 of 3" is expected
  // twice below.
  insertLater(disk1, diskset::firstDiskLabel(614400, 3, "3"));  // the wrong disk first
  dialogs.script.answerMessageDlg(ui::mrOk);
  insertLater(disk2, "2");
  dialogs.script.answerMessageDlg(ui::mrOk);
  insertLater(disk3, "3");
  dialogs.script.answerMessageDlg(ui::mrOk);
  form().Button1.userClick();

  EXPECT_EQ(prompts(), (std::vector<std::string>{"Insert Disk 2 of 3", "Insert Disk 2 of 3", "Insert Disk 3 of 3"}));
  const auto& prompt = dialogs.script.last(Kind::MessageDlg);
  EXPECT_EQ(prompt.caption, "Information");
  EXPECT_EQ(prompt.dlgButtons, (ui::TMsgDlgButtons{ui::mbOK, ui::mbAbort}));
  // The figures fit whole percentages added up file by file, with a step at half of each. B.EXE is
  // 196 of 1200 blocks, 16 percent: 8, 16. LOGO.BMP is 400 blocks, 33 percent: 16 + 16 = 32, then
  // 49. DATA.DAT, also 33, gives 65 and 82, and STARS.SCR 90 and 98. A.TXT rounds down to 0 and
  // causes no change. The dropped fractions are why a last step to 100 is needed.
  EXPECT_EQ(gauge, (std::vector<int>{8, 16, 32, 49, 65, 82, 90, 98, 100}));
  EXPECT_EQ(form().remainingDisks(), 0);
  EXPECT_EQ(form().byteTotal(), 614400);
  // The source drive shows the disk the user put in last.
  EXPECT_EQ(form().DriveComboBox1.Text(), "A: 3");

  // Every file but the installer, byte for byte; bitmaps and screen savers
  // went to the Windows directory and left the destination.
  EXPECT_EQ(readHostFile(folder / "c" / "VELA" / "B.EXE"), readHostFile(disk1 / "B.EXE"));
  EXPECT_EQ(readHostFile(folder / "c" / "VELA" / "DATA.DAT"), readHostFile(disk3 / "DATA.DAT"));
  EXPECT_FALSE(exists("C:\\VELA\\INSTALL.EXE"));
  EXPECT_FALSE(exists("C:\\VELA\\LOGO.BMP"));
  EXPECT_FALSE(exists("C:\\VELA\\STARS.SCR"));
  EXPECT_EQ(readHostFile(folder / "c" / "WINDOWS" / "LOGO.BMP"), readHostFile(disk2 / "LOGO.BMP"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\STARS.SCR"));
  // The file was read-only on the disk; the item step sets its attributes to archive alone.
  EXPECT_EQ(machine.fileGetAttr("C:\\VELA\\A.TXT") & dos::faReadOnly, 0);
  EXPECT_EQ(machine.fileGetAttr("C:\\WINDOWS\\LOGO.BMP") & dos::faReadOnly, 0);

  auto group = pm.group("Vela");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->showCommand, 1);
  std::vector<std::string> items;
  for (const auto& item : group->items) items.push_back(item.command);
  // LOGO.BMP has an item although the file has left C:\VELA, because the item step comes before
  // the wallpaper step that deletes it. DATA.DAT and STARS.SCR were not read-only on their disks
  // and so get no item.
  EXPECT_EQ(items, (std::vector<std::string>{"C:\\VELA\\A.TXT", "C:\\VELA\\B.EXE", "C:\\VELA\\LOGO.BMP"}));
  std::vector<std::string> sent;
  for (const auto& e : pm.executed()) sent.push_back(e.command);
  // The group has to exist and be shown before items are sent, since the item command itself names
  // no group.
  EXPECT_EQ(sent[0], "[CreateGroup(Vela)]");
  EXPECT_EQ(sent[1], "[ShowGroup(Vela, 1)]");

  EXPECT_EQ(ini("System.Ini", "Boot", "SCRNSAVE.EXE"), "C:\\WINDOWS\\STARS.SCR");
  EXPECT_EQ(ini("WIN.INI", "Windows", "ScreenSaveActive"), "1");
  EXPECT_EQ(ini("WIN.INI", "Windows", "ScreenSaveTimeOut"), "10");
  EXPECT_EQ(ini("WIN.INI", "Desktop", "Wallpaper"), "LOGO.BMP");
  // The tiling field of the settings block has no effect, so no entry may appear.
  EXPECT_EQ(ini("WIN.INI", "Desktop", "TileWallPaper"), "(none)");
  EXPECT_FALSE(form().DdeClientConv1.isOpen());
  // desktopIntegration changes into the destination and does not change back.
  EXPECT_EQ(machine.currentDir(), "C:\\VELA");
  EXPECT_TRUE(app.Terminated());
}

TEST_F(InstallerTest, SetOnFloppyImagesIsInstalledFromTheChangeableDrive) {
  std::filesystem::create_directories(folder / "floppies");
  auto images = std::make_shared<dos::FloppyDrive>(folder / "floppies");
  machine.mount('A', images);
  const std::string readme = patternBytes(2000, 1), viewer = patternBytes(50000, 2);
  auto writeDisk = [&](const std::string& image, const std::string& label,
                       const std::vector<std::pair<std::string, const std::string*>>& files) {
    images->insertBlank(image);
    images->setLabel(label);
    for (const auto& [name, bytes] : files) {
      dos::writeWholeFile(machine, "A:\\" + name, *bytes);
      // The attribute is set after the file has been written. INSTALL.EXE stays writable, as on
      // the other test disks.
      if (name != "INSTALL.EXE") machine.fileSetAttr("A:\\" + name, dos::faReadOnly | dos::faArchive);
    }
  };
  const std::string installer = patternBytes(3000, 3);
  // The label is the byte total 52224 followed by the disk count 02. The total is 102 blocks of
  // 512: 4 for the 2000 bytes of README.TXT and 98 for the 50000 of VIEWER.EXE.
  writeDisk("DISK01.IMG", "5222402", {{"INSTALL.EXE", &installer}, {"README.TXT", &readme}});
  writeDisk("DISK02.IMG", "2", {{"VIEWER.EXE", &viewer}});
  // Writing the second image left it in the drive, so the first has to go back in before the
  // install starts.
  images->insert("DISK01.IMG");
  start();
  dialogs.diskChanges.push_back([&] { images->insert("DISK02.IMG"); });
  dialogs.script.answerMessageDlg(ui::mrOk);
  form().Button1.userClick();
  EXPECT_EQ(prompts(), (std::vector<std::string>{"Insert Disk 2 of 2"}));
  EXPECT_EQ(dos::readWholeFile(machine, "C:\\VELA\\README.TXT"), readme);
  EXPECT_EQ(dos::readWholeFile(machine, "C:\\VELA\\VIEWER.EXE"), viewer);
  // README.TXT is 4 of 102 blocks, 3 percent, with 1 at its half. VIEWER.EXE is 98 blocks, 96
  // percent: 3 + 48 = 51, then 99.
  EXPECT_EQ(gauge, (std::vector<int>{1, 3, 51, 99, 100}));
  auto group = pm.group("Vela");
  ASSERT_TRUE(group);
  // Both files are read-only and come from different disks, so the items cover the whole set and
  // not just the disk inserted last.
  EXPECT_EQ(group->items.size(), 2u);
  EXPECT_TRUE(app.Terminated());
}

// A first disk whose label is missing or not a number.
TEST_F(InstallerTest, FirstDiskLabelMissingOrNotANumber) {
  struct Case {
    const char* label;
    std::int32_t byteTotal;
    std::int32_t remaining;
  };
  for (const Case& c : {Case{"", 0, 0}, Case{"HANDMADE", 1, 0}}) {
    SCOPED_TRACE(c.label);
    auto dir = makeDisk(1, {{"INSTALL.EXE", 100, false}, {"ONE.TXT", 600, true}});
    floppy->insert(dir, c.label);
    ui::ScriptedDialogs& script = dialogs.script;
    // The first round leaves C:\VELA behind, so the second is asked whether to install into it.
    // The answer is queued just when the question will come, or it would be left over for a later
    // one.
    if (machine.directoryExists("C:\\VELA")) script.answerMessageBox(ui::IDOK);
    // Each round needs an application of its own, because a finished install terminates the one it
    // ran in.
    ui::TApplication caseApp(machine, dialogs, clock);
    InstallerContext ctx{win, &pm, storedSettingsBlock()};
    auto w = startInstaller(caseApp, ctx);
    std::vector<int> shown;
    w.form.Gauge1.addObserver([&](ui::TComponent&, const ui::Change& change) {
      if (change.aspect == ui::Aspect::Value) shown.push_back(w.form.Gauge1.Progress());
    });
    w.form.Button1.userClick();
    EXPECT_EQ(w.form.byteTotal(), c.byteTotal);
    EXPECT_EQ(w.form.remainingDisks(), c.remaining);
    // No label: nothing copied. Not a number: one disk whose figures all
    // fall outside the gauge's range until the end.
    EXPECT_EQ(shown, (std::vector<int>{100}));
    // The unlabelled disk copies nothing, while the label "HANDMADE" still lets ONE.TXT through.
    EXPECT_EQ(exists("C:\\VELA\\ONE.TXT"), *c.label != '\0');
    EXPECT_TRUE(pm.group("Vela"));  // the group is made all the same
    EXPECT_TRUE(caseApp.Terminated());
  }
}

TEST_F(InstallerTest, AbortAtTheDiskPromptEndsTheRunWithoutDesktopIntegration) {
  makeThreeDiskSet();
  start();
  dialogs.diskChanges.push_back([this] { floppy->eject(); });  // no disk: the prompt comes again
  dialogs.script.answerMessageDlg(ui::mrOk);
  dialogs.script.answerMessageDlg(ui::mrAbort);
  dialogs.script.answerMessageDlg(ui::mrOk);
  form().Button1.userClick();
  EXPECT_EQ(prompts(), (std::vector<std::string>{"Insert Disk 2 of 3", "Insert Disk 2 of 3", "Installation aborted."}));
  EXPECT_EQ(dialogs.script.last(Kind::MessageDlg).caption, "Error");
  EXPECT_EQ(dialogs.script.last(Kind::MessageDlg).dlgButtons, (ui::TMsgDlgButtons{ui::mbOK}));
  EXPECT_EQ(form().remainingDisks(), -1);
  // The gauge shows how far the copy got (disk 1's A.TXT and B.EXE: 0 and
  // 16 per cent), never a finished install.
  EXPECT_EQ(gauge, (std::vector<int>{8, 16}));
  EXPECT_EQ(form().Gauge1.Progress(), 16);
  EXPECT_TRUE(exists("C:\\VELA\\B.EXE"));
  EXPECT_NE(machine.fileGetAttr("C:\\VELA\\B.EXE") & dos::faReadOnly, 0);
  EXPECT_TRUE(pm.groups().empty());
  EXPECT_EQ(pm.starts(), 1);  // only for the group list at start
  EXPECT_TRUE(app.Terminated());
}

TEST_F(InstallerTest, WithoutProgramManagerTheIconsAreLeftToTheUser) {
  progman::ProgramManager none(machine, "C:\\WINDOWS", /*installed=*/false);
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"VIEW.EXE", 700, true}, {"SKY.BMP", 300, false}});
  floppy->insert(folder / "disk1", diskset::firstDiskLabel(2048, 1, "1"));
  // Built by hand and not through start(), which would pass the fixture's own Program Manager.
  context = std::make_unique<InstallerContext>(InstallerContext{win, &none, storedSettingsBlock()});
  windows = std::make_unique<InstallerWindows>(startInstaller(app, *context));
  EXPECT_EQ(form().ComboBox1.Items().items(), (std::vector<std::string>{"Vela"}));
  // The installer does not look at the answer to this box; it closes after OK as well as after
  // Cancel.
  dialogs.script.answerMessageBox(ui::IDCANCEL);
  form().Button1.userClick();
  const auto& box = dialogs.script.last(Kind::MessageBox);
  EXPECT_EQ(box.text, "Cannot install icons, resort to manual.");
  EXPECT_EQ(box.caption, "Group Install");
  EXPECT_EQ(box.flags, ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
  // The window closes before the loop over the files begins, so attributes are not cleared and the
  // bitmap stays in both places. The copy in the Windows directory comes from the copying, not
  // from the desktop steps.
  EXPECT_NE(machine.fileGetAttr("C:\\VELA\\VIEW.EXE") & dos::faReadOnly, 0);
  EXPECT_TRUE(exists("C:\\VELA\\SKY.BMP"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\SKY.BMP"));
  EXPECT_EQ(ini("WIN.INI", "Desktop", "Wallpaper"), "(none)");
  EXPECT_TRUE(app.Terminated());
}

TEST_F(InstallerTest, UncheckedInstallIconsGreysTheGroupAndSkipsTheDesktop) {
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"VIEW.EXE", 700, true}, {"SKY.SCR", 300, false}});
  floppy->insert(folder / "disk1", diskset::firstDiskLabel(2048, 1, "1"));
  start();
  form().GInstBox.userClick();
  EXPECT_FALSE(form().ComboBox1.Enabled());
  EXPECT_EQ(form().Label3.Font().Style, ui::fsItalic);
  form().GInstBox.userClick();
  EXPECT_TRUE(form().Label3.Enabled());
  EXPECT_EQ(form().ComboBox1.Font().Style, 0u);
  // The third click leaves the box unchecked for the install; the first two showed that the
  // greying goes on and off.
  form().GInstBox.userClick();
  form().Button1.userClick();
  // With no desktop steps the screen saver stays in the destination and System.Ini gets no entry.
  EXPECT_TRUE(exists("C:\\VELA\\SKY.SCR"));
  EXPECT_NE(machine.fileGetAttr("C:\\VELA\\VIEW.EXE") & dos::faReadOnly, 0);
  EXPECT_TRUE(pm.groups().empty());
  EXPECT_EQ(ini("System.Ini", "Boot", "SCRNSAVE.EXE"), "(none)");
  EXPECT_TRUE(app.Terminated());
}

// A run killed before its end leaves writable copies, so that the next run
// can replace them; a finished run gives the read-only bit back to the
// copies that keep it. Replacements that killed installers left in the
// destination or the Windows directory go at the next run.
TEST_F(InstallerTest, CopiesStayWritableUntilTheRunEndsAndKilledRunsLeftoversGo) {
  makeThreeDiskSet();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  char dead[16];
  std::snprintf(dead, sizeof dead, "~%07X.$$$", static_cast<unsigned>(child));
  // What a killed run left: a writable copy, half a replacement in either
  // folder, and the replacement another running installer is writing.
  writeHostFile(folder / "c" / "VELA" / "A.TXT", "old");
  writeHostFile(folder / "c" / "VELA" / dead, "cut");
  writeHostFile(folder / "c" / "WINDOWS" / dead, "cut");
  writeHostFile(folder / "c" / "WINDOWS" / "~0000001.$$$", "another installer's");
  start();
  form().GInstBox.userClick();  // the files keep their attributes
  dialogs.script.answerMessageBox(ui::IDOK);  // install into the existing directory
  std::vector<int> midRun;
  dialogs.diskChanges.push_back([&] {
    midRun = {machine.fileGetAttr("C:\\VELA\\A.TXT"), machine.fileGetAttr("C:\\VELA\\B.EXE")};
    floppy->insert(disk2, "2");
  });
  dialogs.script.answerMessageDlg(ui::mrOk);
  insertLater(disk3, "3");
  dialogs.script.answerMessageDlg(ui::mrOk);
  form().Button1.userClick();

  EXPECT_EQ(midRun, (std::vector<int>{dos::faArchive, dos::faArchive}));
  EXPECT_EQ(readHostFile(folder / "c" / "VELA" / "A.TXT"), readHostFile(disk1 / "A.TXT"));
  for (const char* name : {"C:\\VELA\\A.TXT", "C:\\VELA\\B.EXE", "C:\\VELA\\LOGO.BMP"})
    EXPECT_EQ(machine.fileGetAttr(name), dos::faReadOnly | dos::faArchive) << name;
  EXPECT_EQ(machine.fileGetAttr("C:\\VELA\\DATA.DAT"), dos::faArchive);
  EXPECT_FALSE(std::filesystem::exists(folder / "c" / "VELA" / dead));
  EXPECT_FALSE(std::filesystem::exists(folder / "c" / "WINDOWS" / dead));
  EXPECT_TRUE(std::filesystem::exists(folder / "c" / "WINDOWS" / "~0000001.$$$"));
  // Nothing of this run's own is left beside the copies.
  dos::SearchRec rec;
  EXPECT_NE(machine.findFirst("C:\\VELA\\*.$$$", dos::faArchive, rec), 0);
  EXPECT_TRUE(app.Terminated());
}

TEST_F(InstallerTest, ExistingDirectoryDeclinedChangesNothing) {
  makeThreeDiskSet();
  std::filesystem::create_directories(folder / "c" / "VELA");
  start();
  dialogs.script.answerMessageBox(ui::IDCANCEL);
  form().Button1.userClick();
  const auto& box = dialogs.script.last(Kind::MessageBox);
  EXPECT_EQ(box.text, "That directory exists, install to it?");
  EXPECT_EQ(box.caption, "Directory Exists");
  EXPECT_EQ(box.flags, ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
  // The question comes before any copying, so Cancel leaves the directory as empty as it was.
  EXPECT_TRUE(std::filesystem::is_empty(folder / "c" / "VELA"));
  EXPECT_TRUE(gauge.empty());
  EXPECT_TRUE(app.Terminated());
}

TEST_F(InstallerTest, FilesThatWereInTheDestinationBeforeAreLeftAlone) {
  writeHostFile(folder / "c" / "VELA" / "OLD.BMP", "old bitmap");
  writeHostFile(folder / "c" / "VELA" / "OLD.TXT", "old notes");
  // Read-only is what earns a file an item, so OLD.TXT would get one if the attribute alone
  // decided. The set of installed names is what keeps it out, and its attribute is left as it was.
  makeReadOnly(folder / "c" / "VELA" / "OLD.TXT");
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"NEW.BMP", 700, true}, {"NEW.TXT", 10, true}});
  floppy->insert(folder / "disk1", diskset::firstDiskLabel(2048, 1, "1"));
  start();
  dialogs.script.answerMessageBox(ui::IDOK);
  form().Button1.userClick();
  // OLD.BMP has no copy in the Windows directory, so deleting it here would lose the user's file.
  EXPECT_TRUE(exists("C:\\VELA\\OLD.BMP"));
  EXPECT_FALSE(exists("C:\\VELA\\NEW.BMP"));
  EXPECT_NE(machine.fileGetAttr("C:\\VELA\\OLD.TXT") & dos::faReadOnly, 0);
  auto group = pm.group("Vela");
  ASSERT_TRUE(group);
  ASSERT_EQ(group->items.size(), 2u);
  EXPECT_EQ(group->items[0].command, "C:\\VELA\\NEW.BMP");
  EXPECT_EQ(group->items[1].command, "C:\\VELA\\NEW.TXT");
  EXPECT_EQ(ini("WIN.INI", "Desktop", "Wallpaper"), "NEW.BMP");
}

TEST_F(InstallerTest, InstallingIntoTheWindowsDirectoryKeepsWallpaperAndScreenSaver) {
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"SKY.BMP", 700, false}, {"SKY.SCR", 900, false}});
  floppy->insert(folder / "disk1", diskset::firstDiskLabel(2048, 1, "1"));
  start();
  // Typed in lower case, so the destination and the Windows directory match just when both are
  // brought to one spelling.
  form().Edit1.userSetText("c:\\windows");
  dialogs.script.answerMessageBox(ui::IDOK);  // it exists
  form().Button1.userClick();
  EXPECT_EQ(ini("System.Ini", "Boot", "SCRNSAVE.EXE"), "C:\\WINDOWS\\SKY.SCR");
  EXPECT_EQ(ini("WIN.INI", "Desktop", "Wallpaper"), "SKY.BMP");
  // Deleting the set's files from the destination would here remove the very copies that the two
  // settings above name.
  EXPECT_TRUE(exists("C:\\WINDOWS\\SKY.SCR"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\SKY.BMP"));
}

// However the Windows directory is spelled, installing into it keeps the
// set's wallpaper and screen saver there; any other directory loses its
// copies of them to the Windows directory.
struct WindowsSpelling {
  // A directory that exists in each case, since the test queues an answer to the question about
  // it.
  const char* destination;
  bool isWindows;
};
// Makes the test framework print the destination as the parameter's value in place of the bytes of
// the struct.
void PrintTo(const WindowsSpelling& c, std::ostream* os) { *os << c.destination; }

class WindowsDirectorySpellingTest : public InstallerTest, public ::testing::WithParamInterface<WindowsSpelling> {};

TEST_P(WindowsDirectorySpellingTest, IsRecognisedAsTheWindowsDirectory) {
  const auto& c = GetParam();
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"SKY.BMP", 700, true}, {"SKY.SCR", 900, false}});
  floppy->insert(folder / "disk1", diskset::firstDiskLabel(2048, 1, "1"));
  start();
  form().Edit1.userSetText(c.destination);
  dialogs.script.answerMessageBox(ui::IDOK);  // it exists
  form().Button1.userClick();
  ASSERT_TRUE(app.Terminated());
  EXPECT_TRUE(exists("C:\\WINDOWS\\SKY.BMP"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\SKY.SCR"));
  // The two destinations that are not the Windows directory, "C:\" and "C:\WINDOWS\..", both come
  // out as the root of C:, so one path serves for them.
  const std::string home = c.isWindows ? "C:\\WINDOWS\\" : "C:\\";
  // The same flag gives the expected result both ways: the files remain in the Windows directory
  // and are gone from any other destination.
  EXPECT_EQ(exists(home + "SKY.BMP"), c.isWindows);
  EXPECT_EQ(exists(home + "SKY.SCR"), c.isWindows);
  EXPECT_EQ(ini("System.Ini", "Boot", "SCRNSAVE.EXE"), "C:\\WINDOWS\\SKY.SCR");
}

// Expanding resolves ".", ".." and relative paths and gives upper case. A closing "\" is then
// dropped if the path is longer than 3 characters: "C:\WINDOWS\" becomes "C:\WINDOWS", while "C:\"
// keeps its own.
INSTANTIATE_TEST_SUITE_P(Spellings, WindowsDirectorySpellingTest,
                         ::testing::Values(WindowsSpelling{"C:\\WINDOWS", true}, WindowsSpelling{"c:\\windows", true},
                                           WindowsSpelling{"C:\\WINDOWS\\.", true},
                                           WindowsSpelling{"C:\\.\\WINDOWS", true},
                                           WindowsSpelling{"C:\\WINDOWS\\", true},
                                           WindowsSpelling{"c:\\Windows\\", true},
                                           WindowsSpelling{"C:\\WINDOWS\\..\\WINDOWS\\", true},
                                           WindowsSpelling{"WINDOWS", true}, WindowsSpelling{"\\WINDOWS\\", true},
                                           WindowsSpelling{"C:\\", false}, WindowsSpelling{"C:\\WINDOWS\\..", false}));

// The files of a host folder with their bytes, to show that a disk was not
// written to.
std::map<std::string, std::string> folderContents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  // Directories are recorded with a marker, so an empty directory made on the disk shows as a
  // difference too.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    files[e.path().string()] = e.is_regular_file() ? readHostFile(e.path()) : "(dir)";
  return files;
}

TEST_F(InstallerTest, RelativeDestinationIsInstalledWhereItWasTypedAndNeverOntoTheSet) {
  makeThreeDiskSet();
  // Taken before the install, to compare with the disk afterwards. A run that resolved "VELA2"
  // against drive A: would leave a new directory there.
  const auto before = folderContents(disk1);
  start();
  form().Edit1.userSetText("VELA2");
  insertLater(disk2, "2");
  dialogs.script.answerMessageDlg(ui::mrOk);
  insertLater(disk3, "3");
  dialogs.script.answerMessageDlg(ui::mrOk);
  form().Button1.userClick();
  ASSERT_TRUE(app.Terminated());
  EXPECT_EQ(folderContents(disk1), before);
  EXPECT_EQ(readHostFile(folder / "c" / "VELA2" / "B.EXE"), readHostFile(disk1 / "B.EXE"));
  EXPECT_EQ(readHostFile(folder / "c" / "VELA2" / "DATA.DAT"), readHostFile(disk3 / "DATA.DAT"));
  EXPECT_EQ(machine.fileGetAttr("C:\\VELA2\\DATA.DAT") & dos::faReadOnly, 0);
  EXPECT_FALSE(exists("C:\\VELA2\\LOGO.BMP"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\LOGO.BMP"));
  auto group = pm.group("Vela");
  ASSERT_TRUE(group);
  std::vector<std::string> items;
  for (const auto& item : group->items) items.push_back(item.command);
  // The items carry the full path, although "VELA2" was typed, because a relative destination is
  // expanded when Install is clicked.
  EXPECT_EQ(items, (std::vector<std::string>{"C:\\VELA2\\A.TXT", "C:\\VELA2\\B.EXE", "C:\\VELA2\\LOGO.BMP"}));
  EXPECT_EQ(machine.currentDir(), "C:\\VELA2");
}

// A destination typed as a full path reaches Program Manager as typed, a
// root's "\" doubled by the one the item command adds.
class FullPathDestinationTest : public InstallerTest,
                                public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(FullPathDestinationTest, ReachesProgramManagerAsTyped) {
  const auto& [destination, item] = GetParam();
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"A.TXT", 700, true}});
  floppy->insert(folder / "disk1", diskset::firstDiskLabel(1024, 1, "1"));
  start();
  form().Edit1.userSetText(destination);
  if (machine.directoryExists(destination)) dialogs.script.answerMessageBox(ui::IDOK);
  form().Button1.userClick();
  ASSERT_TRUE(app.Terminated());
  // One group created, one group shown and one item for A.TXT, which makes the item command the
  // one at index 2.
  ASSERT_EQ(pm.executed().size(), 3u);
  EXPECT_EQ(pm.executed()[2].command, item);
}

INSTANTIATE_TEST_SUITE_P(Destinations, FullPathDestinationTest,
                         ::testing::Values(std::pair{"c:\\vela", "[AddItem(c:\\vela\\A.TXT)]"},
                                           std::pair{"C:\\", "[AddItem(C:\\\\A.TXT)]"}));

TEST_F(InstallerTest, DestinationOnTheSourceDriveIsRefusedBeforeAnythingIsWritten) {
  makeThreeDiskSet();
  const auto before = folderContents(disk1);
  start();
  for (const char* destination : {"A:\\VELA", "a:vela", "VELA"}) {
    SCOPED_TRACE(destination);
    // A bare name is refused just when the current drive is the source drive. The switch is not
    // undone, so this destination has to stay last in the list.
    if (std::string(destination) == "VELA") machine.setCurrentDrive('A');
    form().Edit1.userSetText(destination);
    dialogs.script.answerMessageBox(ui::IDOK);
    form().Button1.userClick();
    const auto& box = dialogs.script.last(Kind::MessageBox);
    EXPECT_EQ(box.caption, "Destination");
    EXPECT_NE(box.text.find("is on the source drive A:"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, ui::MB_ICONEXCLAMATION);
    // The window stays open after a refusal, which is what lets the loop try the next destination
    // in the same window.
    EXPECT_FALSE(app.Terminated());
  }
  EXPECT_EQ(folderContents(disk1), before);
  EXPECT_TRUE(prompts().empty());
  EXPECT_TRUE(pm.executed().empty());
}

// A copy's path is cut to 79 characters, and the machine makes deeper
// directories than DOS did: a destination longer than 66 characters (79,
// less "\\" and the longest 8.3 name) is refused before anything is written.
TEST_F(InstallerTest, DestinationTooLongForTheCopiesIsRefusedBeforeAnythingIsWritten) {
  makeThreeDiskSet();
  // C:\DDDDDDD\DDDDDDD... of `size` characters; every level but the last
  // exists.
  auto host = [this](std::string dosPath) {
    std::replace(dosPath.begin(), dosPath.end(), '\\', '/');
    return folder / "c" / dosPath.substr(3);
  };
  auto deep = [&host](std::size_t size) {
    std::string path = "C:";
    while (size - path.size() > 9) {
      path += "\\DDDDDDD";
      std::filesystem::create_directories(host(path));
    }
    return path + "\\" + std::string(size - path.size() - 1, 'E');
  };
  start();
  form().GInstBox.userClick();  // no Program Manager commands to limit it
  for (std::size_t size : {67, 74, 83}) {
    const std::string destination = deep(size);
    ASSERT_EQ(destination.size(), size);
    SCOPED_TRACE(destination);
    const auto before = folderContents(folder / "c");
    form().Edit1.userSetText(destination);
    dialogs.script.answerMessageBox(ui::IDOK);
    form().Button1.userClick();
    const auto& box = dialogs.script.last(Kind::MessageBox);
    EXPECT_EQ(box.caption, "Destination");
    EXPECT_EQ(box.text, "The destination \"" + destination +
                            "\" is too long for the files to be copied into. It must be at most 66 characters long.");
    EXPECT_EQ(box.icon, ui::MB_ICONEXCLAMATION);
    EXPECT_EQ(folderContents(folder / "c"), before);
    EXPECT_FALSE(exists(destination));
    EXPECT_FALSE(app.Terminated());
  }
  EXPECT_TRUE(prompts().empty());
  // At the limit every file is written whole under its own name.
  const std::string destination = deep(66);
  form().Edit1.userSetText(destination);
  insertLater(disk2, "2");
  dialogs.script.answerMessageDlg(ui::mrOk);
  insertLater(disk3, "3");
  dialogs.script.answerMessageDlg(ui::mrOk);
  form().Button1.userClick();
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(readHostFile(host(destination) / "DATA.DAT"), readHostFile(disk3 / "DATA.DAT"));
  EXPECT_EQ(readHostFile(host(destination) / "STARS.SCR"), readHostFile(disk3 / "STARS.SCR"));
}

// A drive under another letter that stands on the source's disks (the same
// host folder or one inside it, the folder of the floppy images, the same
// image) is the source drive all the same: nothing is written onto the set.
struct SameDisksCase {
  const char* what;
  std::function<void(InstallerTest&)> mountB;
  const char* destination = "B:\\VELA";
};
void PrintTo(const SameDisksCase& c, std::ostream* os) { *os << c.what; }

class SameDisksTest : public InstallerTest, public ::testing::WithParamInterface<SameDisksCase> {};

TEST_P(SameDisksTest, DestinationOnTheSetsDisksUnderAnotherLetterIsRefused) {
  // Disk 1 both as a host folder and as the image DISK01.IMG of a folder.
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"README.TXT", 700, true}});
  std::filesystem::create_directories(folder / "disk1" / "SUB");
  std::filesystem::create_directories(folder / "floppies");
  auto images = std::make_shared<dos::FloppyDrive>(folder / "floppies");
  machine.mount('F', images);
  images->insertBlank("DISK01.IMG");
  images->setLabel(diskset::firstDiskLabel(1024, 1, "1"));
  dos::writeWholeFile(machine, "F:\\README.TXT", "read me");
  machine.unmount('F');
  GetParam().mountB(*this);
  const auto before = folderContents(folder.path());
  start();
  form().Edit1.userSetText(GetParam().destination);
  dialogs.script.answerMessageBox(ui::IDOK);
  form().Button1.userClick();
  const auto& box = dialogs.script.last(Kind::MessageBox);
  EXPECT_EQ(box.caption, "Destination");
  EXPECT_EQ(box.text, "The destination \"" + std::string(GetParam().destination) +
                          "\" is on the disks of the set: drive B: stands on what the source drive A: stands on. "
                          "Choose a directory on another drive.");
  EXPECT_EQ(box.icon, ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(folderContents(folder.path()), before);
  EXPECT_TRUE(prompts().empty());
  EXPECT_FALSE(app.Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Drives, SameDisksTest,
    ::testing::Values(
        SameDisksCase{"floppy drive over the folder of the images",
                      [](InstallerTest& t) {
                        auto a = std::make_shared<dos::FloppyDrive>(t.folder / "floppies");
                        a->insert("DISK01.IMG");
                        t.machine.mount('A', a);
                        t.machine.mount('B', std::make_shared<dos::FloppyDrive>(t.folder / "floppies"));
                      }},
        SameDisksCase{"image drive of the image in the drive",
                      [](InstallerTest& t) {
                        auto a = std::make_shared<dos::FloppyDrive>(t.folder / "floppies");
                        a->insert("DISK01.IMG");
                        t.machine.mount('A', a);
                        t.machine.mount('B', std::make_shared<dos::FloppyDrive>(t.folder / "floppies" / "DISK01.IMG",
                                                                                dos::FloppyDrive::Held{}));
                      }},
        SameDisksCase{"host folder of the disk",
                      [](InstallerTest& t) {
                        const std::string label = diskset::firstDiskLabel(1024, 1, "1");
                        t.machine.mount('A', std::make_shared<dos::HostDrive>(t.folder / "disk1", label));
                        t.machine.mount('B', std::make_shared<dos::HostDrive>(t.folder / "disk1", label));
                      }},
        SameDisksCase{"host folder inside the disk's",
                      [](InstallerTest& t) {
                        const std::string label = diskset::firstDiskLabel(1024, 1, "1");
                        t.machine.mount('A', std::make_shared<dos::HostDrive>(t.folder / "disk1", label));
                        t.machine.mount('B', std::make_shared<dos::HostDrive>(t.folder / "disk1" / "SUB", ""));
                      }},
        SameDisksCase{"host folder above the disk's, the destination through it",
                      [](InstallerTest& t) {
                        const std::string label = diskset::firstDiskLabel(1024, 1, "1");
                        t.machine.mount('A', std::make_shared<dos::HostDrive>(t.folder / "disk1" / "SUB", label));
                        t.machine.mount('B', std::make_shared<dos::HostDrive>(t.folder / "disk1", ""));
                      },
                      "B:\\SUB\\VELA"}));

// A drive over a folder of its own is a destination like any other.
TEST_F(InstallerTest, AnotherDrivesOwnFolderIsInstalledInto) {
  makeDisk(1, {{"INSTALL.EXE", 100, false}, {"README.TXT", 700, true}});
  floppy->insert(folder / "disk1", diskset::firstDiskLabel(1024, 1, "1"));
  std::filesystem::create_directories(folder / "b");
  machine.mount('B', std::make_shared<dos::HostDrive>(folder / "b", ""));
  start();
  form().Edit1.userSetText("B:\\VELA");
  form().Button1.userClick();
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(readHostFile(folder / "b" / "VELA" / "README.TXT"), readHostFile(folder / "disk1" / "README.TXT"));
}

TEST_F(InstallerTest, GroupNameThatWouldChangeTheCommandsIsRefusedBeforeAnything) {
  makeThreeDiskSet();
  start();
  // Put into "[CreateGroup(...)]" as it stands, this name would close the command early and add
  // one that deletes the group Main.
  form().ComboBox1.userSetText("Vela)][DeleteGroup(Main)][CreateGroup(X");
  dialogs.script.answerMessageBox(ui::IDOK);
  form().Button1.userClick();
  const auto& box = dialogs.script.last(Kind::MessageBox);
  EXPECT_EQ(box.caption, "Group Install");
  EXPECT_NE(box.text.find("group name"), std::string::npos);
  // The refusal comes before the destination is created, so a second try starts from a clean state
  // and is not asked about an existing directory.
  EXPECT_FALSE(exists("C:\\VELA"));
  EXPECT_TRUE(pm.executed().empty());
  EXPECT_FALSE(app.Terminated());
  // An ordinary name then installs as usual.
  form().ComboBox1.userSetText("Vela Tools");
  insertLater(disk2, "2");
  dialogs.script.answerMessageDlg(ui::mrOk);
  insertLater(disk3, "3");
  dialogs.script.answerMessageDlg(ui::mrOk);
  form().Button1.userClick();
  EXPECT_TRUE(pm.group("Vela Tools"));
}

// Failures of the platform end the click in the exception message box; the
// window stays open for another try.
struct FailureCase {
  const char* what;
  // Runs once the three-disk set is laid out and drive D: is mounted, but before the installer
  // starts, so it may replace the disk or put files in the way.
  std::function<void(InstallerTest&)> arrange;
  const char* destination;
  const char* text;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class InstallerFailureTest : public InstallerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstallerFailureTest, IsReportedAndLeavesTheWindowOpen) {
  const auto& c = GetParam();
  makeThreeDiskSet();
  std::filesystem::create_directories(folder / "small");
  // A.TXT with its 1000 bytes fits within the 50000, but B.EXE with 100000 does not, so the copy
  // fails partway through the second file.
  machine.mount('D', std::make_shared<FaultyDrive>(folder / "small", 50000));
  c.arrange(*this);
  start();
  // Answers are used in the order they are queued: the question about an existing directory comes
  // first, the exception box after it. A plain file named VELA is no directory and brings up no
  // question.
  if (machine.directoryExists(c.destination)) dialogs.script.answerMessageBox(ui::IDOK);
  dialogs.script.answerMessageBox(ui::IDOK);  // the exception message box
  form().Edit1.setText(c.destination);
  form().Button1.userClick();
  const auto& box = dialogs.script.last(Kind::MessageBox);
  EXPECT_EQ(box.text, c.text);
  EXPECT_EQ(box.caption, "Vela Install");
  EXPECT_EQ(box.icon, ui::MB_ICONSTOP);
  EXPECT_FALSE(app.Terminated());
  // The error leaves the click before desktop integration, so no group may exist.
  EXPECT_TRUE(pm.groups().empty());
  // No copy that was cut short is left looking installed.
  EXPECT_FALSE(exists("D:\\VELA\\B.EXE"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, InstallerFailureTest,
    ::testing::Values(
        FailureCase{"parent missing", [](InstallerTest&) {}, "C:\\NO\\VELA", "Invalid filename."},
        FailureCase{"a file of that name",
                    [](InstallerTest& t) { writeHostFile((t.folder / "c") / "VELA", "x"); }, "C:\\VELA",
                    "File access denied."},
        FailureCase{"read-only file in the way",
                    [](InstallerTest& t) {
                      // Writing this file also creates C:\VELA, so this case is asked about the
                      // existing directory before it fails.
                      writeHostFile((t.folder / "c") / "VELA" / "A.TXT", "earlier");
                      makeReadOnly((t.folder / "c") / "VELA" / "A.TXT");
                    },
                    "C:\\VELA", "Cannot create file C:\\VELA\\A.TXT."},
        FailureCase{"byte total 0", [](InstallerTest& t) { t.floppy->insert(t.disk1, "5"); }, "C:\\VELA",
                    "Division by zero."},
        FailureCase{"destination fills up", [](InstallerTest&) {}, "D:\\VELA", "Disk full."},
        FailureCase{"source drive not ready", [](InstallerTest& t) { t.floppy->eject(); }, "C:\\VELA",
                    "I/O error 21."}));

// Another installer's hold on a host folder: the host's flock() on a
// descriptor of its own, as every installer takes it.
class HeldFolder {
 public:
  explicit HeldFolder(const std::filesystem::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << folder;
  }
  ~HeldFolder() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A one-disk set of three installable files and a wallpaper, into an
// existing C:\VELA.
class FolderLockTest : public InstallerTest {
 public:
  void SetUp() override {
    makeDisk(1, {{"INSTALL.EXE", 100, false}, {"VIEW.EXE", 700, true}, {"HELP.TXT", 300, true},
                 {"TOOL.EXE", 500, true}, {"SKY.BMP", 300, false}});
    floppy->insert(folder / "disk1", diskset::firstDiskLabel(2048, 1, "1"));
    std::filesystem::create_directories(folder / "c" / "VELA");
    // The refusals are what is tested, not how long they wait first.
    machine.setLockPatience(std::chrono::milliseconds(50));
  }
  // Install clicked into the existing C:\VELA: "Directory Exists" comes
  // first and is answered OK, as is the error box when one is awaited.
  void clickInstall(bool errorBox = false) {
    dialogs.script.answerMessageBox(ui::IDOK);
    if (errorBox) dialogs.script.answerMessageBox(ui::IDOK);
    afterExists = dialogs.script.asked().size() + 1;
    form().Button1.userClick();
  }
  // The texts of the boxes that came after the last click's "Directory
  // Exists".
  std::vector<std::string> boxesSinceClick() {
    std::vector<std::string> texts;
    for (std::size_t i = afterExists; i < dialogs.script.asked().size(); ++i)
      if (dialogs.script.asked()[i].kind == Kind::MessageBox) texts.push_back(dialogs.script.asked()[i].text);
    return texts;
  }
  std::vector<std::string> groupFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder / "c" / "WINDOWS"))
      if (e.path().extension() == ".GRP") files.push_back(e.path().filename().string());
    return files;
  }
  std::vector<std::string> items() {
    std::vector<std::string> commands;
    if (auto group = pm.group("Vela"))
      for (const auto& item : group->items) commands.push_back(item.command);
    return commands;
  }
  void expectInstalledWhenFree();
  const std::vector<std::string> installable{"C:\\VELA\\HELP.TXT", "C:\\VELA\\TOOL.EXE", "C:\\VELA\\VIEW.EXE"};
  std::size_t afterExists = 0;
};

// What an install left, told by items() sorted.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The user's next Install, once the folder is free: the whole install,
// without a box, with an item for every installable file.
void FolderLockTest::expectInstalledWhenFree() {
  clickInstall();
  EXPECT_TRUE(boxesSinceClick().empty());
  EXPECT_EQ(sorted(items()), installable);
  EXPECT_EQ(ini("WIN.INI", "Desktop", "Wallpaper"), "SKY.BMP");
  EXPECT_TRUE(app.Terminated());
}

// A destination that another program holds is refused, after a short wait,
// before anything is written into it; once it is free the install goes
// ahead.
TEST_F(FolderLockTest, DestinationHeldByAnotherProgramIsRefusedAndThenInstalled) {
  start();
  HeldFolder other(folder / "c" / "VELA");
  clickInstall(true);
  EXPECT_EQ(boxesSinceClick(), (std::vector<std::string>{"Another program is installing into C:\\VELA."}));
  EXPECT_EQ(dialogs.script.last(Kind::MessageBox).icon, ui::MB_ICONSTOP);
  EXPECT_TRUE(std::filesystem::is_empty(folder / "c" / "VELA"));
  EXPECT_FALSE(exists("C:\\WINDOWS\\SKY.BMP"));
  EXPECT_TRUE(gauge.empty());
  EXPECT_TRUE(pm.groups().empty());
  EXPECT_FALSE(app.Terminated());

  other.release();
  expectInstalledWhenFree();
}

// The Windows directory held by another program (changing Program
// Manager's files or the INI files) stops the install after the copy: the
// files stay as copied, writable, no group, wallpaper or screen saver is
// set, and the box says so. Install again, once the directory is free,
// replaces the copies and does the rest.
TEST_F(FolderLockTest, WindowsDirectoryHeldByAnotherProgramStopsBeforeTheDesktop) {
  start();
  HeldFolder other(folder / "c" / "WINDOWS");
  clickInstall(true);
  EXPECT_EQ(boxesSinceClick(), (std::vector<std::string>{"Icons not installed: another program is changing the "
                                                         "program manager's files in C:\\WINDOWS."}));
  EXPECT_EQ(form().Gauge1.Progress(), 100);
  EXPECT_EQ(machine.fileGetAttr("C:\\VELA\\VIEW.EXE") & dos::faReadOnly, 0);
  EXPECT_TRUE(exists("C:\\VELA\\SKY.BMP"));
  EXPECT_TRUE(pm.groups().empty());
  EXPECT_TRUE(groupFiles().empty());
  EXPECT_EQ(ini("WIN.INI", "Desktop", "Wallpaper"), "(none)");
  EXPECT_FALSE(app.Terminated());

  other.release();
  expectInstalledWhenFree();
}

// A holder killed with SIGKILL leaves no lock behind: the host drops it
// with the holder's descriptor, and the next install goes ahead at once.
TEST_F(FolderLockTest, HolderKilledLeavesNoLock) {
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open((folder / "c" / "VELA").c_str(), O_RDONLY | O_DIRECTORY);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    (void)!::write(told[1], held ? "y" : "n", 1);
    for (;;) ::pause();
  }
  ::close(told[1]);
  char held = 0;
  ASSERT_EQ(::read(told[0], &held, 1), 1);
  ::close(told[0]);
  ASSERT_EQ(held, 'y');
  start();
  clickInstall(true);
  EXPECT_EQ(boxesSinceClick(), (std::vector<std::string>{"Another program is installing into C:\\VELA."}));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "c" / "VELA"));

  ::kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto before = std::chrono::steady_clock::now();
  clickInstall();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_TRUE(boxesSinceClick().empty());
  EXPECT_EQ(sorted(items()), installable);
  EXPECT_TRUE(app.Terminated());
}

// A source drive whose first file waits until the test lets it go (the
// pipe's write end closed) or 5 seconds have passed: an install that got
// as far as copying holds the destination for that long.
class WaitingDrive : public ChangeableDrive {
 public:
  explicit WaitingDrive(int go) : go_(go) {}
  std::unique_ptr<dos::DriveFile> open(const dos::DrivePath& p, dos::OpenAccess a) override {
    pollfd wait{go_, POLLIN, 0};
    ::poll(&wait, 1, 5000);
    return ChangeableDrive::open(p, a);
  }

 private:
  int go_;
};

// Two installers of one set into one destination at once, as two
// processes: the one that comes second is refused while the first copies,
// and Program Manager ends with one group file holding one item for each
// installable file, none lost, none twice.
TEST_F(FolderLockTest, TwoInstallsAtOnceLeaveOneItemPerInstallableFile) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  auto installer = [&]() {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(go[1]);
    auto source = std::make_shared<WaitingDrive>(go[0]);
    source->insert(folder / "disk1", diskset::firstDiskLabel(2048, 1, "1"));
    machine.mount('A', source);
    start();
    clickInstall(true);  // the error box should one come
    const auto boxes = boxesSinceClick();
    if (boxes == std::vector<std::string>{"Another program is installing into C:\\VELA."}) ::_exit(1);
    ::_exit(boxes.empty() && app.Terminated() && form().Gauge1.Progress() == 100 ? 0 : 2);
  };
  const pid_t first = installer(), second = installer();
  ::close(go[0]);
  // The first to end is the one refused; then the other may copy.
  int status = 0;
  const pid_t ended = ::waitpid(-1, &status, 0);
  ::close(go[1]);
  int otherStatus = 0;
  const pid_t other = ended == first ? second : first;
  ASSERT_EQ(::waitpid(other, &otherStatus, 0), other);
  ASSERT_TRUE(ended == first || ended == second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 0) << otherStatus;
  EXPECT_EQ(groupFiles(), std::vector<std::string>{"VELA.GRP"});
  EXPECT_EQ(sorted(items()), installable);
}

TEST_F(InstallerTest, ChoosingTheDestinationDriveAndDirectory) {
  std::filesystem::create_directories(folder / "d" / "APPS");
  machine.mount('D', std::make_shared<dos::HostDrive>(folder / "d", "DATA"));
  // Gives D: a current directory of its own. Switching back to C: keeps it, and choosing D: in the
  // browser later brings up D:\APPS and not the root.
  machine.chDir("D:\\APPS");
  machine.setCurrentDrive('C');
  start();
  form().Edit1.userSetText("C:\\TYPED");
  // The drives are A:, C: and D:, so the last entry is D:.
  form().DriveComboBox2.userSelect(form().DriveComboBox2.Items().Count() - 1);  // D:
  EXPECT_EQ(form().Edit1.Text(), "D:\\APPS");
  form().Edit1.userSetText("C:\\TYPED");
  // Releasing the mouse in the list writes its directory again, even though the drive has not
  // changed since the text was typed over.
  form().DirectoryListBox1.userMouseUp(ui::mbLeft, 0, 5, 5);
  EXPECT_EQ(form().Edit1.Text(), "D:\\APPS");
}

TEST_F(InstallerTest, AboutBoxShowsItsTextsOnceComputed) {
  start();
  auto& about = windows->about;
  EXPECT_EQ(about.ProductName.Caption(), "VELA Install");
  EXPECT_EQ(about.CoNm.Caption(), "Quillmere Software Ltd");
  const std::string advert = about.Advert.Caption();
  EXPECT_GT(advert.size(), 100u);
  for (int i = 0; i < 2; ++i) {
    // The reaction is queued before the box is opened, because ShowModal returns after the box has
    // been closed.
    dialogs.script.answerModal([](ui::TForm& f) { static_cast<TAboutBox&>(f).Button1.userClick(); });
    form().Button3.userClick();
    EXPECT_FALSE(about.Visible());
  }
  // Opening the box twice must not change the text; decoding it a second time over the shown
  // caption would garble it.
  EXPECT_EQ(about.Advert.Caption(), advert);
  EXPECT_EQ(about.Caption(), "About");
  EXPECT_FALSE(app.Terminated());
}

}  // namespace
}  // namespace install
