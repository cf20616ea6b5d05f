/*
 * Tests how a machine profile, an INI file on the host, becomes a DOS machine with drives, a
 * Windows directory and settings. The tests up to the fixture go mostly through loadMachine, which
 * finds the profile by environment variables and sets up a default machine when none is there.
 * Those on the fixture write a profile text themselves and hand it to loadMachineProfile. Each
 * test that loads a machine works in its own temporary folder, and EnvVar puts the process
 * environment back, so tests do not lean on each other. Several load the same folder repeatedly,
 * to see what a later start keeps or replaces.
 */
#include "platform/win/machine_profile.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"
#include "platform/win/default_machine.h"
#include "platform/win/ini_file.h"
#include "platform/win/ini_text.h"

namespace win {
namespace {

namespace fs = std::filesystem;

void hostWrite(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Reads a little-endian 32-bit number, taking the highest byte, at + 3, first and shifting it up
// as the lower ones follow: bytes 36 01 00 00 give 0x136. The cast to unsigned char keeps bytes of
// 0x80 and above from being sign-extended over the upper bits. The caller must make sure that at +
// 3 lies inside the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

// Sets an environment variable for one test and restores it afterwards.
class EnvVar {
 public:
  // A null value unsets the variable for the object's lifetime. Only the pointer to the name is
  // kept, so the name must outlive the object, as a literal does; setenv copies the value, which
  // may therefore be a temporary.
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since the pointer from getenv need not hold it
    // after setenv. A variable that was unset leaves old_ empty, and the destructor then unsets it
    // again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Turns the expected failure into text that can be searched. Only EMachineError is caught; another
// exception escapes and fails the test. When nothing is thrown, the returned marker contains none
// of the expected messages, so the caller's check fails as well.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const dos::EMachineError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(MachineProfile, ProfileLocation) {
  {
    EnvVar named("VELA_MACHINE", "/somewhere/m.ini");
    EXPECT_EQ(defaultProfilePath(), fs::path("/somewhere/m.ini"));
  }
  // A VELA_MACHINE from the developer's own environment would win over the two folders tested
  // below, so it is unset here for the rest of the test.
  EnvVar named("VELA_MACHINE", nullptr);
  EnvVar home("HOME", "/home/u");
  {
    EnvVar xdg("XDG_DATA_HOME", "/data");
    EXPECT_EQ(defaultProfilePath(), fs::path("/data/vela/machine.ini"));
  }
  // With XDG_DATA_HOME unset the path falls back to .local/share under HOME.
  EnvVar xdg("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(defaultProfilePath(), fs::path("/home/u/.local/share/vela/machine.ini"));
}

TEST(MachineProfile, DosVersions) {
  EXPECT_EQ(parseDosVersion("6.22"), 0x0616);
  EXPECT_EQ(parseDosVersion("5.0"), 0x0500);
  EXPECT_EQ(parseDosVersion("5"), 0x0500);
  // A single minor digit counts as tens: "6.2" is 6.20, and 20 is 0x14, while the 22 of "6.22" is
  // 0x16. The major number goes in the high byte.
  EXPECT_EQ(parseDosVersion("6.2"), 0x0614);
  EXPECT_EQ(parseDosVersion("3.30"), 0x031E);
  // Refused are a missing major or minor part, a third minor digit, a sign, a major number of 0
  // and a comma as separator.
  for (const char* bad : {"", "x", "6.", ".22", "6.222", "-6.22", "0.5", "6,22"}) {
    EXPECT_EQ(parseDosVersion(bad), std::nullopt) << bad;
  }
}

TEST(MachineProfile, DefaultMachineOnFirstUse) {
  dos::TempFolder top;
  hostWrite(top / "install.exe", "MZ built installer");
  // The vela folder does not exist yet, so the load has to create it along with the profile.
  EnvVar named("VELA_MACHINE", (top / "vela" / "machine.ini").c_str());
  MachineSetup setup = loadMachine({}, top / "install.exe");
  ASSERT_TRUE(fs::exists(top / "vela" / "machine.ini"));
  dos::Machine& m = *setup.machine;
  EXPECT_EQ(m.driveLetters(), (std::vector<char>{'A', 'C'}));
  EXPECT_EQ(setup.kinds['A'], "folder");  // no floppy kind registered here
  EXPECT_EQ(setup.windowsDir, "C:\\WINDOWS");
  EXPECT_EQ(setup.dosVersion, 0x0616);
  EXPECT_TRUE(setup.programManager);
  EXPECT_EQ(m.currentDrive(), 'C');
  EXPECT_EQ(m.volumeLabel('C'), "VELA");
  EXPECT_TRUE(m.directoryExists("C:\\DIST"));
  EXPECT_NE(GetPrivateProfileString(m, setup.windowsDir, "Desktop", "Wallpaper", "", "WIN.INI"), "");
  EXPECT_NE(GetPrivateProfileString(m, setup.windowsDir, "Windows", "ScreenSaveTimeOut", "", "WIN.INI"), "");
  EXPECT_EQ(GetPrivateProfileString(m, setup.windowsDir, "Boot", "shell", "", "System.Ini"), "progman.exe");

  // The sample: its files, a real bitmap, an installer, and two disks' worth.
  std::vector<std::string> names;
  std::int64_t blocks = 0;
  dos::SearchRec rec;
  for (int r = m.findFirst("C:\\SAMPLE\\*.*", 0x20, rec); r == 0; r = m.findNext(rec)) {
    names.push_back(rec.name);
    // A file takes one 512-byte block more than its size divided by 512 rounded down, so 1000
    // bytes count 2 and exactly 1024 count 3. The installer is left out of the sum because its
    // size is that of the host file passed in.
    if (rec.name != "INSTALL.EXE") blocks += rec.size / 512 + 1;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"DATA1.DAT", "DATA2.DAT", "INSTALL.EXE", "LOGO.BMP", "README.TXT",
                                             "STARS.SCR", "VIEWER.EXE"}));
  // Above 2847 blocks the files cannot share one disk; the upper bound of 5694 is the room on two.
  EXPECT_GT(blocks, 2847);
  EXPECT_LE(blocks, 2 * 2847);
  EXPECT_EQ(dos::readWholeFile(m, "C:\\SAMPLE\\INSTALL.EXE"), "MZ built installer");
  std::string bmp = dos::readWholeFile(m, "C:\\SAMPLE\\LOGO.BMP");
  // 54 bytes are the 14-byte file header and the 40-byte info header. The check is an ASSERT
  // because the le32 calls below read up to offset 37.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(le32(bmp, 2), bmp.size());
  // Offset 10 holds where the pixels start and offset 34 how many bytes they take, so together
  // they must end exactly at the end of the file.
  EXPECT_EQ(le32(bmp, 10) + le32(bmp, 34), bmp.size());
  // Rows of 3-byte pixels are padded to a multiple of 4: a width of 5 gives 15 bytes, and (15 + 3)
  // / 4 * 4 makes 16. That times the height at offset 22 is the pixel size.
  EXPECT_EQ(static_cast<std::size_t>(le32(bmp, 34)), (le32(bmp, 18) * 3 + 3) / 4 * 4 * le32(bmp, 22));
  EXPECT_EQ(dos::readWholeFile(m, "C:\\SAMPLE\\STARS.SCR").substr(0, 2), "MZ");
}

// The installer, first on a machine, sets it up without the sample product
// it does not carry; the builder's next start writes the sample in beside
// its installer, and keeps what the user put there meanwhile.
TEST(MachineProfile, MachineSetUpWithoutTheSampleGetsItFromTheBuilder) {
  dos::TempFolder top;
  hostWrite(top / "install.exe", "MZ built installer");
  EnvVar named("VELA_MACHINE", (top / "machine.ini").c_str());
  {
    // This load gets a function that creates the machine, where the builder passes the host path
    // of an installer. The scope ends the first machine before the builder loads the same profile.
    MachineSetup installer = loadMachine({}, createMachineWithoutSample);
    EXPECT_TRUE(installer.machine->directoryExists("C:\\WINDOWS"));
    EXPECT_TRUE(installer.machine->directoryExists("C:\\DIST"));
    EXPECT_FALSE(installer.machine->directoryExists("C:\\SAMPLE"));
    // The path is reported although the folder is not there yet.
    EXPECT_EQ(installer.sampleInstaller, "C:\\SAMPLE\\INSTALL.EXE");
  }
  MachineSetup builder = loadMachine({}, top / "install.exe");
  dos::Machine& m = *builder.machine;
  std::vector<std::string> names;
  dos::SearchRec rec;
  for (int r = m.findFirst("C:\\SAMPLE\\*.*", 0x20, rec); r == 0; r = m.findNext(rec)) names.push_back(rec.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DATA1.DAT", "DATA2.DAT", "INSTALL.EXE", "LOGO.BMP", "README.TXT",
                                             "STARS.SCR", "VIEWER.EXE"}));
  EXPECT_EQ(dos::readWholeFile(m, "C:\\SAMPLE\\INSTALL.EXE"), "MZ built installer");
  for (const auto& [name, bytes] : sampleProductFiles()) {
    EXPECT_EQ(dos::readWholeFile(m, std::string("C:\\SAMPLE\\") + name), bytes) << name;
  }
  // Once there, the folder is the user's: a changed file stays.
  dos::writeWholeFile(m, "C:\\SAMPLE\\README.TXT", "mine");
  MachineSetup again = loadMachine({}, top / "install.exe");
  EXPECT_EQ(dos::readWholeFile(*again.machine, "C:\\SAMPLE\\README.TXT"), "mine");
}

