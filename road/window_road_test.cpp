// The whole road on the desktop, through the real widgets: the builder packs
// a product, saves it, writes the copy batch and runs it in the console
// window, which fills one floppy image per disk; then the installer, a second
// program on the same machine, installs from those images, the disk prompt
// changing the image in drive A:.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "diskpack/form1.h"
#include "diskset/disk_set.h"
#include "install/installer_start.h"
#include "install/settings_block.h"
#include "platform/progman/program_manager.h"
#include "platform/qt/desktop_starter.h"
#include "platform/qt/dos_file_dialog.h"
#include "programs/program_test_support.h"
#include "platform/win/default_machine.h"

namespace vqt {
namespace {

void answerFileDialog(const std::string& name) {
  whenModal([name](QWidget* modal) {
    auto* dialog = qobject_cast<DosFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->fileNameBox()->setText(QString::fromStdString(name));
    dialog->accept();
  });
}

// The builder's window on the desktop, its file list at C:\\PROD, the
// first `count` files picked as a user does: a click on the first, the
// Down key for each next one.
struct ShownBuilder {
  diskpack::TForm1& form;
  FormWindow& window;
};
ShownBuilder showBuilderPicking(TestDesktop& desk, win::WinSystem& win, int count) {
  auto& builder = desk.app.CreateForm<diskpack::TForm1>(win);
  desk.renderer = std::make_unique<Renderer>(desk.app);
  FormWindow& window = desk.renderer->windowOf(builder);
  builder.setVisible(true);
  builder.DirectoryListBox1.setDirectory("C:\\PROD");
  auto* files = vqt::RowsList::of(window.widgetOf(builder.FileListBox1));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, rowPoint(0));
  for (int i = 1; i < count; ++i) QTest::keyClick(files, Qt::Key_Down);
  return {builder, window};
}

// The installer, a program of its own on the desktop's machine: its window
// shown with disk 1 in drive A: and Install Icons unchecked.
struct ShownInstaller {
  explicit ShownInstaller(TestDesktop& desk)
      : app{desk.machine, desk.dialogs, desk.clock},
        programManager{desk.machine, "C:\\WINDOWS", true},
        context{desk.win, &programManager, install::storedSettingsBlock()},
        windows(install::startInstaller(app, context)),
        renderer(app, makeBasicControlView),
        window(renderer.windowOf(windows.form)) {
    windows.form.setVisible(true);
    desk.floppy->insert("DISK01.IMG");
    QTest::mouseClick(window.widgetOf(windows.form.GInstBox), Qt::LeftButton);
  }
  ui::TApplication app;
  progman::ProgramManager programManager;
  install::InstallerContext context;
  install::InstallerWindows windows;
  Renderer renderer;
  FormWindow& window;
};

TEST(RoadTest, BuilderWritesTheSetThroughTheConsoleAndTheInstallerInstallsIt) {
  TestDesktop desk;
  desk.file("PROD/INSTALL.EXE", 3000);
  desk.file("PROD/M1.DAT", 999 * 512);  // 1000 blocks each: three take two disks
  desk.file("PROD/M2.DAT", 999 * 512);
  desk.file("PROD/M3.DAT", 999 * 512);
  std::filesystem::create_directories(desk.folder / "c" / "DIST");
  DesktopStarter starter(desk.machine);
  win::WinSystem win(desk.machine, "C:\\WINDOWS", 0x0616, starter);

  // --- the builder ---
  const ShownBuilder shown = showBuilderPicking(desk, win, 4);
  diskpack::TForm1& builder = shown.form;
  FormWindow& window = shown.window;
  ASSERT_EQ(builder.NoDiskBox.Text(), "2");
  answerFileDialog("C:\\DIST\\ROAD");
  QTest::mouseClick(window.widgetOf(builder.SaveBtn), Qt::LeftButton);
  auto* make = window.widgetOf(builder.MakeBtn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return make->isEnabled(); }, 3000));
  QTest::mouseClick(make, Qt::LeftButton);
  answerFileDialog("C:\\DIST\\ROAD.BAT");
  QTest::mouseClick(window.widgetOf(builder.RunBatBtn), Qt::LeftButton);

  // --- the console: a key at every pause, N at "Make more disks" ---
  ASSERT_EQ(starter.consoles().size(), 1u);
  ConsoleWindow& console = *starter.consoles().front();
  ConsoleTypist typist(console);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !starter.running(); }, 10000)) << console.screenText();
  EXPECT_EQ(typist.keys(), 2) << console.screenText();
  EXPECT_EQ(desk.floppy->images(), std::vector<std::string>({"DISK01.IMG", "DISK02.IMG"}));

  // --- the installer, a program of its own on the same machine ---
  ShownInstaller shownInstaller(desk);
  install::InstallerWindows& windows = shownInstaller.windows;
  ui::TApplication& installerApp = shownInstaller.app;
  FormWindow& installer = shownInstaller.window;
  whenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Insert Disk 2 of 2");
    whenModal(
        [](QWidget* chooser) {
          auto* list = chooser->findChild<QListWidget*>("Images");
          ASSERT_NE(list, nullptr);
          list->setCurrentRow(1);
          chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
          whenModal([](QWidget* again) { again->findChild<QPushButton*>("OK")->click(); });
        },
        box);
    box->findChild<QPushButton*>("Diskimage")->click();
  });
  QTest::mouseClick(installer.widgetOf(windows.form.Button1), Qt::LeftButton);
  for (const char* name : {"M1.DAT", "M2.DAT", "M3.DAT"}) {
    EXPECT_EQ(desk.hostText(std::string("VELA/") + name), desk.hostText(std::string("PROD/") + name)) << name;
  }
  EXPECT_FALSE(desk.machine.fileExists("C:\\VELA\\INSTALL.EXE"));
  EXPECT_EQ(windows.form.remainingDisks(), 0);
  EXPECT_TRUE(installerApp.Terminated());
}

