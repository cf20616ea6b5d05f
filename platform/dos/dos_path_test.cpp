/*
 * Checks, by tables of inputs and expected results, the string rules for DOS paths: taking a path
 * apart, valid and cut 8.3 names, wildcards, labels and letter case. A last test covers the texts
 * of I/O error codes and the exception that carries them. The tests share no state, and their
 * checks do not stop at a failure, so one bad row does not hide the rows after it.
 */
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_error.h"

namespace dos {
namespace {

// Directory and name put together give the path again, so the directory keeps its closing
// backslash or colon. Only the last component is searched for an extension: the dot in V1.0 gives
// PROJ none.
TEST(DosPath, NameParts) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"C:\\DIST\\VIEWER.EXE", "VIEWER.EXE", "C:\\DIST\\", ".EXE"},
      {"C:VIEWER.EXE", "VIEWER.EXE", "C:", ".EXE"},
      {"C:\\", "", "C:\\", ""},
      {"C:\\V1.0\\PROJ", "PROJ", "C:\\V1.0\\", ""},
      {"README", "README", "", ""},
      {"A.B.C", "A.B.C", "", ".C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(extractFilePath(c.path), c.dir) << c.path;
    EXPECT_EQ(extractFileExt(c.path), c.ext) << c.path;
  }
}

TEST(DosPath, Valid83Names) {
  for (const char* ok : {"README.TXT", "readme.txt", "A", "12345678.123", "V1.0", "$X~1!.{}"}) {
    EXPECT_TRUE(isValid83Name(ok)) << ok;
  }
  // A dot needs something on both sides, so ".TXT" and "A." are refused.
  for (const char* bad : {"", ".", "..", "123456789", "A.1234", "A.B.C", "A B", "A*", "A?.TXT", ".TXT",
                          "A.", "A\\B", "A:B", "A+B", "A\x01"}) {
    EXPECT_FALSE(isValid83Name(bad)) << bad;
  }
}

TEST(DosPath, NamesCutTo83AsDosStoresThem) {
  for (auto [name, stored] : std::vector<std::pair<const char*, const char*>>{
           {"readme.txt", "README.TXT"}, {"longname1.text", "LONGNAME.TEX"}, {"README", "README"},
           {"A.", "A"}, {"viewer.h", "VIEWER.H"}}) {
    EXPECT_EQ(cutTo83(name), stored) << name;
  }
}

TEST(DosPath, AFullNameSplitsIntoADrivesComponents) {
  EXPECT_EQ(componentsOf("A:\\DIR\\NAME.EXT"), (std::vector<std::string>{"DIR", "NAME.EXT"}));
  EXPECT_EQ(componentsOf("C:\\README.TXT"), std::vector<std::string>{"README.TXT"});
  // The root gives no components, which is how a DrivePath names it.
  EXPECT_TRUE(componentsOf("A:\\").empty());
}

// Base and extension are matched apart, so "*" alone asks for an empty extension: it takes README
// but not README.TXT.
TEST(DosPath, PatternsFollowDosFields) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"README.TXT", "*.*", true},    {"README", "*.*", true},       {"readme.txt", "*.TXT", true},
      {"README.TX", "*.TXT", false},  {"README.TXT", "R?ADME.*", true}, {"README.TXT", "*", false},
      {"README", "*", true},          {"README", "*.", true},        {"AB.C", "????????.???", true},
      {"INSTALL.EXE", "I*X.EXE", true},  // "*" fills the rest of the base field
      {"16384000.12", "*.*", true},   {"A.BMP", "*.B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

// The dot goes in after the eighth character, and only when more follow: nine characters become
// 12345678.9, while "MY DISK" with seven stays whole.
TEST(DosPath, LabelsReportedInEightDotThree) {
  EXPECT_EQ(labelAsReported("61440003"), "61440003");
  EXPECT_EQ(labelAsReported("1638400012"), "16384000.12");
  EXPECT_EQ(labelAsReported("12345678901"), "12345678.901");
  EXPECT_EQ(labelAsReported("123456789"), "12345678.9");
  EXPECT_EQ(labelAsReported("2"), "2");
  EXPECT_EQ(labelAsReported(""), "");
  EXPECT_EQ(labelAsReported("MY DISK"), "MY DISK");
}

TEST(DosPath, CaseHelpersTouchAsciiOnly) {
  EXPECT_EQ(upperCase("install.exe \xe4"), "INSTALL.EXE \xe4");
  EXPECT_EQ(lowerCase("INSTALL.EXE"), "install.exe");
}

TEST(DosError, TextsByCode) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{2, "File not found"},        {3, "Invalid filename"},         {4, "Too many open files"},
               {5, "File access denied"},    {15, "Invalid drive"},           {100, "Read beyond end of file"},
               {101, "Disk full"},           {106, "Invalid numeric input"},  {21, "I/O error 21"},
               {0, "I/O error 0"}};
  // Codes without a text of their own, 0 among them, fall back to the number.
  for (const auto& c : cases) {
    EXPECT_EQ(ioErrorText(c.code), c.text);
    EInOutError e(c.code);
    EXPECT_STREQ(e.what(), c.text);
    EXPECT_EQ(e.errorCode, c.code);
  }
}

}  // namespace
}  // namespace dos