TEST(MachineProfile, InstallerCopyKeptWhenAdjustedSince) {
  dos::TempFolder top;
  hostWrite(top / "install.exe", "MZ build 1");
  EnvVar named("VELA_MACHINE", (top / "machine.ini").c_str());
  // The first load only sets up the machine, with build 1 as the installer copy. The later loads
  // therefore meet an existing copy and have to decide whether to replace it.
  loadMachine({}, top / "install.exe");
  {
    MachineSetup s = loadMachine({}, top / "install.exe");
    dos::writeWholeFile(*s.machine, "C:\\SAMPLE\\INSTALL.EXE", "MZ adjusted by the distributor");
  }
  MachineSetup again = loadMachine({}, top / "install.exe");
  EXPECT_EQ(dos::readWholeFile(*again.machine, "C:\\SAMPLE\\INSTALL.EXE"), "MZ adjusted by the distributor");
  // A newer build replaces it.
  hostWrite(top / "install.exe", "MZ build 2");
  // Both builds are 10 bytes long and written within moments of each other, so the time is pushed
  // an hour ahead to make build 2 plainly newer whatever the resolution of the host's file times.
  fs::last_write_time(top / "install.exe", fs::file_time_type::clock::now() + std::chrono::hours(1));
  MachineSetup rebuilt = loadMachine({}, top / "install.exe");
  EXPECT_EQ(dos::readWholeFile(*rebuilt.machine, "C:\\SAMPLE\\INSTALL.EXE"), "MZ build 2");
}