// A sparse host file of drive C:: its first sector names it, its last
// bytes close it.
void sparseFile(TestDesktop& desk, const std::string& hostPath, std::int64_t bytes) {
  const auto path = desk.folder / "c" / hostPath;
  std::filesystem::create_directories(path.parent_path());
  std::string head = "FILE " + hostPath + " OF " + std::to_string(bytes) + " BYTES";
  head.resize(512, '.');
  std::ofstream out(path, std::ios::binary);
  out << head;
  out.seekp(bytes - 8);
  out << "END FILE";
}

// Answers the prompt "Insert Disk k of n" when it comes, as a user does:
// Disk image..., the k-th image, OK in the chooser, OK in the prompt; and
// notes what the gauge shows while the prompt is up. Then waits for the
// next prompt, up to n.
void answerDiskPrompts(int k, int n, install::TForm1& form, std::vector<int>& gauges) {
  const QString text = QString::fromStdString("Insert Disk " + std::to_string(k) + " of " + std::to_string(n));
  auto* timer = new QTimer(qApp);
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [=, &form, &gauges] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (++*polls > 6000 || (box && box->isVisible() && box->text() == text)) {
      timer->stop();
      timer->deleteLater();
    }
    if (!box || !box->isVisible() || box->text() != text) return;
    gauges.push_back(form.Gauge1.Progress());
    whenModal(
        [=, &form, &gauges](QWidget* chooser) {
          auto* list = chooser->findChild<QListWidget*>("Images");
          ASSERT_NE(list, nullptr);
          list->setCurrentRow(k - 1);
          chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
          whenModal([=, &form, &gauges](QWidget* again) {
            if (k < n) answerDiskPrompts(k + 1, n, form, gauges);
            again->findChild<QPushButton*>("OK")->click();
          });
        },
        box);
    box->findChild<QPushButton*>("Diskimage")->click();
  });
  timer->start(10);
}

