/*
 * Runs small batch files through DesktopStarter on a DOS machine whose C: and A: are temporary
 * host folders, and checks return codes, screen text, title and status line. A test writes its
 * batch to C:, calls start(), which returns while the batch still has to run, then queues its
 * answers with typeAlong() and lets finish() turn the event loop until running() is false.
 * typeAlong() has to come between the two: it needs the console that start() opened, and without
 * its keys a PAUSE would hold the batch until finish() times out.
 */
#include "platform/qt/desktop_starter.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/qt/qt_test_support.h"

namespace vqt {
namespace {

class DesktopStarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApp();
    std::filesystem::create_directories(folder / "c");
    // The folder of A: starts without an image, so the first disk a PAUSE makes is DISK01.IMG.
    std::filesystem::create_directories(folder / "a");
    machine.mount('C', std::make_shared<dos::HostDrive>(folder / "c", "HOSTC"));
    floppy = std::make_shared<dos::FloppyDrive>(folder / "a");
    machine.mount('A', floppy);
  }
  void writeBatch(const std::string& name, const std::string& text) {
    // Binary mode keeps the "\r\n" of the text as written on any host. The temporary stream closes
    // at the end of the statement, so the file is complete before start() reads it.
    std::ofstream(folder / "c" / name, std::ios::binary) << text;
  }
  // The batch runs inside the event loop and waits for keys in nested
  // loops, so the keys are typed from a timer: each step waits until the
  // screen shows its text, runs its check, then types its key.
  struct Step {
    std::string text;
    std::function<void()> check;
    // Empty for a step that types nothing, such as one that only closes the window.
    std::optional<Qt::Key> key;
    bool close = false;
  };
  void typeAlong(ConsoleWindow& console, std::vector<Step> steps) {
    // The console owns the timer, so the timer cannot outlive the window its lambda refers to.
    auto* timer = new QTimer(&console);
    // Shared because the lambda outlives this call, and a plain captured copy could not be changed
    // in a lambda that is not mutable.
    auto next = std::make_shared<std::size_t>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, &console, steps, next] {
      if (*next >= steps.size()) return timer->stop();
      const Step& step = steps[*next];
      // The whole screen is searched, older lines too, so a step's text must not be on the screen
      // before its turn; otherwise it fires at the next tick.
      if (console.screenText().find(step.text) == std::string::npos) return;
      // Counted before the check and the key run: should either enter a nested event loop, the
      // timer can fire again there and must find the next step, not repeat this one.
      ++*next;
      if (step.check) step.check();
      if (step.key) QTest::keyClick(&console, *step.key);
      if (step.close) console.close();
    });
    timer->start(5);
  }
  bool finish(DesktopStarter& starter) {
    // Handles events while it waits and gives false after five seconds, so a batch that hangs
    // fails the test instead of blocking it.
    return QTest::qWaitFor([&] { return !starter.running(); }, 5000);
  }
  dos::TempFolder folder;
  dos::Machine machine;
  std::shared_ptr<dos::FloppyDrive> floppy;
};