TEST(MachineProfile, SettingUpAgainKeepsWhatIsThere) {
  dos::TempFolder top;
  // There is a Windows folder but no machine.ini, so loadMachine takes the first-use path over a
  // drive C that already has files. It must keep the user's WIN.INI value and still add the
  // SYSTEM.INI that is lacking.
  std::filesystem::create_directories(top / "c" / "WINDOWS");
  hostWrite(top / "c" / "WINDOWS" / "WIN.INI", "[Desktop]\r\nWallpaper=MINE.BMP\r\n");
  EnvVar named("VELA_MACHINE", (top / "machine.ini").c_str());
  MachineSetup s = loadMachine();
  EXPECT_EQ(GetPrivateProfileString(*s.machine, s.windowsDir, "Desktop", "Wallpaper", "", "WIN.INI"), "MINE.BMP");
  EXPECT_TRUE(s.machine->fileExists("C:\\WINDOWS\\SYSTEM.INI"));
}

// Gives each test a folder with two host directories for drives: c, holding the WIN directory that
// the profiles name as WindowsDir, and flop.
class ProfileFileTest : public ::testing::Test {
 protected:
  ProfileFileTest() {
    fs::create_directories(top / "c" / "WIN");
    fs::create_directories(top / "flop");
  }
  // Overwrites m.ini on each call, so one test can load many texts in turn. Relative drive paths
  // are taken from the folder of the profile: Path=c means top / "c".
  MachineSetup load(const std::string& text, const DriveKinds& kinds = {}) {
    hostWrite(top / "m.ini", text);
    return loadMachineProfile(top / "m.ini", kinds);
  }
  dos::TempFolder top;
};

