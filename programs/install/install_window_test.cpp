// The installer's windows on the desktop, driven through their real widgets.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include "install/installer_start.h"
#include "install/settings_block.h"
#include "platform/progman/program_manager.h"
#include "programs/program_test_support.h"
#include "platform/qt/qt_test_support.h"

namespace vqt {
namespace {

// Each test prepares the floppy in desk if it needs one, calls start(), and then clicks real
// widgets and checks both the widgets and the files on the emulated machine. Modal boxes are
// handled by whenModal callbacks, which have to be registered before the click that opens the box,
// since that click returns only after the box has closed.
class InstallWindowTest : public ::testing::Test {
 protected:
  void start() {
    // The windows come first, as the renderer is built over the application they belong to, and
    // windowOf can only be asked once the renderer exists. The form is made visible last.
    windows = std::make_unique<install::InstallerWindows>(install::startInstaller(desk.app, context));
    desk.renderer = std::make_unique<Renderer>(desk.app, makeBasicControlView);
    window = &desk.renderer->windowOf(windows->form);
    windows->form.setVisible(true);
  }
  // Disk 1 of a one-disk set in A:, holding `files` (name, bytes) and the
  // installer itself, labelled with the byte total and the disk count.
  void diskOne(const std::vector<std::pair<std::string, std::size_t>>& files) {
    desk.floppy->insertBlank("DISK01.IMG");
    std::int32_t total = 0;
    for (const auto& [name, size] : files) {
      auto f = desk.machine.fileCreate("A:\\" + name);
      f->write(std::string(size, 'v').data(), size);
      f->close();
      // Each file counts as size / 512 + 1 whole sectors: 3000 bytes give 6 sectors, 3072 bytes.
      // An exact multiple gets one sector more (512 bytes count as 1024), and an empty file still
      // counts 512.
      total += static_cast<std::int32_t>((size / 512 + 1) * 512);
    }
    // Left empty and out of the total. The install run test relies on it being on the disk to show
    // that it is not copied.
    auto f = desk.machine.fileCreate("A:\\INSTALL.EXE");
    f->close();
    // The last two digits are the disk count and all before them is the byte total: 83968 bytes on
    // one disk become "8396801".
    desk.machine.setVolumeLabel('A', std::to_string(total) + "01");
  }
  template <typename W = QWidget>
  W* widget(const ui::TComponent& c) {
    // The cast is unchecked, so W must be the widget's real class. window is null until start()
    // has run.
    return static_cast<W*>(window->widgetOf(c));
  }

