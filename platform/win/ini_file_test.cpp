/*
 * Checks the profile functions at two levels. The fixture tests go through a DOS machine whose
 * drive C is a temporary host folder, and compare the exact bytes of the file after each write.
 * The IniText tests call the text functions directly, with damaged, hostile and repeated input
 * that needs no file.
 */
#include "platform/win/ini_file.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"
#include "platform/win/ini_text.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and machine, so no profile is left over from another test. The
// folder is declared before the machine and so outlives it.
class IniFileTest : public ::testing::Test {
 protected:
  IniFileTest() {
    // The Windows directory has to exist before a test writes a profile into it.
    fs::create_directories(c / "WINDOWS");
    machine.mount('C', std::make_shared<dos::HostDrive>(c.path(), ""));
  }
  void put(const std::string& bytes) { dos::writeWholeFile(machine, "C:\\WINDOWS\\DISKPACK.INI", bytes); }
  std::string get() { return dos::readWholeFile(machine, "C:\\WINDOWS\\DISKPACK.INI"); }
  // Names the file in another spelling than put() does, so these reads also depend on DOS file
  // names ignoring case.
  std::string read(const std::string& section, const std::string& key, const std::string& def = "dflt") {
    return GetPrivateProfileString(machine, "C:\\WINDOWS", section, key, def, "Diskpack.Ini");
  }
  dos::TempFolder c;
  dos::Machine machine;
};

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndDefaults) {
  put("; settings\r\n[Directories]\r\nLoad Save Directory = C:\\DIST\\ \r\nBatch File Directory=\r\n"
      "[Other]\nkey=other\n");
  // The blank after the last backslash is trimmed from the value.
  EXPECT_EQ(read("directories", "LOAD SAVE DIRECTORY"), "C:\\DIST\\");
  // A key that is present but empty reads as "", not as the default.
  EXPECT_EQ(read("Directories", "Batch File Directory"), "");
  EXPECT_EQ(read("Directories", "Missing"), "dflt");
  EXPECT_EQ(read("Missing", "Load Save Directory"), "dflt");
  EXPECT_EQ(read("Other", "KEY"), "other");
  EXPECT_EQ(GetPrivateProfileString(machine, "C:\\WINDOWS", "Other", "key", "", "NONE.INI"), "");
  // The API's buffer cuts the value to size - 1 characters.
  EXPECT_EQ(GetPrivateProfileString(machine, "C:\\WINDOWS", "Other", "key", "", "Diskpack.Ini", 4), "oth");
}

TEST_F(IniFileTest, WriteChangesOnlyItsOwnLine) {
  const std::string before =
      "; kept comment\r\n[Directories]\r\n; another\r\nLoad Save Directory=C:\\OLD\r\nBatch File Directory=B\r\n"
      "\r\n[Later]\r\nx=1\r\n";
  put(before);
  TIniFile ini(machine, "C:\\WINDOWS", "Diskpack.Ini");
  // The replaced line takes the caller's spelling of the key, while the section line keeps its
  // own.
  ini.WriteString("DIRECTORIES", "load save directory", "C:\\NEW\\");
  EXPECT_EQ(get(),
            "; kept comment\r\n[Directories]\r\n; another\r\nload save directory=C:\\NEW\\\r\n"
            "Batch File Directory=B\r\n\r\n[Later]\r\nx=1\r\n");
  ini.WriteString("Directories", "Added", "v");  // at the end of its section, before the blank line
  EXPECT_EQ(get(),
            "; kept comment\r\n[Directories]\r\n; another\r\nload save directory=C:\\NEW\\\r\n"
            "Batch File Directory=B\r\nAdded=v\r\n\r\n[Later]\r\nx=1\r\n");
  EXPECT_EQ(ini.ReadString("Directories", "Added", ""), "v");
}

TEST_F(IniFileTest, CreatesFileAndSection) {
  TIniFile ini(machine, "C:\\WINDOWS", "Diskpack.Ini");
  ini.WriteString("Directories", "Load Save Directory", "");
  ini.WriteString("Directories", "Batch File Directory", "");
  ini.WriteBool("Flags", "On", true);
  // The blank line before [Flags] comes from iniUpdate, which sets a new section apart when the
  // text does not already end in a blank line.
  EXPECT_EQ(get(), "[Directories]\r\nLoad Save Directory=\r\nBatch File Directory=\r\n\r\n[Flags]\r\nOn=1\r\n");
  EXPECT_TRUE(ini.ReadBool("Flags", "On", false));
  EXPECT_TRUE(ini.ReadBool("Flags", "Missing", true));
  ini.WriteBool("Flags", "On", false);
  EXPECT_FALSE(ini.ReadBool("Flags", "On", true));
}