TEST_F(ProfileFileTest, NamedDrivesKindsAndSettings) {
  std::string seenPath, seenLabel, seenProfile;
  std::optional<std::string> seenFormat, seenOther;
  DriveKinds kinds;
  kinds["floppy"] = [&](const std::string& path, const std::string& label,
                        const dos::DriveSection& section) -> std::shared_ptr<dos::Drive> {
    seenPath = path, seenLabel = label, seenProfile = section.profile;
    seenFormat = section.value("format"), seenOther = section.value("Other");
    // The drive gets a label of its own instead of the one passed in, so finding "FLOPPY" on drive
    // A below proves that the machine mounted the very drive made here.
    return std::make_shared<dos::HostDrive>(path, "FLOPPY");
  };
  MachineSetup s = load(
      "[machine]\r\nwindowsdir=c:\\win\\\r\nDosVersion=5.0\r\nProgramManager=no\r\nCurrentDrive=a\r\n"
      "[Drive C]\r\nKind=Folder\r\nPath=c\r\nLabel=system\r\n[Drive A]\r\nKind=floppy\r\nPath=flop\r\nLabel=x\r\nFormat=720k  ; a comment\r\n",
      kinds);
  EXPECT_EQ(s.windowsDir, "C:\\WIN");
  EXPECT_EQ(s.dosVersion, 0x0500);
  EXPECT_FALSE(s.programManager);
  EXPECT_EQ(s.machine->currentDrive(), 'A');
  EXPECT_EQ(s.kinds['A'], "floppy");
  EXPECT_EQ(fs::path(seenPath), top / "flop");
  EXPECT_EQ(seenLabel, "x");
  // The kind reads the rest of its section, and names the profile.
  EXPECT_EQ(seenFormat, "720k");
  // A key that is not in the section gives nullopt, not an empty string.
  EXPECT_EQ(seenOther, std::nullopt);
  EXPECT_EQ(fs::path(seenProfile), top / "m.ini");
  EXPECT_EQ(s.machine->volumeLabel('A'), "FLOPPY");
  EXPECT_EQ(s.machine->volumeLabel('C'), "SYSTEM");
  EXPECT_EQ(s.hostPaths['C'], top / "c");
}

TEST_F(ProfileFileTest, CommentsAfterAValueAreDroppedAndASemicolonInsideItKept) {
  fs::create_directories(top / "c;d" / "WIN");
  // A semicolon starts a comment only after a space or tab. In the last case the first semicolon
  // follows a letter and stays, and the value is cut at the blanks before the second, leaving c;d.
  const std::pair<const char*, const char*> cases[] = {
      {"Path=c;d", "c;d"}, {"Path=c ;d", "c"}, {"Path=c\t; a comment", "c"}, {"Path=c;d   ; the folder c;d", "c;d"}};
  for (const auto& [line, folder] : cases) {
    MachineSetup s = load(std::string("[Machine]\r\nWindowsDir=C:\\WIN   ; here\r\n[Drive C]\r\n") + line + "\r\n");
    EXPECT_EQ(s.hostPaths['C'], top / folder) << line;
    EXPECT_EQ(s.windowsDir, "C:\\WIN") << line;
  }
  // The Windows INI files keep such text in their values, as their API does.
  EXPECT_EQ(iniLookup("[Drive C]\r\nPath=c ;d\r\n", "Drive C", "Path"), "c ;d");
}