  // Declared first because programManager and context are initialised from it, and members are
  // initialised in declaration order.
  TestDesktop desk;
  progman::ProgramManager programManager{desk.machine, "C:\\WINDOWS", true};
  install::InstallerContext context{desk.win, &programManager, install::storedSettingsBlock()};
  std::unique_ptr<install::InstallerWindows> windows;
  FormWindow* window = nullptr;
};

TEST_F(InstallWindowTest, WindowShowsTheSettingsBlockValuesInTheWindowColour) {
  start();
  EXPECT_EQ(window->widget().windowTitle(), "VELA Installation");
  EXPECT_EQ(widget<QLineEdit>(windows->form.Edit1)->text(), "C:\\VELA");
  EXPECT_EQ(widget<QComboBox>(windows->form.ComboBox1)->currentText(), "Vela");
  EXPECT_TRUE(widget<QCheckBox>(windows->form.GInstBox)->isChecked());
  EXPECT_EQ(widget(windows->form.Button1)->toolTip(), "Install Button");
  // Red 1, green 255, blue 255 from the block, not the layout's aqua.
  const QImage image = window->widget().grab().toImage();
  EXPECT_EQ(image.pixelColor(4, 4), QColor(1, 255, 255));
  // Fails only when the window was explicitly shown or hidden and is not visible now.
  EXPECT_FALSE(window->widget().testAttribute(Qt::WA_WState_ExplicitShowHide) && !window->widget().isVisible());
  EXPECT_TRUE(window->widget().windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(window->widget().windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->widget().windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->widget().minimumSize(), QSize(0, 0));  // sizeable

  // Unchecking "Install Icons" greys and italicises the group choice.
  QTest::mouseClick(widget(windows->form.GInstBox), Qt::LeftButton);
  EXPECT_FALSE(widget(windows->form.ComboBox1)->isEnabled());
  EXPECT_TRUE(widget(windows->form.Label3)->font().italic());
}

// The pixels of a widget of the colour, and of black.
std::pair<int, int> countPixels(QWidget* w, QColor colour) {
  const QImage image = w->grab().toImage();
  int of = 0, black = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The comparison adds 0 or 1 and is exact, so blended edge pixels count for neither number.
      // Asked for black, both numbers are the same.
      of += image.pixelColor(x, y) == colour;
      black += image.pixelColor(x, y) == QColor(0, 0, 0);
    }
  }
  return {of, black};
}

TEST_F(InstallWindowTest, EveryTabStopShowsWhenItHasTheFocus) {
  start();
  // Pinning the number keeps the test from passing when no control was checked at all.
  EXPECT_EQ(expectFocusShows(*window, windows->form), 9);
}

TEST_F(InstallWindowTest, DisabledGroupLabelAndComboAreDrawnGrey) {
  start();
  const QColor grey(128, 128, 128);
  auto* label = widget(windows->form.Label3);
  auto* combo = widget<QComboBox>(windows->form.ComboBox1);
  // A combo box has a line edit only while it is editable; the loop below draws that line edit.
  ASSERT_NE(combo->lineEdit(), nullptr);
  // The baseline: it proves that the label draws text, so that finding no black later means greyed
  // text and not an empty label.
  EXPECT_GT(countPixels(label, QColor(0, 0, 0)).first, 20);  // enabled: black text
  QTest::mouseClick(widget(windows->form.GInstBox), Qt::LeftButton);
  for (QWidget* text : {label, static_cast<QWidget*>(combo->lineEdit())}) {
    const auto [greyPixels, blackPixels] = countPixels(text, grey);
    EXPECT_GT(greyPixels, 20) << text->objectName().toStdString();
    EXPECT_EQ(blackPixels, 0) << text->objectName().toStdString();
  }
  // Checking the box again must bring the label back without any grey left.
  QTest::mouseClick(widget(windows->form.GInstBox), Qt::LeftButton);
  EXPECT_EQ(countPixels(label, grey).first, 0);
}

TEST_F(InstallWindowTest, AboutBoxKeepsItsPanelsAquaInsideTheWindowColour) {
  start();
  FormWindow& about = desk.renderer->windowOf(windows->about);
  whenModal([&](QWidget* modal) {
    EXPECT_EQ(modal, &about.widget());
    const QImage image = about.widget().grab().toImage();
    EXPECT_EQ(image.pixelColor(3, 3), QColor(1, 255, 255));   // the box: window colour
    EXPECT_EQ(image.pixelColor(30, 180), QColor(0, 255, 255));  // Panel1: aqua
    EXPECT_EQ(about.widget().windowTitle(), "About");
    EXPECT_EQ(about.widget().size(), QSize(465, 313));
    // Closes the box, which lets the click on Button3 below return.
    QTest::mouseClick(about.widgetOf(windows->about.Button1), Qt::LeftButton);
  });
  QTest::mouseClick(widget(windows->form.Button3), Qt::LeftButton);
  EXPECT_FALSE(about.widget().isVisible());
}

TEST_F(InstallWindowTest, InstallRunCopiesTheDiskAndTheGaugeReaches100) {
  // Rounded up to sectors, these are 3072, 60416 and 20480 bytes, 83968 in all.
  diskOne({{"README.TXT", 3000}, {"VIEWER.EXE", 60000}, {"DATA.DAT", 20000}});
  start();
  QWidget* gauge = widget(windows->form.Gauge1);
  PaintCounter counter(gauge);
  // Painting happens once the window is on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->widget()));
  // For each change of the gauge during the click: its value, and the
  // paint events its widget had by then.
  std::vector<int> values, paints;
  windows->form.Gauge1.addObserver([&](ui::TComponent&, const ui::Change& change) {
    if (change.aspect != ui::Aspect::Value) return;
    values.push_back(windows->form.Gauge1.Progress());
    // The loop below wants each count to be above the one before, so at least one paint must fall
    // between two successive changes. Updates merged into a single later paint would leave equal
    // counts.
    paints.push_back(counter.count);
  });
  QTest::mouseClick(widget(windows->form.GInstBox), Qt::LeftButton);  // no icons
  QTest::mouseClick(widget(windows->form.Button1), Qt::LeftButton);
  // Must stop the test here, as back() on an empty vector is undefined.
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 100);
  EXPECT_GT(values.size(), 3u);  // in-progress values came before the end
  // Each value was painted at once, inside the click handler.
  for (std::size_t i = 1; i < paints.size(); ++i) EXPECT_GT(paints[i], paints[i - 1]) << "change " << i;
  EXPECT_EQ(shownPercent(gauge, QColor(0, 0, 128)), 100);
  for (const char* name : {"README.TXT", "VIEWER.EXE", "DATA.DAT"}) {
    EXPECT_TRUE(desk.machine.fileExists(std::string("C:\\VELA\\") + name)) << name;
  }
  EXPECT_FALSE(desk.machine.fileExists("C:\\VELA\\INSTALL.EXE"));
  EXPECT_EQ(windows->form.remainingDisks(), 0);
  EXPECT_TRUE(desk.app.Terminated());  // the run ends by closing the window
}