TEST_F(IniFileTest, NamesWithADirectoryAreUsedAsTheyStand) {
  fs::create_directories(c / "DIST");
  TIniFile ini(machine, "C:\\WINDOWS", "C:\\DIST\\OWN.INI");
  ini.WriteString("S", "k", "v");
  EXPECT_EQ(dos::readWholeFile(machine, "C:\\DIST\\OWN.INI"), "[S]\r\nk=v\r\n");
  // The Windows directory must not have been put in front of a full path.
  EXPECT_FALSE(machine.fileExists("C:\\WINDOWS\\OWN.INI"));
}

TEST_F(IniFileTest, FailedWriteRaisesUnableToWrite) {
  put("[Directories]\r\nLoad Save Directory=keep\r\n");
  // The read-only attribute makes the write fail while the file can still be read, which the last
  // read of the old value needs.
  machine.fileSetAttr("C:\\WINDOWS\\DISKPACK.INI", dos::faReadOnly);
  TIniFile ini(machine, "C:\\WINDOWS", "Diskpack.Ini");
  try {
    ini.WriteString("Directories", "Load Save Directory", "x");
    FAIL() << "no error";
  } catch (const dos::EIniFileException& e) {
    // The message has the name as given to TIniFile, not the full path.
    EXPECT_STREQ(e.what(), "Unable to write to Diskpack.Ini");
  }
  EXPECT_EQ(ini.ReadString("Directories", "Load Save Directory", ""), "keep");
  // Here the directory is missing, and the free function reports that by false instead of an
  // exception.
  EXPECT_FALSE(WritePrivateProfileString(machine, "C:\\NOWHERE", "S", "k", "v", "X.INI"));
}

TEST(IniText, DamagedTextReadsAsFarAsItMakesSense) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs in the string. "[junk" opens no section because other bytes stand
  // before it on its line, and the value of k ends at the NUL before "tail".
  std::string binary = "\x00\x01\xff[junk\n[S]\nno equals here\nk=v\x00tail\n"s + std::string(100000, 'x') +
                       "\n[T\nq=1"s;
  EXPECT_EQ(iniLookup(binary, "S", "k"), "v");
  EXPECT_EQ(iniLookup(binary, "T", "q"), "1");  // a missing "]" ends the name at the line end
  EXPECT_EQ(iniLookup(binary, "S", "no equals here"), std::nullopt);
  // The name ends at "]" and the rest of the line is ignored, so "k=v" is no entry.
  EXPECT_EQ(iniLookup("[S]k=v", "S", "k"), std::nullopt);  // no line ends: one section line
  EXPECT_EQ(iniLookup("", "S", "k"), std::nullopt);
  EXPECT_EQ(iniLookup("[S]\r\n=v\r\n", "S", ""), std::nullopt);
  // Updating keeps the junk bytes, lone CRs become CR LF.
  std::string updated = iniUpdate(std::string("\x00\x01\r[S]\rk=1\r", 11), "s", "K", "2");
  // The lengths 11 and 14 are given because a plain C string would end at the first NUL. Three
  // lone CRs become CR LF, hence three bytes more.
  EXPECT_EQ(updated, std::string("\x00\x01\r\n[S]\r\nK=2\r\n", 14));
  // "A" repeats "a" and is left out.
  EXPECT_EQ(iniKeys("[S]\r\na=1\r\nB=2\r\nA=3\r\n", "s"), (std::vector<std::string>{"a", "B"}));
}

TEST(IniText, AValueCannotAddLines) {
  using namespace std::string_literals;
  // The value is cut at its first CR, so [Evil] never reaches the text.
  EXPECT_EQ(iniUpdate("[S]\r\n", "S", "k", "v\r\n[Evil]\r\nx=1"), "[S]\r\nk=v\r\n");
  EXPECT_EQ(iniUpdate("", "S", "k", "a\0b"s), "[S]\r\nk=a\r\n");
}

TEST(IniText, FirstOfTwiceCounts) {
  std::string text = "[S]\r\nk=first\r\nk=second\r\n[s]\r\nk=third\r\n";
  EXPECT_EQ(iniLookup(text, "S", "K"), "first");
  // Neither the second k nor the second [s] section is touched, which agrees with what the lookup
  // finds.
  EXPECT_EQ(iniUpdate(text, "S", "k", "new"), "[S]\r\nk=new\r\nk=second\r\n[s]\r\nk=third\r\n");
}

}  // namespace
}  // namespace win