// Sixteen disks, more than a label that a 32-bit reading reads: the builder
// packs them with the installer as built, the console writes sixteen images,
// the installer asks for each later disk and installs every file.
TEST(RoadTest, SixteenDisksGoTheWholeRoadThroughTheWindows) {
  constexpr int kDisks = 16;
  TestDesktop desk;
  std::string installer;
  {
    std::ifstream in(INSTALL_EXE, std::ios::binary);
    installer.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_NE(installer.find(diskset::kLongLabelMarker), std::string::npos) << INSTALL_EXE;
  // A sanitizer build's installer is many times the shipped size: a DOS
  // program of that size with the same marker stands in for it on disk 1.
  if (installer.size() > 256 * 1024)
    installer = win::sampleExecutable("Vela Install", 256 * 1024 - 100) + diskset::kLongLabelMarker;
  std::filesystem::create_directories(desk.folder / "c" / "PROD");
  std::ofstream(desk.folder / "c" / "PROD" / "INSTALL.EXE", std::ios::binary) << installer;
  // Every disk filled to its last block: disk 1 the installer and M01.DAT,
  // each later disk one file of a whole disk.
  const std::int64_t installerBlocks = static_cast<std::int64_t>(installer.size()) / 512 + 1;
  std::vector<std::string> names;
  std::int64_t byteTotal = 0;
  for (int k = 1; k <= kDisks; ++k) {
    names.push_back(std::string(k < 10 ? "M0" : "M") + std::to_string(k) + ".DAT");
    const std::int64_t blocks = k == 1 ? 2847 - installerBlocks : 2847;
    sparseFile(desk, "PROD/" + names.back(), blocks * 512 - 1);
    byteTotal += blocks * 512;
  }
  std::filesystem::create_directories(desk.folder / "c" / "DIST");
  DesktopStarter starter(desk.machine);
  win::WinSystem win(desk.machine, "C:\\WINDOWS", 0x0616, starter);

  // --- the builder ---
  const ShownBuilder shown = showBuilderPicking(desk, win, kDisks + 1);
  diskpack::TForm1& builder = shown.form;
  FormWindow& window = shown.window;
  ASSERT_EQ(builder.NoDiskBox.Text(), std::to_string(kDisks));
  ASSERT_EQ(builder.FileNameBox.Items()[0], "C:\\PROD\\install.exe");
  answerFileDialog("C:\\DIST\\SIXTEEN");
  QTest::mouseClick(window.widgetOf(builder.SaveBtn), Qt::LeftButton);
  auto* make = window.widgetOf(builder.MakeBtn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return make->isEnabled(); }, 3000));
  QTest::mouseClick(make, Qt::LeftButton);
  const std::string label = std::to_string(byteTotal) + std::to_string(kDisks);
  ASSERT_NE(desk.hostText("DIST/SIXTEEN.BAT").find("Label A: " + label + " > Nul"), std::string::npos);
  answerFileDialog("C:\\DIST\\SIXTEEN.BAT");
  QTest::mouseClick(window.widgetOf(builder.RunBatBtn), Qt::LeftButton);

  // --- the console: a key at every pause, N at "Make more disks" ---
  ASSERT_EQ(starter.consoles().size(), 1u);
  ConsoleWindow& console = *starter.consoles().front();
  ConsoleTypist typist(console);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !starter.running(); }, 120000)) << console.screenText();
  EXPECT_EQ(typist.keys(), kDisks);
  EXPECT_EQ(console.screenText().find("Insufficient"), std::string::npos) << console.screenText();
  ASSERT_EQ(desk.floppy->images().size(), static_cast<std::size_t>(kDisks));

  // --- the installer ---
  ShownInstaller shownInstaller(desk);
  install::InstallerWindows& windows = shownInstaller.windows;
  ui::TApplication& installerApp = shownInstaller.app;
  FormWindow& installerWindow = shownInstaller.window;
  std::vector<int> gauges;
  answerDiskPrompts(2, kDisks, windows.form, gauges);
  QTest::mouseClick(installerWindow.widgetOf(windows.form.Button1), Qt::LeftButton);
  // At the prompt for disk k the gauge shows the whole per cent of each
  // file of the disks before it, truncated file by file.
  std::vector<int> expected;
  std::int64_t completed = 0;
  for (int k = 1; k < kDisks; ++k) {
    const std::int64_t blocks = k == 1 ? 2847 - installerBlocks : 2847;
    completed += blocks * 512 * 100 / byteTotal;
    expected.push_back(static_cast<int>(completed));
  }
  EXPECT_EQ(gauges, expected);
  for (const auto& name : names) {
    EXPECT_TRUE(desk.hostText("VELA/" + name) == desk.hostText("PROD/" + name)) << name;
  }
  EXPECT_FALSE(desk.machine.fileExists("C:\\VELA\\INSTALL.EXE"));
  EXPECT_EQ(windows.form.remainingDisks(), 0);
  EXPECT_EQ(windows.form.Gauge1.Progress(), 100);
  EXPECT_TRUE(installerApp.Terminated());
}

}  // namespace
}  // namespace vqt
