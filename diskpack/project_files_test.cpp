/*
 * Checks the text form of a project file and the promise that a save leaves a project wholly old
 * or wholly new. The parsing tests need no drive: they hand byte strings to parseProjectFile and
 * compare the header that comes back. The save tests share a fixture that mounts a temporary host
 * folder as drive C:, so that files written through the DOS machine can be read back directly from
 * the host. Interrupted and failing saves are produced by wrapping that host drive in another
 * drive, and the folder is then examined through an unwrapped one.
 */
#include "diskpack/project_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/testing/faulty_drive.h"
#include "platform/dos/testing/forwarding_drive.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"

namespace diskpack {
namespace {

using namespace std::string_literals;

TEST(ProjectFileText, IsTitleFormatAndIndexWithNoLineEndAfterTheIndex) {
  EXPECT_EQ(projectFileText({"Sample Viewer", "3.5\"  - 1.44M", -1}), "Sample Viewer\r\n3.5\"  - 1.44M\r\n-1");
  EXPECT_EQ(projectFileText({"", "", 3}), "\r\n\r\n3");
}

// The text in what also becomes part of the test's name, so two cases must still differ once their
// punctuation and blanks have turned into underscores.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::string title;
  std::string format;
  int index;
};

class ProjectFileReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProjectFileReading, FollowsTheTextFileRules) {
  const ReadCase& c = GetParam();
  ProjectHeader h = parseProjectFile(c.bytes);
  EXPECT_EQ(h.title, c.title);
  EXPECT_EQ(h.formatText, c.format);
  EXPECT_EQ(h.formatIndex, c.index);
}