// The sample profile of the README, as a user copies it.
std::string readmeSampleProfile() {
  // Without VELA_SOURCE_DIR the README is looked for in the current directory. If it cannot be
  // opened, the text read is empty, the searches fail and the result is empty.
  const char* source = std::getenv("VELA_SOURCE_DIR");
  std::ifstream in(fs::path(source ? source : ".") / "README.md", std::ios::binary);
  const std::string readme(std::istreambuf_iterator<char>(in), {});
  const std::size_t intro = readme.find("To use your own folders");
  const std::size_t start = readme.find("```ini\n", intro);
  // 7 is the length of the opening fence with its line feed. If start is npos the sum wraps round
  // to 6, so the test for npos has to come before start is used to cut out the text.
  const std::size_t end = readme.find("```", start + 7);
  if (intro == std::string::npos || start == std::string::npos || end == std::string::npos) return {};
  return readme.substr(start + 7, end - start - 7);
}

TEST_F(ProfileFileTest, TheReadmesSampleProfileWorksAsWritten) {
  const std::string sample = readmeSampleProfile();
  ASSERT_NE(sample.find("[Drive C]"), std::string::npos) << "no sample profile in README.md";
  // HOME is made the same folder that holds m.ini, so a path counted from either one lands in top.
  // The three folders are created before the load because a drive whose host path is missing is
  // refused.
  EnvVar home("HOME", top.path().c_str());
  fs::create_directories(top / "dosc" / "WINDOWS");
  fs::create_directories(top / "products");
  fs::create_directories(top / "floppies");
  MachineSetup s = load(sample);
  EXPECT_EQ(s.windowsDir, "C:\\WINDOWS");
  EXPECT_EQ(s.dosVersion, 0x0616);
  EXPECT_TRUE(s.programManager);
  EXPECT_EQ(s.machine->driveLetters(), (std::vector<char>{'A', 'C', 'D'}));
  EXPECT_EQ(s.hostPaths['C'], top / "dosc");
  EXPECT_EQ(s.hostPaths['D'], top / "products");
  EXPECT_EQ(s.hostPaths['A'], top / "floppies");
  EXPECT_EQ(s.kinds['C'], "folder");
  EXPECT_EQ(s.machine->volumeLabel('C'), "VELA");
}

TEST_F(ProfileFileTest, FaultsNameTheDriveOrKey) {
  const std::string machine = "[Machine]\nWindowsDir=C:\\WIN\n";
  // Each text has one fault, and says is a part of the message it must give. Most faults sit in
  // drive D or in one key while drive C is valid, so the message has to name the right culprit.
  // Path=m.ini names something that exists but is a file. The last text starts with a zero byte,
  // so its length of 10 is given explicitly; otherwise the string would end up empty.
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {machine + "[Drive C]\nPath=c\n[Drive D]\nKind=folder\nPath=none\n", "Drive D: "},
      {machine + "[Drive C]\nPath=c\n[Drive D]\nKind=tape\nPath=flop\n", "Drive D: unknown kind 'tape'"},
      {machine + "[Drive C]\nPath=c\n[Drive D]\nKind=folder\n", "Drive D: has no host path"},
      {machine + "[Drive C]\nPath=c\n[Drive D]\nPath=m.ini\n", "Drive D: "},
      {machine + "DosVersion=six\n[Drive C]\nPath=c\n", "DosVersion six"},
      {"[Machine]\nWindowsDir=C:\\NOWIN\n[Drive C]\nPath=c\n", "WindowsDir C:\\NOWIN does not exist"},
      {"[Machine]\n[Drive C]\nPath=c\n", "names no WindowsDir"},
      {machine, "names no drive"},
      {std::string("\x00\xff\x01garbage", 10), "names no drive"},
  };
  for (const auto& c : cases) {
    std::string message = messageOf([&] { load(c.text); });
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
  // The reason after the colon is the system's own text for a missing file. A directory gets a
  // different message, checked next, as it does exist.
  EXPECT_NE(messageOf([&] { loadMachineProfile(top / "missing.ini"); }).find("cannot be read: No such file or directory"),
            std::string::npos);
  EXPECT_NE(messageOf([&] { loadMachineProfile(top / "c"); }).find("is not a file"), std::string::npos);
}

}  // namespace
}  // namespace win
