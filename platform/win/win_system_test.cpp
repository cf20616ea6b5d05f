/*
 * Tests WinSystem over a real host folder mounted as drive C and a starter that only records.
 * Version, program start and system parameters are called as a program would call them, and the
 * effects are read back from the return values, the recorded calls and WIN.INI.
 */
#include "platform/win/win_system.h"

#include <gtest/gtest.h>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"
#include "platform/win/ini_file.h"

namespace win {
namespace {

// The order of the members matters: system holds references to machine and starter, so it is
// declared after them and destroyed first. It is built before the constructor body mounts drive C,
// which works because its own constructor touches no files.
class WinSystemTest : public ::testing::Test {
 protected:
  WinSystemTest() {
    std::filesystem::create_directories(c / "WINDOWS");
    machine.mount('C', std::make_shared<dos::HostDrive>(c.path(), ""));
    // The section is written in lower case while WinSystem writes to "Windows", so the tests also
    // cover finding it regardless of case. The comment line and Pattern are there to show that an
    // update leaves other content alone.
    dos::writeWholeFile(machine, "C:\\WINDOWS\\WIN.INI", "[windows]\r\nload=\r\n; keep me\r\n[Desktop]\r\nPattern=(None)\r\n");
  }
  std::string winIni(const std::string& section, const std::string& key) {
    return GetPrivateProfileString(machine, "C:\\WINDOWS", section, key, "<none>", "WIN.INI");
  }
  dos::TempFolder c;
  dos::Machine machine;
  RecordingStarter starter;
  WinSystem system{machine, "C:\\WINDOWS", 0x0616, starter};
};

TEST_F(WinSystemTest, VersionCarriesDosInTheHighWord) {
  // 0x0616 in the high word gives 0x06160A03: the top byte is 6, the next 0x16 or 22, and the low
  // word 0x0A03.
  EXPECT_EQ(system.GetVersion() >> 24, 6u);          // DOS major
  EXPECT_EQ((system.GetVersion() >> 16) & 0xFF, 22u);  // DOS minor
  EXPECT_EQ(system.GetVersion() & 0xFFFF, 0x0A03u);    // Windows 3.10
  WinSystem five(machine, "C:\\WINDOWS", 0x0500, starter);
  EXPECT_EQ(five.GetVersion() >> 24, 5u);
  EXPECT_EQ(system.GetWindowsDirectory(), "C:\\WINDOWS");
}

TEST_F(WinSystemTest, WinExecGoesToTheStarter) {
  EXPECT_GT(system.WinExec("C:\\DIST\\PROJ.BAT", SW_SHOWMAXIMIZED), 31u);
  // An ASSERT, since calls[0] below needs an entry.
  ASSERT_EQ(starter.calls.size(), 1u);
  EXPECT_EQ(starter.calls[0].commandLine, "C:\\DIST\\PROJ.BAT");
  EXPECT_EQ(starter.calls[0].showCommand, SW_SHOWMAXIMIZED);
}

TEST_F(WinSystemTest, SystemParametersRecordedInWinIniAsWindowsDoes) {
  EXPECT_TRUE(system.SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_UPDATEINIFILE));
  EXPECT_TRUE(system.SystemParametersInfo(SPI_SETSCREENSAVETIMEOUT, 120, nullptr,
                                          SPIF_UPDATEINIFILE | SPIF_SENDWININICHANGE));
  // 3 is both flags together, 1 for the update of the file and 2 for the change message.
  EXPECT_TRUE(system.SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, "LOGO.BMP", 3));
  EXPECT_EQ(winIni("Windows", "ScreenSaveActive"), "1");
  EXPECT_EQ(winIni("Windows", "ScreenSaveTimeOut"), "120");
  EXPECT_EQ(winIni("Desktop", "Wallpaper"), "LOGO.BMP");
  EXPECT_EQ(winIni("Desktop", "Pattern"), "(None)");
  EXPECT_NE(dos::readWholeFile(machine, "C:\\WINDOWS\\WIN.INI").find("; keep me\r\n"), std::string::npos);
  // Without SPIF_UPDATEINIFILE nothing is recorded.
  EXPECT_TRUE(system.SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, SPIF_SENDWININICHANGE));
  // The call returned true but wrote nothing, so the earlier "1" is still there.
  EXPECT_EQ(winIni("Windows", "ScreenSaveActive"), "1");
  EXPECT_TRUE(system.SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, SPIF_UPDATEINIFILE));
  EXPECT_EQ(winIni("Windows", "ScreenSaveActive"), "0");
  // An action outside the three handled ones returns false even with the update flag.
  EXPECT_FALSE(system.SystemParametersInfo(99, 0, nullptr, SPIF_UPDATEINIFILE));
}

TEST_F(WinSystemTest, UnwritableWinIniIsReportedFalse) {
  // The read-only attribute makes the write of the INI file fail, and SystemParametersInfo passes
  // that false on to its caller.
  machine.fileSetAttr("C:\\WINDOWS\\WIN.INI", dos::faReadOnly);
  EXPECT_FALSE(system.SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_UPDATEINIFILE));
}

}  // namespace
}  // namespace win