TEST_F(InstallWindowTest, DiskPromptOffersTheImagesOfTheFloppyFolder) {
  // A two-disk set: disk 1 in the drive, disk 2 as a second image.
  desk.floppy->insertBlank("DISK02.IMG");
  // Only disk 1's label carries the total and the count; this one holds just the disk's number.
  desk.machine.setVolumeLabel('A', "2");
  {
    auto f = desk.machine.fileCreate("A:\\PART2.DAT");
    f->write("second", 6);
    f->close();
  }
  desk.floppy->insertBlank("DISK01.IMG");
  {
    auto f = desk.machine.fileCreate("A:\\PART1.DAT");
    f->write("first", 5);
    f->close();
  }
  // 1024 bytes on 02 disks: the 5 and 6 byte files count one 512-byte sector each.
  desk.machine.setVolumeLabel('A', "102402");
  start();
  QTest::mouseClick(widget(windows->form.GInstBox), Qt::LeftButton);
  std::string prompt;
  whenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    prompt = box->text().toStdString();
    auto* chooser = box->findChild<QPushButton*>("Diskimage");
    ASSERT_NE(chooser, nullptr);
    // Registered before chooser is clicked, because that click opens the image dialog on top of
    // the prompt.
    whenModal(
        [&](QWidget* dialog) {
          auto* list = dialog->findChild<QListWidget*>("Images");
          ASSERT_NE(list, nullptr);
          ASSERT_EQ(list->count(), 2);
          // Rows count from 0. DISK02.IMG was created first and is still listed second.
          list->setCurrentRow(1);  // DISK02.IMG
          dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
          // Back at the prompt: OK now finds disk 2.
          whenModal([](QWidget* again) { again->findChild<QPushButton*>("OK")->click(); });
        },
        box);
    chooser->click();
  });
  // The whole installation, prompt and image choice included, runs inside this click, so the
  // checks below see its final state.
  QTest::mouseClick(widget(windows->form.Button1), Qt::LeftButton);
  EXPECT_EQ(prompt, "Insert Disk 2 of 2");
  EXPECT_EQ(desk.floppy->inserted(), "DISK02.IMG");
  EXPECT_TRUE(desk.machine.fileExists("C:\\VELA\\PART1.DAT"));
  EXPECT_TRUE(desk.machine.fileExists("C:\\VELA\\PART2.DAT"));
  EXPECT_EQ(windows->form.remainingDisks(), 0);
}

}  // namespace
}  // namespace vqt