// The title case also shows that a cut line is consumed whole: 200 of the 300 characters are kept,
// yet the format is "F" and not the other 100. The case with a NUL needs the s suffix, since a
// plain literal would end at the NUL when made into a string.
INSTANTIATE_TEST_SUITE_P(
    Files, ProjectFileReading,
    ::testing::Values(
        ReadCase{"as written", "T\r\n3.5\"  - 1.44M\r\n-1", "T", "3.5\"  - 1.44M", -1},
        ReadCase{"two lines only", "T\r\nF\r\n", "T", "F", 0},
        ReadCase{"empty file", "", "", "", 0},
        ReadCase{"no line ends", "just one line", "just one line", "", 0},
        ReadCase{"lone LF ends nothing", "A\nB\r\nC\r\n2", "A\nB", "C", 2},
        ReadCase{"title cut to 200", std::string(300, 'x') + "\r\nF\r\n4", std::string(200, 'x'), "F", 4},
        ReadCase{"Ctrl-Z ends the text", "T\r\nF\x1a\r\n3", "T", "F", 0},
        ReadCase{"blanks and line ends before the index", "T\r\nF\r\n \r\n\t 7\r\n", "T", "F", 7},
        ReadCase{"NULs and binary bytes pass", "A\0B\xff\r\n\x01\x02\r\n1"s, "A\0B\xff"s, "\x01\x02", 1},
        ReadCase{"CR without LF", "A\rB\r7", "A", "B", 7}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "empty file"
      // becomes "empty_file". The cast matters because isalnum is undefined for negative char
      // values.
      std::string n = info.param.what;
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The format a project is packed for: an index of the table written in the
// file; a file that ends (or meets a Ctrl-Z) before its index reads as 0
// and chose none, as does an index outside the table.
TEST(ProjectFileReading, TheChosenFormatIsAWrittenIndexOfTheTable) {
  // The literal with the Ctrl-Z is split before the "3" because a hex escape takes all the hex
  // digits that follow it; unsplit, it would be read as \x1a3.
  for (auto [bytes, chosen] : std::vector<std::pair<std::string, int>>{{"T\r\nF\r\n0", 0},
                                                                        {"T\r\nF\r\n4", 4},
                                                                        {"T\r\nF\r\n \r\n2\r\n", 2},
                                                                        {"T\r\nF\r\n", -1},
                                                                        {"T\r\nF", -1},
                                                                        {"T\r\nF\r\n\x1a" "3", -1},
                                                                        {"T\r\nF\r\n-1", -1},
                                                                        {"T\r\nF\r\n5", -1},
                                                                        {"T\r\nF\r\n-2", -1}}) {
    const ProjectHeader h = parseProjectFile(bytes);
    EXPECT_EQ(chosenFormatOf(h), chosen) << bytes;
    // Whatever was chosen, the index read is what the format box selects.
    EXPECT_EQ(h.indexMissing, h.formatIndex == 0 && chosen == -1) << bytes;
  }
}

TEST(ProjectFileReadingErrors, AnIndexThatIsNoNumberIsInvalidNumericInput) {
  // Each token is read whole before it is converted, so "1.5" is refused rather than read as 1.
  // The row of nines is refused because it exceeds the 32-bit maximum of 2147483647.
  for (std::string bytes : {"T\r\nF\r\nX1", "T\r\nF\r\n1.5", "T\r\nF\r\n99999999999", "T\r\nF\r\n--1"}) {
    try {
      parseProjectFile(bytes);
      ADD_FAILURE() << bytes;
    } catch (const dos::EInOutError& e) {
      EXPECT_EQ(e.errorCode, dos::kInvalidNumericInput);
      EXPECT_STREQ(e.what(), "Invalid numeric input");
    }
  }
}

class SaveFiles : public ::testing::Test {
 protected:
  SaveFiles() {
    std::filesystem::create_directories(tmp / "c" / "DIST");
    machine.mount('C', std::make_shared<dos::HostDrive>(tmp / "c", ""));
  }
  // Reads past the DOS machine, straight from the host. A file that is not there reads as an empty
  // string, so comparing with non-empty text also shows that the file exists.
  std::string host(const std::string& name) {
    std::ifstream in(tmp / "c" / "DIST" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  dos::TempFolder tmp;
  dos::Machine machine;
  ProjectNames names = projectNames("C:\\DIST\\PROJ.DPK");
};

TEST_F(SaveFiles, WritesTheThreeFilesAndNothingElse) {
  saveProjectFiles(machine, names, "T\r\nF\r\n-1", "C:\\A.EXE\r\n", "Y\r\n");
  EXPECT_EQ(host("PROJ.DPK"), "T\r\nF\r\n-1");
  EXPECT_EQ(host("PROJ.BL1"), "C:\\A.EXE\r\n");
  EXPECT_EQ(host("PROJ.BL2"), "Y\r\n");
  // Three entries means that the temporaries PROJ.$P1 to PROJ.$P3 and the mark PROJ.$PK are gone,
  // as they would lie in this same directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "c" / "DIST"), {}), 3);
}

TEST_F(SaveFiles, AFailureLeavesThePreviousFilesIntact) {
  saveProjectFiles(machine, names, "old dpk", "old bl1\r\n", "old bl2\r\n");
  // The flag list is the last target checked, so the project file and path list have already
  // passed when the save is refused. This would catch a save that replaced those two before
  // looking at the third.
  machine.fileSetAttr(names.flagList, dos::faReadOnly);
  try {
    saveProjectFiles(machine, names, "new dpk", "new bl1\r\n", "new bl2\r\n");
    ADD_FAILURE();
  } catch (const dos::EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file C:\\DIST\\PROJ.BL2");
  }
  EXPECT_EQ(host("PROJ.DPK"), "old dpk");
  EXPECT_EQ(host("PROJ.BL1"), "old bl1\r\n");
  EXPECT_EQ(host("PROJ.BL2"), "old bl2\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "c" / "DIST"), {}), 3);
}

TEST_F(SaveFiles, FailuresCarryTheTextsOfTheFileThatFailed) {
  machine.mkDir("C:\\RO");
  dos::writeWholeFile(machine, "C:\\RO\\P.DPK", "x");
  machine.fileSetAttr("C:\\RO\\P.DPK", dos::faReadOnly);
  try {
    // The project file is checked first and is no list, so its access error is rethrown unchanged
    // instead of becoming "Cannot create file".
    saveProjectFiles(machine, projectNames("C:\\RO\\P.DPK"), "a", "b", "c");
    ADD_FAILURE();
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "File access denied");
  }
  try {
    saveProjectFiles(machine, projectNames("C:\\NODIR\\P.DPK"), "a", "b", "c");
    ADD_FAILURE();
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "Invalid filename");
  }
}

// A drive that ends the process, as a kill would, at its k-th call that
// changes something (a create, a write, a close, a delete, an attribute, the
// look-up of a host file that comes just before a rename).
class KillingDrive : public dos::ForwardingDrive {
 public:
  KillingDrive(std::shared_ptr<dos::Drive> inner, int killAt) : ForwardingDrive(std::move(inner)), killAt_(killAt) {}
  void step() {
    // The count is raised before the call is passed on, so the k-th operation itself does not
    // happen. _exit runs no destructors or handlers, so the save gets no chance to tidy up, and
    // status 0 tells the parent that the kill point was reached.
    if (++calls_ == killAt_) ::_exit(0);
  }
  std::unique_ptr<dos::DriveFile> create(const dos::DrivePath& p) override {
    step();
    // The new file is wrapped as well, so that its writes and its close count as steps of the same
    // drive.
    return std::make_unique<File>(*this, get().create(p));
  }
  void removeFile(const dos::DrivePath& p) override {
    step();
    get().removeFile(p);
  }
  void setAttr(const dos::DrivePath& p, std::uint8_t a) override {
    step();
    get().setAttr(p, a);
  }
  std::filesystem::path hostPathOf(const dos::DrivePath& p) override {
    step();
    return get().hostPathOf(p);
  }

 private:
  // Holds a plain reference to the drive for counting, so the drive must outlive its files. Reads,
  // seeks and size queries pass through uncounted because they leave the disk's contents alone.
  struct File : dos::DriveFile {
    File(KillingDrive& d, std::unique_ptr<dos::DriveFile> f) : drive(d), inner(std::move(f)) {}
    std::size_t read(void* b, std::size_t n) override { return inner->read(b, n); }
    std::size_t write(const void* b, std::size_t n) override {
      drive.step();
      return inner->write(b, n);
    }
    std::uint32_t size() override { return inner->size(); }
    std::uint32_t position() override { return inner->position(); }
    void seek(std::uint32_t p) override { inner->seek(p); }
    void close() override {
      drive.step();
      inner->close();
    }
    KillingDrive& drive;
    std::unique_ptr<dos::DriveFile> inner;
  };
  int killAt_;
  int calls_ = 0;
};

// A save killed at each of its steps in turn: the project then loads wholly
// old or wholly new, and after that load no temporary is left; a save after
// it writes the new project whole.
TEST_F(SaveFiles, ASaveKilledAtAnyStepLeavesTheOldProjectOrTheNew) {
  saveProjectFiles(machine, names, "old dpk", "C:\\OLD.EXE\r\n", "N\r\n");
  const std::filesystem::path dist = tmp / "c" / "DIST";
  int points = 0, sawNew = 0;
  // There is no upper bound: the kill point moves one step further each round until a save
  // finishes before reaching it.
  for (int killAt = 1;; ++killAt) {
    // The kill needs a process of its own, or it would end the test run. Both processes work on
    // the same host folder, and the child must leave through _exit so that it never runs the rest
    // of the test or the fixture's destructors.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dos::Machine killing;
      killing.mount('C', std::make_shared<KillingDrive>(std::make_shared<dos::HostDrive>(tmp / "c", ""), killAt));
      try {
        saveProjectFiles(killing, names, "new dpk", "C:\\NEW.EXE\r\nC:\\TWO.EXE\r\n", "Y\r\nN\r\n");
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(1);  // finished before the kill point
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 0 is a kill, 1 a finished save and 2 an exception, which would mean that the drive
    // disturbed the save instead of cutting it short.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "the save failed at step " << killAt;
    dos::Machine fresh;
    fresh.mount('C', std::make_shared<dos::HostDrive>(tmp / "c", ""));
    // Loading does the recovery: readProject completes the renames if the mark exists and
    // otherwise removes the temporaries. The new machine carries over nothing from the killed one.
    const LoadedProject loaded = readProject(fresh, names);
    // The project text has no CR, so all of it is read as the title. The title then decides which
    // lists must go with it, so a mixture of old and new fails below.
    const bool isNew = loaded.header.title == "new dpk";
    SCOPED_TRACE("killed at step " + std::to_string(killAt) + (isNew ? ", new" : ", old"));
    EXPECT_EQ(loaded.paths.Text(), isNew ? "C:\\NEW.EXE\r\nC:\\TWO.EXE\r\n" : "C:\\OLD.EXE\r\n");
    EXPECT_EQ(loaded.flags.Text(), isNew ? "Y\r\nN\r\n" : "N\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dist), {}), 3);
    // Counted before the break, so the save that finishes adds one too; at least 2 therefore needs
    // one or more killed saves that the load completed.
    sawNew += isNew;
    if (WEXITSTATUS(status) == 1) break;
    ++points;
    // Back to the old project for the next kill point.
    saveProjectFiles(fresh, names, "old dpk", "C:\\OLD.EXE\r\n", "N\r\n");
  }
  // Three temporaries each created, written and closed, plus the mark's create and close, make 11
  // operations, so 12 kill points reach into the replacing of the targets.
  EXPECT_GE(points, 12);  // every create, write, close, rename and delete of the save
  EXPECT_GE(sawNew, 2);   // kills after the mark finish the save
}

// A disk that fills while the lists are written: nothing of the new project
// takes the place of the old.
TEST_F(SaveFiles, ADiskThatFillsLeavesAllThreeFilesOld) {
  saveProjectFiles(machine, names, "old dpk", "old bl1\r\n", "old bl2\r\n");
  dos::Machine full;
  full.mount('C', std::make_shared<dos::testing::FaultyDrive>(std::make_shared<dos::HostDrive>(tmp / "c", ""),
                                                              dos::testing::FaultyDrive::Faults{.quota = 12}));
  try {
    // The project text takes 7 bytes and fits the quota of 12, but the path list needs 27. The
    // short write therefore falls on a list and is told as a stream error, not as "Disk full".
    saveProjectFiles(full, names, "new dpk", "new bl1 that does not fit\r\n", "new bl2\r\n");
    ADD_FAILURE();
  } catch (const dos::EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
  EXPECT_EQ(host("PROJ.DPK"), "old dpk");
  EXPECT_EQ(host("PROJ.BL1"), "old bl1\r\n");
  EXPECT_EQ(host("PROJ.BL2"), "old bl2\r\n");
  // Also shows that the temporaries already written, the complete one and the partly filled one,
  // were removed on the way out.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "c" / "DIST"), {}), 3);
}

}  // namespace
}  // namespace diskpack
