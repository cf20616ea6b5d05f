/*
 * Drives a Machine through DOS paths and checks both what it answers and what ends up on the host,
 * since its drives are HostDrive objects over temporary folders. The base fixture mounts C with a
 * small tree and D empty; the search fixture derives from it and fills D with files of differing
 * attributes and a volume label. Tests prepare or inspect the host folders directly when the
 * Machine's own view must not be the witness. Most failures arrive as EInOutError and go through
 * one helper that compares code and text, while findFirst and findNext return negated codes
 * instead.
 */
#include "platform/dos/machine.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/dos/dos_path.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

// Writes behind the Machine's back, so the host name keeps its case and no DOS attribute is set.
// The stream is a temporary, so the file is flushed and closed by the end of the statement.
void hostWrite(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Expects an EInOutError with the code and text given (by default the code's own).
template <typename F>
void expectIoError(F&& f, int code, const std::string& text = "") {
  // Only EInOutError is caught; another exception type escapes to the test framework and fails the
  // test there. The checks here are non-fatal, so the calling test goes on after a mismatch.
  try {
    f();
    ADD_FAILURE() << "no error, expected " << ioErrorText(code);
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorCode, code) << e.what();
    EXPECT_EQ(std::string(e.what()), text.empty() ? ioErrorText(code) : text);
  }
}

// Starting state for each test: C holds DIST, SAMPLE and SAMPLE\DEEP plus a five-byte readme.txt,
// and D is empty. Several tests depend on exactly this content, among them the full host listing
// in the device test.
class MachineTest : public ::testing::Test {
 protected:
  MachineTest() {
    fs::create_directories(c / "DIST");
    fs::create_directories(c / "SAMPLE" / "DEEP");
    fs::create_directories(d.path());
    // Lower case on purpose of the lookups: tests ask for README.TXT, so each of them also
    // exercises matching without regard to case.
    hostWrite(c / "SAMPLE" / "readme.txt", "hello");
    machine.mount('C', std::make_shared<HostDrive>(c.path(), "DRIVE C"));
    machine.mount('d', std::make_shared<HostDrive>(d.path(), ""));
  }
  // Declared before the machine, so the folders are built first and removed last, after the
  // machine and its mounts are gone.
  TempFolder c, d;
  Machine machine;
};

TEST_F(MachineTest, ExpandsNamesAgainstCurrentDriveAndDirectory) {
  // Each drive remembers its own directory: after these two calls D is current, yet C still stands
  // in \SAMPLE. That is why "x.txt" expands on D while "C:readme.txt" expands below C:\SAMPLE.
  machine.chDir("C:\\SAMPLE");
  machine.chDir("D:\\");
  // Expansion works on the text: D:\X.TXT need not exist. "C:..\dist\a.b" starts at C:\SAMPLE,
  // goes up to the root and gives C:\DIST\A.B. Names are cut to eight and three characters, so
  // LongFileName.Text becomes LONGFILE.TEX. A trailing backslash is kept, but a trailing "\."
  // disappears.
  struct Case {
    const char* name;
    const char* full;
  } cases[] = {
      {"x.txt", "D:\\X.TXT"},
      {"C:readme.txt", "C:\\SAMPLE\\README.TXT"},
      {"C:..\\dist\\a.b", "C:\\DIST\\A.B"},
      {"C:\\SAMPLE\\DEEP\\..\\..\\DIST", "C:\\DIST"},
      {"C:\\dist\\", "C:\\DIST\\"},
      {"C:\\", "C:\\"},
      {"C:", "C:\\SAMPLE"},
      {"C:\\LongFileName.Text", "C:\\LONGFILE.TEX"},
      {"C:\\.\\DIST\\.", "C:\\DIST"},
      {"c:/dist/x", "C:\\DIST\\X"},
  };
  for (const auto& cs : cases) EXPECT_EQ(machine.expandFileName(cs.name), cs.full) << cs.name;
  // Going above the root is an error and is not clamped to the root. In the next case the first
  // ".." reaches the root and the second one fails.
  expectIoError([&] { machine.expandFileName("C:\\.."); }, kPathNotFound);
  expectIoError([&] { machine.expandFileName("C:\\SAMPLE\\..\\..\\X"); }, kPathNotFound);
  expectIoError([&] { machine.expandFileName("C:\\A+B"); }, kPathNotFound);
  expectIoError([&] { machine.expandFileName("C:\\PROJ.X.DPK"); }, kPathNotFound);
  expectIoError([&] { machine.expandFileName("1:\\X"); }, kInvalidDrive);
}

TEST_F(MachineTest, ChangeDirectoryAsTheRunTimeLibraryDoes) {
  machine.chDir("C:\\SAMPLE\\DEEP");
  machine.chDir("D:\\");
  EXPECT_EQ(machine.currentDrive(), 'D');
  // An empty name is accepted and changes nothing, unlike "C:" below, which switches the drive.
  machine.chDir("");
  EXPECT_EQ(machine.currentDrive(), 'D');
  machine.chDir("C:");  // selects C and keeps its directory
  EXPECT_EQ(machine.currentDrive(), 'C');
  EXPECT_EQ(machine.currentDir(), "C:\\SAMPLE\\DEEP");
  machine.chDir("..");
  EXPECT_EQ(machine.currentDir(), "C:\\SAMPLE");
  // A leading backslash without a drive letter means the root of the current drive, which is C
  // here; the trailing backslash is dropped from the stored directory.
  machine.chDir("\\DIST\\");
  EXPECT_EQ(machine.currentDir('C'), "C:\\DIST");
  EXPECT_EQ(machine.currentDir('D'), "D:\\");
  expectIoError([&] { machine.chDir("C:\\NOWHERE"); }, kPathNotFound);
  // The name exists but is a file, which counts as a path not found, the same as a missing
  // directory.
  expectIoError([&] { machine.chDir("C:\\SAMPLE\\README.TXT"); }, kPathNotFound);
  expectIoError([&] { machine.chDir("Q:\\"); }, kInvalidDrive);
  expectIoError([&] { machine.setCurrentDrive('Q'); }, kInvalidDrive);
  EXPECT_EQ(machine.currentDir(), "C:\\DIST");  // failures change nothing
}

TEST_F(MachineTest, MakesOneDirectoryLevel) {
  machine.mkDir("C:\\DIST\\NEW");
  EXPECT_TRUE(fs::is_directory(c / "DIST" / "NEW"));
  EXPECT_TRUE(machine.directoryExists("C:\\DIST\\NEW\\"));
  machine.mkDir("C:\\VIEWER\\");  // one trailing "\" is taken as typed by a user
  EXPECT_TRUE(machine.directoryExists("C:\\VIEWER"));
  expectIoError([&] { machine.mkDir("C:\\A\\B"); }, kPathNotFound);
  // A name already in use gives access denied, whether it belongs to a directory, a file or the
  // root.
  expectIoError([&] { machine.mkDir("C:\\DIST"); }, kAccessDenied);
  expectIoError([&] { machine.mkDir("C:\\SAMPLE\\README.TXT"); }, kAccessDenied);
  expectIoError([&] { machine.mkDir("C:\\"); }, kAccessDenied);
  // The failed C:\A\B must not have left its missing parent behind.
  EXPECT_FALSE(fs::exists(c / "A"));
}

class SearchTest : public MachineTest {
 protected:
  SearchTest() {
    // Each file contains its own name, so its size equals the length of that name; a later test
    // relies on RO.TXT being 6 bytes.
    for (const char* n : {"PLAIN.TXT", "RO.TXT", "HID.TXT", "SYS.TXT", "NOEXT"}) hostWrite(d / n, n);
    fs::create_directories(d / "SUB");
    machine.fileSetAttr("D:\\RO.TXT", faReadOnly | faArchive);
    machine.fileSetAttr("D:\\HID.TXT", faHidden | faArchive);
    machine.fileSetAttr("D:\\SYS.TXT", faSysFile | faArchive);
    machine.setVolumeLabel('D', "1638400012");
  }
  // Collects a whole search in the order the Machine delivers it. The loop ends on the first
  // non-zero result, which is handed out through last, so a caller can tell a normal end from a
  // failed start. A findFirst that fails gives an empty list, and findClose is still called.
  std::vector<std::string> names(const std::string& path, int attr, int* last = nullptr) {
    std::vector<std::string> out;
    SearchRec rec;
    int r = machine.findFirst(path, attr, rec);
    while (r == 0) {
      out.push_back(rec.name);
      r = machine.findNext(rec);
    }
    machine.findClose(rec);
    if (last) *last = r;
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(SearchTest, AttributeMaskFollowsDos) {
  int last = 0;
  // Read-only and archive do not hide a file: masks 0x20, 0x00 and 0x01 give the same list. Bits
  // 0x02 and 0x10 add hidden files and directories to the ordinary files.
  EXPECT_EQ(names("D:\\*.*", 0x20, &last), (Names{"NOEXT", "PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(last, -kNoMoreFiles);
  EXPECT_EQ(names("D:\\*.*", 0x00), (Names{"NOEXT", "PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(names("D:\\*.*", 0x01), (Names{"NOEXT", "PLAIN.TXT", "RO.TXT"}));
  // The label bit alone replaces the files with the label; combined with the other bits, as in
  // 0x3F below, the label is listed along with them.
  EXPECT_EQ(names("D:\\*.*", 0x08), (Names{"16384000.12"}));
  EXPECT_EQ(names("D:\\*.*", 0x02), (Names{"HID.TXT", "NOEXT", "PLAIN.TXT", "RO.TXT"}));
  EXPECT_EQ(names("D:\\*.*", 0x10), (Names{"NOEXT", "PLAIN.TXT", "RO.TXT", "SUB"}));
  EXPECT_EQ(names("D:\\*.*", 0x3F),
            (Names{"16384000.12", "HID.TXT", "NOEXT", "PLAIN.TXT", "RO.TXT", "SUB", "SYS.TXT"}));
  EXPECT_EQ(names("D:\\*.TXT", 0x20), (Names{"PLAIN.TXT", "RO.TXT"}));
  // A pattern without an extension matches only names that have none, so "*" is narrower than
  // "*.*".
  EXPECT_EQ(names("D:\\*", 0x10), (Names{"NOEXT", "SUB"}));
  EXPECT_EQ(names("D:\\r?.*", 0x20), (Names{"RO.TXT"}));
}

TEST_F(SearchTest, APlainNameFindsWhatTheWholeDirectoryWouldGiveForIt) {
  hostWrite(d / "lower.txt", "lower");
  // Uses the "*.*" listing under the same mask as the reference, so a direct lookup of one name
  // cannot drift from the pattern search. The masks are none, each single bit, and all six
  // together.
  for (int mask : {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x3F}) {
    Names all = names("D:\\*.*", mask);
    for (std::string name : {"PLAIN.TXT", "plain.txt", "RO.TXT", "HID.TXT", "SYS.TXT", "NOEXT", "NOEXT.", "SUB",
                             "LOWER.TXT", "NONE.TXT", "16384000.12"}) {
      Names wanted;
      for (const auto& n : all) {
        // The second comparison lets "NOEXT." find NOEXT, as a trailing dot stands for an empty
        // extension.
        if (n == upperCase(name) || n + "." == upperCase(name)) wanted.push_back(n);
      }
      EXPECT_EQ(names("D:\\" + name, mask), wanted) << name << " with mask " << mask;
    }
  }
  SearchRec rec;
  EXPECT_EQ(machine.findFirst("D:\\NONE\\PLAIN.TXT", 0x20, rec), -3);
  EXPECT_EQ(machine.findFirst("D:\\PLAIN.TXT\\X.TXT", 0x20, rec), -3);
}

TEST_F(SearchTest, EntriesCarryAttributesAndSizes) {
  SearchRec rec;
  ASSERT_EQ(machine.findFirst("D:\\RO.TXT", 0x20, rec), 0);
  EXPECT_EQ(rec.attr, faReadOnly | faArchive);
  // The length of the text "RO.TXT", which the fixture wrote as the content.
  EXPECT_EQ(rec.size, 6u);
  ASSERT_EQ(machine.findFirst("D:\\*.*", 0x08, rec), 0);
  EXPECT_EQ(rec.attr, faVolumeID);
  EXPECT_EQ(machine.findNext(rec), -kNoMoreFiles);
}

TEST_F(SearchTest, FailuresAreNegativeCodes) {
  SearchRec rec;
  EXPECT_EQ(machine.findFirst("D:\\NONE\\*.*", 0x20, rec), -3);
  EXPECT_EQ(machine.findFirst("Q:\\*.*", 0x20, rec), -15);
  EXPECT_EQ(machine.findFirst("D:\\*.DOC", 0x20, rec), -kNoMoreFiles);
  // The ".." above the root that makes expandFileName throw comes back here as a negated code.
  EXPECT_EQ(machine.findFirst("D:\\..\\*.*", 0x20, rec), -3);
  // The label is found in the root only, and the current directory counts.
  machine.chDir("D:\\SUB");
  EXPECT_EQ(machine.findFirst("*.*", 0x08, rec), -kNoMoreFiles);
  machine.chDir("D:\\");
  EXPECT_EQ(machine.findFirst("*.*", 0x08, rec), 0);
}

TEST_F(SearchTest, VolumeLabels) {
  EXPECT_EQ(machine.volumeLabel('D'), "16384000.12");
  EXPECT_EQ(machine.volumeLabel('C'), "DRIVE C");
  machine.setVolumeLabel('D', "61440003");
  EXPECT_EQ(machine.volumeLabel('d'), "61440003");
  // Fourteen letters are folded to upper case and cut to eleven. The drive holds the label without
  // a dot; volumeLabel shows a longer one as a file name, so 1638400012 reads as 16384000.12.
  machine.setVolumeLabel('D', "abcdefghijklmn");
  EXPECT_EQ(machine.drive('D').label(), "ABCDEFGHIJK");
  // An empty text removes the label, so the search finds nothing instead of an entry with an empty
  // name.
  machine.setVolumeLabel('D', "");
  SearchRec rec;
  EXPECT_EQ(machine.findFirst("D:\\*.*", 0x08, rec), -kNoMoreFiles);
  expectIoError([&] { machine.volumeLabel('Q'); }, kInvalidDrive);
}

TEST_F(MachineTest, AttributesAndDelete) {
  const std::string f = "C:\\SAMPLE\\README.TXT";
  EXPECT_EQ(machine.fileGetAttr(f), faArchive);
  EXPECT_EQ(machine.fileGetAttr("C:\\SAMPLE"), faDirectory);
  EXPECT_EQ(machine.fileGetAttr("C:\\"), faDirectory);
  machine.fileSetAttr(f, faReadOnly | faArchive);
  EXPECT_EQ(machine.fileGetAttr(f), faReadOnly | faArchive);
  expectIoError([&] { machine.deleteFile(f); }, kAccessDenied);
  machine.fileSetAttr(f, faArchive);
  machine.deleteFile(f);
  EXPECT_FALSE(machine.fileExists(f));
  // The two missing cases differ: an absent file in an existing directory is file not found, an
  // absent directory is path not found.
  expectIoError([&] { machine.deleteFile(f); }, kFileNotFound);
  expectIoError([&] { machine.fileGetAttr(f); }, kFileNotFound);
  expectIoError([&] { machine.fileGetAttr("C:\\NONE\\X"); }, kPathNotFound);
  expectIoError([&] { machine.deleteFile("C:\\NONE\\X"); }, kPathNotFound);
  expectIoError([&] { machine.deleteFile("C:\\SAMPLE"); }, kAccessDenied);
  expectIoError([&] { machine.fileSetAttr("C:\\DIST", faVolumeID); }, kAccessDenied);
}

TEST_F(MachineTest, ReadWriteCreateTruncate) {
  {
    auto out = machine.fileCreate("C:\\DIST\\new.dat");
    EXPECT_EQ(out->write("abcdef", 6), 6u);
    EXPECT_EQ(out->size(), 6u);
    out->close();
  }
  EXPECT_EQ(machine.fileGetAttr("C:\\DIST\\NEW.DAT"), faArchive);
  auto in = machine.fileOpen("C:\\DIST\\NEW.DAT", fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(in->fullName(), "C:\\DIST\\NEW.DAT");
  char buffer[16] = {};
  EXPECT_EQ(in->read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  // The end of the file is a count of 0, not an error.
  EXPECT_EQ(in->read(buffer, sizeof buffer), 0u);
  expectIoError([&] { in->write("x", 1); }, kAccessDenied);
  in->close();
  writeWholeFile(machine, "C:\\DIST\\NEW.DAT", "xy");  // truncates
  EXPECT_EQ(readWholeFile(machine, "C:\\DIST\\NEW.DAT"), "xy");
  expectIoError([&] { machine.fileOpen("C:\\DIST\\NONE.DAT", fmOpenRead); }, kFileNotFound);
  expectIoError([&] { machine.fileOpen("C:\\NONE\\X.DAT", fmOpenRead); }, kPathNotFound);
  expectIoError([&] { machine.fileCreate("C:\\NONE\\X.DAT"); }, kPathNotFound);
  expectIoError([&] { machine.fileOpen("C:\\DIST", fmOpenRead); }, kAccessDenied);
  expectIoError([&] { machine.fileCreate("C:\\DIST"); }, kAccessDenied);
  machine.fileSetAttr("C:\\DIST\\NEW.DAT", faReadOnly);
  expectIoError([&] { machine.fileCreate("C:\\DIST\\NEW.DAT"); }, kAccessDenied);
  expectIoError([&] { machine.fileOpen("C:\\DIST\\NEW.DAT", fmOpenWrite); }, kAccessDenied);
  // The content is intact, so the refused fileCreate did not truncate the file before failing, and
  // read-only still permits reading.
  EXPECT_EQ(readWholeFile(machine, "C:\\DIST\\NEW.DAT"), "xy");
}

TEST_F(MachineTest, SharingAmongOpenFiles) {
  const std::string f = "C:\\SAMPLE\\README.TXT";
  auto first = machine.fileOpen(f, fmOpenRead | fmShareDenyWrite);  // the installer's 20h
  // Two readers that each deny writing can coexist. The other spelling matters: sharing has to be
  // tracked by file, not by the text of the name.
  auto second = machine.fileOpen("c:\\sample\\readme.txt", fmOpenRead | fmShareDenyWrite);
  // The newcomer denies nothing, but the files already open deny writing, so the check must work
  // in both directions.
  expectIoError([&] { machine.fileOpen(f, fmOpenWrite | fmShareDenyNone); }, kAccessDenied);
  expectIoError([&] { machine.fileCreate(f); }, kAccessDenied);
  expectIoError([&] { machine.deleteFile(f); }, kAccessDenied);
  first->close();
  second.reset();  // the destructor closes too
  auto writer = machine.fileOpen(f, fmOpenWrite | fmShareExclusive);
  expectIoError([&] { machine.fileOpen(f, fmOpenRead | fmShareDenyNone); }, kAccessDenied);
  writer->close();
  // Succeeds only if every earlier open has given up its share; a leftover entry would throw here.
  machine.deleteFile(f);
}

TEST_F(MachineTest, NulIsTheNullDevice) {
  auto out = machine.fileCreate("C:\\DIST\\NUL");
  EXPECT_EQ(out->write("abc", 3), 3u);
  out->close();
  auto in = machine.fileOpen("nul.txt", fmOpenRead);
  char b[4];
  EXPECT_EQ(in->read(b, 4), 0u);
  EXPECT_FALSE(fs::exists(c / "DIST" / "NUL"));
  EXPECT_FALSE(fs::exists(c / "NUL.TXT"));
}

// The hardware devices: never a file, whatever the directory, extension or
// case, even where the host folder holds a file of that name; a directory
// that does not exist has none.
TEST_F(MachineTest, DeviceNamesAreNeverFiles) {
  // A real host file under a device name; its content is read back at the end to show that neither
  // the create nor the delete reached it.
  hostWrite(c / "DIST" / "aux.txt", "kept");
  struct Case {
    const char* name;
    const char* device;
  } cases[] = {{"C:\\AUX", "AUX"},         {"C:\\DIST\\aux.txt", "AUX"}, {"prn", "PRN"},
               {"C:\\DIST\\PRN.DAT", "PRN"}, {"clock$", "CLOCK$"},          {"C:\\SAMPLE\\DEEP\\com1", "COM1"},
               {"COM4.X", "COM4"},           {"lpt1", "LPT1"},                {"D:\\LPT3.TXT", "LPT3"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (bool writing : {true, false}) {
      try {
        if (writing)
          machine.fileCreate(k.name);
        else
          machine.fileOpen(k.name, fmOpenRead);
        ADD_FAILURE() << "opened";
      } catch (const EInOutError& e) {
        EXPECT_EQ(e.errorCode, kNotReady);
        EXPECT_EQ(std::string(e.what()), std::string("Not ready error ") + (writing ? "writing" : "reading") +
                                             " device " + k.device);
      }
    }
    // Opening for both directions reports the writing text.
    expectIoError([&] { machine.fileOpen(k.name, fmOpenReadWrite); }, kNotReady, std::string("Not ready error writing device ") + k.device);
    EXPECT_TRUE(machine.fileIdentity(k.name).empty());
    expectIoError([&] { machine.deleteFile(k.name); }, kAccessDenied);
    expectIoError([&] { machine.fileSetAttr(k.name, faReadOnly); }, kAccessDenied);
    expectIoError([&] { machine.mkDir(k.name); }, kAccessDenied);
  }
  // The directory is checked before the device name, so a missing one wins over "not ready".
  expectIoError([&] { machine.fileCreate("C:\\NONE\\PRN"); }, kPathNotFound);
  std::ifstream kept(c / "DIST" / "aux.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  std::vector<std::string> hostNames;
  for (const auto& e : fs::recursive_directory_iterator(c.path())) hostNames.push_back(e.path().filename());
  for (const auto& e : fs::recursive_directory_iterator(d.path())) hostNames.push_back(e.path().filename());
  // Directory iteration has no fixed order. After sorting, upper case comes before lower case, and
  // the exact list shows that no call above created a file on either drive.
  std::sort(hostNames.begin(), hostNames.end());
  EXPECT_EQ(hostNames, (std::vector<std::string>{"DEEP", "DIST", "SAMPLE", "aux.txt", "readme.txt"}));
  // Names that only look like devices are files.
  for (const char* name : {"C:\\COM5", "C:\\LPT4.TXT", "C:\\CONX", "C:\\NULL", "C:\\CLOCK"}) {
    machine.fileCreate(name)->close();
    EXPECT_FALSE(machine.fileIdentity(name).empty()) << name;
  }
}

// A DriveFile standing for a console: keeps what is written, gives what is typed.
class TestConsole : public DriveFile {
 public:
  std::string shown, typed;
  // Hands out typed text from the front and removes it; once it is used up, the count is 0, which
  // a reader takes as the end.
  std::size_t read(void* b, std::size_t n) override {
    n = std::min(n, typed.size());
    typed.copy(static_cast<char*>(b), n);
    typed.erase(0, n);
    return n;
  }
  std::size_t write(const void* b, std::size_t n) override {
    shown.append(static_cast<const char*>(b), n);
    return n;
  }
  std::uint32_t size() override { return 0; }
  std::uint32_t position() override { return 0; }
  void seek(std::uint32_t) override {}
  // Closing does nothing because the console outlasts the files opened on it: the test opens CON
  // again after an earlier file on it is gone.
  void close() override {}
};

TEST_F(MachineTest, ConIsTheConsoleGivenAndNulWithoutOne) {
  auto out = machine.fileCreate("C:\\DIST\\con.txt");
  EXPECT_EQ(out->write("lost", 4), 4u);
  out->close();
  TestConsole console;
  console.typed = "typed";
  // The machine gets a bare pointer to a local object. The fixture's machine lives longer than
  // this test body, so the pointer is taken back below before the console is destroyed.
  machine.setConsole(&console);
  machine.fileCreate("CON")->write("shown", 5);
  char b[8];
  EXPECT_EQ(machine.fileOpen("C:\\SAMPLE\\CON.BAT", fmOpenRead)->read(b, 8), 5u);
  EXPECT_EQ(std::string(b, 5), "typed");
  machine.setConsole(nullptr);
  EXPECT_EQ(machine.fileOpen("CON", fmOpenRead)->read(b, 8), 0u);
  EXPECT_EQ(console.shown, "shown");
  EXPECT_FALSE(fs::exists(c / "DIST" / "CON.TXT"));
  EXPECT_FALSE(fs::exists(c / "CON"));
}

TEST_F(MachineTest, LimitOnOpenFiles) {
  std::vector<std::unique_ptr<File>> files;
  for (int i = 0; i < Machine::kMaxOpenFiles; ++i) {
    // The files are kept in the vector because destroying one would close it and free its place.
    files.push_back(machine.fileCreate("C:\\DIST\\F" + std::to_string(i)));
  }
  expectIoError([&] { machine.fileCreate("C:\\DIST\\MORE"); }, kTooManyOpenFiles);
  expectIoError([&] { machine.fileOpen("C:\\SAMPLE\\README.TXT", fmOpenRead); }, kTooManyOpenFiles);
  // Closing is enough to free a place, even though the File object still exists.
  files.back()->close();
  EXPECT_NO_THROW(machine.fileOpen("C:\\SAMPLE\\README.TXT", fmOpenRead));
}

TEST_F(MachineTest, DrivesAndNotReady) {
  EXPECT_EQ(machine.driveLetters(), (std::vector<char>{'C', 'D'}));
  expectIoError([&] { machine.drive('Q'); }, kInvalidDrive);
  // Its folder is D's and does exist, so the errors below come from ready() alone.
  struct Empty : HostDrive {
    using HostDrive::HostDrive;
    bool ready() override { return false; }
  };
  machine.mount('A', std::make_shared<Empty>(d.path(), ""));
  expectIoError([&] { machine.chDir("A:\\"); }, kNotReady);
  machine.chDir("A:");  // selecting the drive does not need a disk
  EXPECT_EQ(machine.currentDrive(), 'A');
  SearchRec rec;
  EXPECT_EQ(machine.findFirst("A:\\*.*", 0x08, rec), -21);
  // A drive that is not ready makes fileExists answer false; it does not throw.
  EXPECT_FALSE(machine.fileExists("A:\\X"));
  machine.unmount('A');
  EXPECT_FALSE(machine.hasDrive('A'));
}

TEST_F(MachineTest, FileMayOutliveItsMachine) {
  auto m = std::make_unique<Machine>();
  m->mount('C', std::make_shared<HostDrive>(c.path(), ""));
  auto f = m->fileOpen("C:\\SAMPLE\\README.TXT", fmOpenRead);
  // The open file must keep what it needs on its own, for both reading and closing; a plain
  // reference back to the machine would dangle from here on.
  m.reset();
  char b[5];
  EXPECT_EQ(f->read(b, 5), 5u);
  f->close();
}

}  // namespace
}  // namespace dos