TEST_F(DesktopStarterTest, BatchRunsInAMaximisedConsoleTakingKeysForPauseAndChoice) {
  // With /c:yn the key Y gives error level 1 and N gives 2. "If ErrorLevel 2" holds for 2 and
  // above, so Y falls through to "Said yes" while N would jump to End.
  writeBatch("TEST.BAT",
             "@Echo Off\r\nEcho Hello\r\nPause\r\nLabel A: 2 > Nul\r\nChoice Go on /c:yn\r\n"
             "If ErrorLevel 2 Goto End\r\nEcho Said yes\r\n:End\r\n");
  DesktopStarter starter(machine);
  // WinExec reports success by a value above 31, hence 33; the refusals 2 and 11 lie below it.
  EXPECT_EQ(starter.start("C:\\TEST.BAT", win::SW_SHOWMAXIMIZED), 33u);
  ASSERT_EQ(starter.consoles().size(), 1u);
  ConsoleWindow& console = *starter.consoles().front();
  EXPECT_TRUE(console.windowState() & Qt::WindowMaximized);
  typeAlong(console, {
      {"Press any key to continue",
       [&] {
         EXPECT_NE(console.screenText().find("Hello\n"), std::string::npos);
         EXPECT_FALSE(floppy->ready());  // the folder held no image yet
       },
       Qt::Key_Space},
      {"Go on",
       [&] {
         // The key that ended the pause put a fresh blank disk into A:,
         // and the batch labelled it.
         EXPECT_EQ(floppy->inserted(), "DISK01.IMG");
         EXPECT_EQ(machine.volumeLabel('A'), "2");
       },
       Qt::Key_Y},
  });
  ASSERT_TRUE(finish(starter));
  EXPECT_NE(console.screenText().find("Said yes"), std::string::npos);
  EXPECT_TRUE(console.windowTitle().startsWith("Finished"));
  EXPECT_EQ(console.statusText(), "Drive A: DISK01.IMG");
  // The window says the batch has ended, and the next key closes it.
  EXPECT_NE(console.screenText().find("\nThe batch has ended. Press any key to close this window.\n"),
            std::string::npos);
  EXPECT_TRUE(console.isVisible());
  // Sent only after the batch has finished, so the key closes the window rather than answering a
  // prompt.
  QTest::keyClick(&console, Qt::Key_Space);
  EXPECT_TRUE(console.closed());
  EXPECT_FALSE(console.isVisible());
}

TEST_F(DesktopStarterTest, StatusLineFollowsTheDiskAndTheEndTellsAnEarlyStop) {
  writeBatch("TWO.BAT", "@Echo Off\r\nPause\r\nPause\r\nEcho never\r\n");
  DesktopStarter starter(machine);
  ASSERT_EQ(starter.start("C:\\TWO.BAT", 1), 33u);
  ConsoleWindow& console = *starter.consoles().front();
  EXPECT_EQ(console.statusText(), "Drive A: no disk");
  // The first key ends the first PAUSE, which puts DISK01.IMG into A:. The second step looks for
  // two prompts in a row, as a single one would still match the first.
  typeAlong(console, {{"Press any key to continue . . .", nullptr, Qt::Key_Space},
                      {"continue . . .\nPress any key to continue . . .",
                       [&] {
                         EXPECT_EQ(console.statusText(), "Drive A: DISK01.IMG");
                         // Sent from the check because a Step's key carries no modifier; the
                         // step's own Y then follows and ends the batch before "Echo never".
                         QTest::keyClick(&console, Qt::Key_C, Qt::ControlModifier);
                       },
                       Qt::Key_Y}});
  ASSERT_TRUE(finish(starter));
  EXPECT_NE(console.screenText().find("The batch was ended before its end. Press any key"), std::string::npos);
  EXPECT_FALSE(console.closed());
}

TEST_F(DesktopStarterTest, ClosingTheConsoleEndsTheBatchAndOtherProgramsAreRefused) {
  writeBatch("WAIT.BAT", "Pause\r\nEcho never\r\n");
  // The file exists, so its refusal must come from its kind (11) and not from a missing file (2).
  writeBatch("TOOL.EXE", "MZ");
  DesktopStarter starter(machine);
  EXPECT_EQ(starter.start("C:\\MISSING.BAT", win::SW_SHOWMAXIMIZED), 2u);
  EXPECT_EQ(starter.start("C:\\TOOL.EXE", win::SW_SHOWMAXIMIZED), 11u);
  // Both refusals come without a console being opened, so the first console below belongs to
  // WAIT.BAT.
  EXPECT_TRUE(starter.consoles().empty());
  ASSERT_EQ(starter.start("C:\\WAIT.BAT", 1), 33u);
  ConsoleWindow& console = *starter.consoles().front();
  typeAlong(console, {{"Press any key", nullptr, std::nullopt, true}});
  ASSERT_TRUE(finish(starter));
  // The starter still owns the closed window, so its state and text can be read here. "never"
  // would show if closing had let the batch go on past its PAUSE.
  EXPECT_TRUE(console.closed());
  EXPECT_EQ(console.screenText().find("never"), std::string::npos);
}

}  // namespace
}  // namespace vqt
