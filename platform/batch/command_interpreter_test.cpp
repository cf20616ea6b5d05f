/*
 * Runs the command interpreter on small batch texts and compares what it shows and leaves behind
 * with fixed expectations. The shared fixture mounts a temporary host folder as C: and a floppy
 * drive over a folder of images as A:, then feeds keys through a scripted console and time through
 * a manual clock. A test queues its keys and prepares its disks first, runs the batch, and then
 * checks the console transcript, the files on the drives and sometimes the reported outcome. The
 * transcript and the mounted drives outlive a single run, so a test that runs twice clears the
 * transcript or expects both texts in it.
 */
#include "platform/batch/command_interpreter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "platform/batch/script_console.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/testing/faulty_drive.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"
#include "platform/dos/write_locks.h"

namespace batch {
namespace {

using testing::ManualClock;
using testing::ScriptConsole;

// Ends each line with CR LF, the last one included, so a label or command on the final line is a
// complete line too.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
// statement, so the file is complete on return. An existing file is replaced, which some tests use
// to damage a disk image in place.
void putHost(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Sizes the string from the file, then cuts it to the count that read() returned, so a short read
// shows up as a shorter string and not as trailing zero bytes.
std::string readAll(dos::Drive& d, const std::string& name) {
  auto f = d.open({name}, dos::OpenAccess::Read);
  std::string s(f->size(), '\0');
  s.resize(f->read(s.data(), s.size()));
  return s;
}

// Drive C: a host folder with C:\DIST holding a small product, drive A: a
// floppy drive over a folder of images that starts empty.
class BatchTest : public ::testing::Test {
 protected:
  // The folders and product files must exist before the drives are mounted over them. The fixture
  // keeps its own pointer to the floppy drive that the machine holds, so a test can change disks
  // while the batch sees the same drive. A: starts without a disk, and tests that need one insert
  // it themselves.
  void SetUp() override {
    std::filesystem::create_directories(tmp / "c" / "dist");
    std::filesystem::create_directories(tmp / "a");
    putHost(tmp / "c" / "dist" / "install.exe", std::string(3000, 'I'));
    putHost(tmp / "c" / "dist" / "viewer.exe", std::string(5000, 'V'));
    putHost(tmp / "c" / "dist" / "viewer.hlp", "help");
    putHost(tmp / "c" / "dist" / "manual.wri", "manual");
    machine.mount('C', std::make_shared<dos::HostDrive>(tmp / "c", "DRIVE_C"));
    floppy = std::make_shared<dos::FloppyDrive>(tmp / "a");
    machine.mount('A', floppy);
    machine.setCurrentDrive('C');
  }
  // Runs batch text with a blank disk put into A: at every PAUSE.
  int run(const std::vector<std::string>& lines, bool feedBlanks = true) {
    // Each call builds a new interpreter, so the errorlevel, the echo state and a stop request do
    // not carry over. The machine, the console and the clock do carry over.
    CommandInterpreter interpreter(machine, console, clock);
    // The hook puts in a new blank after each PAUSE. Tests that manage the disk in A: themselves
    // pass false.
    if (feedBlanks) interpreter.setBeforePauseReturns([this] { floppy->insertNextBlank(); });
    return interpreter.runText(crlf(lines));
  }

  // Declaration order matters here: the temporary folder comes first and so is destroyed last,
  // after the drives that work in it, and the clock comes before the console that is built on it.
  dos::TempFolder tmp;
  dos::Machine machine;
  std::shared_ptr<dos::FloppyDrive> floppy;
  ManualClock clock;
  ScriptConsole console{clock};
};

// Two PAUSE lines make one set of two disks. CHOICE numbers its keys from 1, so N gives errorlevel
// 2 and jumps to End, while Y gives 1, fails the test for 2 and reaches the GOTO that starts
// another set. The "> Nul" parts keep the success messages of COPY and the others out of the
// transcript.
const std::vector<std::string> kWorkedBatch = {
    "@Echo Off",
    ":Start",
    "Echo Insert Disk 1",
    "Pause",
    "Echo Labelling the Disk.",
    "Label A: 140800002 > Nul",
    "Echo Copying install.exe",
    "Copy C:\\DIST\\install.exe A:\\install.exe > Nul",
    "Echo Copying viewer.exe",
    "Copy C:\\DIST\\viewer.exe A:\\viewer.exe > Nul",
    "Echo Marking viewer.exe as Installable.",
    "Attrib A:\\viewer.exe +R > Nul",
    "Echo Copying viewer.hlp",
    "Copy C:\\DIST\\viewer.hlp A:\\viewer.hlp > Nul",
    "Echo Insert Disk 2",
    "Pause",
    "Echo Labelling the Disk.",
    "Label A: 2 > Nul",
    "Echo Copying manual.wri",
    "Copy C:\\DIST\\manual.wri A:\\manual.wri > Nul",
    "Echo Marking manual.wri as Installable.",
    "Attrib A:\\manual.wri +R > Nul",
    "Choice Make more disks /tn,30",
    "If ErrorLevel 2 Goto End",
    "Goto Start",
    ":End",
};

// The text of one pass through the batch, stopping right after the CHOICE prompt. The tests append
// the answer themselves, because "Y\n" or "N\n" is what differs between passes.
const char* kOneSet =
    "Insert Disk 1\n"
    "Press any key to continue . . .\n"
    "Labelling the Disk.\n"
    "Copying install.exe\n"
    "Copying viewer.exe\n"
    "Marking viewer.exe as Installable.\n"
    "Copying viewer.hlp\n"
    "Insert Disk 2\n"
    "Press any key to continue . . .\n"
    "Labelling the Disk.\n"
    "Copying manual.wri\n"
    "Marking manual.wri as Installable.\n"
    "Make more disks [Y,N]?";

TEST_F(BatchTest, CopyBatchWritesOneImagePerDiskAndEndsAfterTheTimeout) {
  // One key for each of the two PAUSE lines. CHOICE then gets no key and must fall back on its
  // default N after 30 seconds, which the manual clock's elapsed time confirms.
  console.keys("  ");
  console.waitOut();
  EXPECT_EQ(run(kWorkedBatch), 2);
  EXPECT_EQ(console.transcript, std::string(kOneSet) + "N\n");
  EXPECT_EQ(clock.elapsed(), std::chrono::seconds(30));
  ASSERT_EQ(floppy->images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG"}));

  dos::Fat12ImageDrive disk1(tmp / "a" / "DISK01.IMG");
  EXPECT_EQ(disk1.label(), "140800002");
  // The volume label is itself an entry in the root directory, so it is filtered out by its
  // attribute before the files are compared. The exact attributes matter: a copied file has the
  // archive bit, and ATTRIB +R adds read-only to it without clearing it.
  std::vector<std::pair<std::string, int>> files;
  for (const auto& e : disk1.list({}))
    if (!(e.attr & dos::faVolumeID)) files.push_back({e.name, e.attr});
  EXPECT_EQ(files, (std::vector<std::pair<std::string, int>>{
                       {"INSTALL.EXE", dos::faArchive},
                       {"VIEWER.EXE", dos::faArchive | dos::faReadOnly},
                       {"VIEWER.HLP", dos::faArchive}}));
  EXPECT_EQ(readAll(disk1, "VIEWER.EXE"), std::string(5000, 'V'));
  // The second disk is opened as an image of its own, which shows that the later commands went to
  // the disk inserted at the second PAUSE and not to the first.
  dos::Fat12ImageDrive disk2(tmp / "a" / "DISK02.IMG");
  EXPECT_EQ(disk2.label(), "2");
  EXPECT_EQ(disk2.stat({"MANUAL.WRI"})->attr, dos::faArchive | dos::faReadOnly);
}

TEST_F(BatchTest, AnsweringYesMakesTheNextSet) {
  // Two keys for the PAUSE lines, y at CHOICE, then two more keys for the second pass. The N
  // queued next ends the batch.
  console.keys("  y  ");
  console.keys("N");
  EXPECT_EQ(run(kWorkedBatch), 2);
  EXPECT_EQ(console.transcript, std::string(kOneSet) + "Y\n" + kOneSet + "N\n");
  // Two passes of two disks give four images. DISK03 is the first disk of the second set, so it
  // must carry the same label as DISK01.
  EXPECT_EQ(floppy->images().size(), 4u);
  floppy->insert("DISK03.IMG");
  EXPECT_EQ(floppy->label(), "140800002");
}

// One answer to CHOICE. The keys are what the user types, and waitOut lets the timeout answer when
// there are none. A key outside the list is not shown but beeps: "x7n" gives two beeps and then
// errorlevel 2.
struct ChoiceCase {
  const char* keys;
  bool waitOut;
  int errorLevel;
  const char* shown;
  int beeps;
};

class ChoiceTest : public BatchTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Checks the errorlevel together with the branch it leads to: y gives 1, and 1 is below 2, so
// "yes" is shown; n gives 2 and jumps to the label, so "no" is shown.
TEST_P(ChoiceTest, AnswerGivesTheErrorLevelThatIfErrorLevelTests) {
  const ChoiceCase& c = GetParam();
  console.keys(c.keys);
  if (c.waitOut) console.waitOut();
  int level = run({"@echo off", "choice Go on /tn,30", "if errorlevel 2 goto no", "echo yes", "goto end",
                   ":no", "echo no", ":end"});
  EXPECT_EQ(level, c.errorLevel);
  EXPECT_EQ(console.transcript, c.shown);
  EXPECT_EQ(console.beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Answers, ChoiceTest,
                         ::testing::Values(ChoiceCase{"y", false, 1, "Go on [Y,N]?Y\nyes\n", 0},
                                           ChoiceCase{"N", false, 2, "Go on [Y,N]?N\nno\n", 0},
                                           ChoiceCase{"x7n", false, 2, "Go on [Y,N]?N\nno\n", 2},
                                           ChoiceCase{"", true, 2, "Go on [Y,N]?N\nno\n", 0}));

TEST_F(BatchTest, IfErrorLevelMeansThatNumberOrMore) {
  // C is the third key of "abc" and gives errorlevel 3. The test for 4 fails, those for 3 and 2
  // hold, and the NOT form for 3 fails, leaving "three" and "two". The keys given in lower case
  // are shown in upper case.
  console.keys("C");
  run({"@Echo Off", "Choice /C:abc Pick", "If ErrorLevel 4 Echo four", "If ErrorLevel 3 Echo three",
       "If ErrorLevel 2 Echo two", "If Not ErrorLevel 3 Echo not3"});
  EXPECT_EQ(console.transcript, "Pick [A,B,C]?C\nthree\ntwo\n");
}

// A command line and the text it must show. The row tables of two fixtures share this type: one
// adds the output of a following ECHO to the expected text, the other compares it as it stands.
struct FailureCase {
  const char* line;
  const char* shown;
};

class FailureTest : public BatchTest, public ::testing::WithParamInterface<FailureCase> {};

// The blank goes in first so that rows naming A: reach a readable disk and get their own message,
// not the question for a drive that is not ready. The "next" at the end shows that the batch ran
// on after the command.
TEST_P(FailureTest, ShowsDosMessageEvenUnderNulAndGoesOn) {
  floppy->insertNextBlank();
  run({"@Echo Off", GetParam().line, "Echo next"}, false);
  EXPECT_EQ(console.transcript, std::string(GetParam().shown) + "next\n");
}

// Some rows are no failures; they fix the normal output of COPY and ECHO in the same way. COPY
// names a missing source as it was typed, while ATTRIB names it in upper case. The copy onto
// itself shows one line here because "> Nul" takes the count line away.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureTest,
    ::testing::Values(FailureCase{"Copy C:\\DIST\\none.exe A:\\none.exe > Nul", "File not found - C:\\DIST\\none.exe\n"},
                      FailureCase{"Attrib A:\\none.exe +R > Nul", "File not found - A:\\NONE.EXE\n"},
                      FailureCase{"Frobnicate A:", "Bad command or file name\n"},
                      FailureCase{"Label A: A*B > Nul", "Invalid characters in volume label\n"},
                      FailureCase{"Label Q: 2 > Nul", "Invalid drive specification\n"},
                      FailureCase{"If ErrorLevel x Goto End", "Syntax error\n"},
                      FailureCase{"Copy C:\\DIST\\viewer.hlp C:\\DIST\\VIEWER.HLP > Nul",
                                  "File cannot be copied onto itself\n"},
                      FailureCase{"COPY c:\\dist\\viewer.hlp a:\\", "        1 file(s) copied\n"},
                      FailureCase{"echo.", "\n"},
                      // COMMAND.COM reads "<Ctrl>" as redirections, as DOS does.
                      FailureCase{"Echo Press <Ctrl> C to exit or...", "File not found\n"},
                      FailureCase{"echo", "ECHO is off\n"}));

// HELP names every command the interpreter runs, one line each, and each
// line is a command that runs (never "Bad command or file name").
TEST_F(BatchTest, HelpListsEveryCommandAndTellsOfOne) {
  floppy->insertNextBlank();
  run({"@Echo Off", "help"}, false);
  const std::string list = console.transcript;
  std::vector<std::string> names;
  // Takes the list apart line by line, with the command name running up to the first space. Names
  // are padded to nine columns, so a line longer than nine characters has a description after its
  // name: "COPY" and five spaces come before "Copies".
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\n', at);
    const std::string line = list.substr(at, end - at);
    ASSERT_GT(line.size(), 9u) << line;
    names.push_back(line.substr(0, line.find(' ')));
    at = end + 1;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ATTRIB", "CHOICE", "CLS", "COPY", "ECHO", "GOTO", "HELP", "IF",
                                             "LABEL", "PAUSE", "REM"}));
  // The names come from the HELP output itself, so a command that is listed but not known to the
  // interpreter is caught here. Being run without arguments, some commands may show other errors;
  // the check is for "Bad command" alone.
  for (const std::string& name : names) {
    if (name == "PAUSE" || name == "CHOICE" || name == "CLS") continue;  // they wait for keys or clear
    console.transcript.clear();
    run({"@Echo Off", name + " > Nul", "Echo next"}, false);
    EXPECT_EQ(console.transcript.find("Bad command"), std::string::npos) << name;
  }
  console.transcript.clear();
  // The transcript holds two lines for three commands: the full list is ordinary output, so ">
  // Nul" hides it.
  run({"@Echo Off", "Help copy", "Help frobnicate", "Help > Nul"}, false);
  EXPECT_EQ(console.transcript,
            "COPY     Copies one or more files to another location.\nHelp not available for this command\n");
}

// One file reached under two names: D: over C:'s folder, B: over C:\DIST,
// C:\LINK a link to C:\DIST, and E: and F: two image drives over the disk in
// A:. G: is another disk with a file in the same directory slot.
class SelfCopyTest : public BatchTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    // The link target is relative and is resolved from the folder that holds the link, so it leads
    // to the dist folder beside it.
    std::filesystem::create_symlink("dist", tmp / "c" / "link");
    machine.mount('D', std::make_shared<dos::HostDrive>(tmp / "c", ""));
    machine.mount('B', std::make_shared<dos::HostDrive>(tmp / "c" / "dist", ""));
    // DISK01 comes second so that it is the disk left in A:, the same one that E: and F: open.
    // Each file is filled with the sixth character of its disk's name, '2' or '1', so its contents
    // tell which disk they came from.
    for (const char* disk : {"DISK02.IMG", "DISK01.IMG"}) {
      floppy->insertBlank(disk);
      auto f = floppy->create({"DATA.TXT"});
      f->write(std::string(5000, disk[5]).data(), 5000);
      f->close();
    }
    // E: and F: are separate drive objects over one image file, so comparing drive letters or
    // drive objects is not enough to see that their files are the same.
    machine.mount('E', std::make_shared<dos::Fat12ImageDrive>(tmp / "a" / "DISK01.IMG"));
    machine.mount('F', std::make_shared<dos::Fat12ImageDrive>(tmp / "a" / "DISK01.IMG"));
    machine.mount('G', std::make_shared<dos::Fat12ImageDrive>(tmp / "a" / "DISK02.IMG"));
  }
};

// Reads the possible victims back in full, since a copy that opened its destination for writing
// before noticing the clash would have emptied its own source.
TEST_P(SelfCopyTest, IsRefusedAndLeavesTheFileWhole) {
  run({"@Echo Off", GetParam().line}, false);
  EXPECT_EQ(console.transcript, GetParam().shown);
  EXPECT_EQ(readAll(machine.drive('B'), "VIEWER.EXE"), std::string(5000, 'V'));
  EXPECT_EQ(readAll(machine.drive('E'), "DATA.TXT"), std::string(5000, '1'));
  // One row copies to G:, where the '2' contents must become '1'. In the other rows G: must be
  // unchanged.
  bool copiedToG = std::string(GetParam().line).find("G:") != std::string::npos;
  EXPECT_EQ(readAll(machine.drive('G'), "DATA.TXT"), std::string(5000, copiedToG ? '1' : '2'));
}

// The error message is followed by COPY's count line, which appears because the rows that use this
// text do not redirect to Nul.
constexpr const char* kOntoItself = "File cannot be copied onto itself\n        0 file(s) copied\n";
INSTANTIATE_TEST_SUITE_P(
    Table, SelfCopyTest,
    ::testing::Values(FailureCase{"Copy C:\\DIST\\viewer.exe D:\\DIST\\viewer.exe", kOntoItself},
                      FailureCase{"Copy C:\\DIST\\viewer.exe B:\\", kOntoItself},
                      FailureCase{"Copy C:\\LINK\\viewer.exe C:\\DIST", kOntoItself},
                      FailureCase{"Copy B:\\viewer.exe D:\\LINK\\VIEWER.EXE", kOntoItself},
                      FailureCase{"Copy A:\\DATA.TXT E:\\", kOntoItself},
                      FailureCase{"Copy E:\\DATA.TXT F:\\data.txt", kOntoItself},
                      FailureCase{"Copy E:\\*.TXT A:\\", kOntoItself},
                      // Same slot on another disk, another name on the same disk: copies.
                      FailureCase{"Copy E:\\DATA.TXT G:\\DATA.TXT", "        1 file(s) copied\n"},
                      FailureCase{"Copy E:\\DATA.TXT F:\\OTHER.TXT", "        1 file(s) copied\n"},
                      FailureCase{"Copy D:\\DIST\\viewer.exe C:\\VIEWER.EXE", "        1 file(s) copied\n"}));

// The first copy of 1,000,000 bytes fits on the disk and the second does not fit beside it. The
// first file must keep its full size, and the second must have no directory entry at all.
TEST_F(BatchTest, FullDiskCopyLeavesNoCutOffFile) {
  putHost(tmp / "c" / "dist" / "big.dat", std::string(1000000, 'B'));
  floppy->insertNextBlank();
  run({"@Echo Off", "Copy C:\\DIST\\big.dat A:\\one.dat > Nul", "Copy C:\\DIST\\big.dat A:\\two.dat > Nul",
       "Echo next"},
      false);
  EXPECT_EQ(console.transcript, "Insufficient disk space\nnext\n");
  EXPECT_TRUE(machine.fileExists("A:\\ONE.DAT"));
  EXPECT_FALSE(machine.fileExists("A:\\TWO.DAT"));
  EXPECT_EQ(machine.drive('A').stat({"ONE.DAT"})->size, 1000000u);
}

// A write fault in the middle of a file, on a host folder and on an image.
TEST_F(BatchTest, WriteFaultMidFileLeavesNoCutOffFile) {
  putHost(tmp / "c" / "dist" / "big.dat", std::string(100000, 'B'));
  std::filesystem::create_directories(tmp / "d");
  floppy->insertNextBlank();
  using Faulty = dos::testing::FaultyDrive;
  // The fault comes after an earlier write has gone through, so there is a partial file to remove.
  // B: wraps the same floppy drive as A:, which lets the test look for leftovers through the
  // floppy pointer.
  machine.mount('D', std::make_shared<Faulty>(std::make_shared<dos::HostDrive>(tmp / "d", ""), Faulty::Faults{.throwingWrite = 2}));
  machine.mount('B', std::make_shared<Faulty>(floppy, Faulty::Faults{.throwingWrite = 3}));
  run({"@Echo Off", "Copy C:\\DIST\\big.dat D:\\big.dat > Nul", "Copy C:\\DIST\\big.dat B:\\big.dat > Nul",
       "Echo next"},
      false);
  EXPECT_EQ(console.transcript, "I/O error 29\nI/O error 29\nnext\n");
  // Both spellings are checked because a host file system that tells upper from lower case would
  // hide a leftover under the other one.
  EXPECT_FALSE(std::filesystem::exists(tmp / "d" / "big.dat"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "d" / "BIG.DAT"));
  EXPECT_FALSE(floppy->stat({"BIG.DAT"}));
}

// A copy that fails over a file of its name on an image, by a write fault
// or a full disk, leaves that file as it was, on the image file too, and
// frees what the copy took.
TEST_F(BatchTest, FailedCopyOverAnImagesFileKeepsTheOldFile) {
  putHost(tmp / "c" / "dist" / "big.dat", std::string(1000000, 'B'));
  floppy->insertNextBlank();
  // These 700,000 bytes leave too little room for the 1,000,000 byte source, so the copy to A:
  // runs out of space. The copy to B: goes to the same disk but meets the write fault first.
  floppy->create({"FILL.DAT"})->write(std::string(700000, 'F').data(), 700000);
  auto old = floppy->create({"BIG.DAT"});
  old->write("old", 3);
  // The handle lives to the end of the test, so the file is closed by hand. Free space is measured
  // after this, as the value that both failed copies must give back.
  old->close();
  const std::uint32_t freeBefore = floppy->asImage()->freeBytes();
  using Faulty = dos::testing::FaultyDrive;
  machine.mount('B', std::make_shared<Faulty>(floppy, Faulty::Faults{.throwingWrite = 3}));
  run({"@Echo Off", "Copy C:\\DIST\\big.dat B:\\big.dat > Nul", "Copy C:\\DIST\\big.dat A:\\big.dat > Nul",
       "Echo next"},
      false);
  EXPECT_EQ(console.transcript, "I/O error 29\nInsufficient disk space\nnext\n");
  EXPECT_EQ(readAll(*floppy, "BIG.DAT"), "old");
  EXPECT_EQ(floppy->asImage()->freeBytes(), freeBefore);
  // A second drive opened on the image file reads what reached the host, so a restore that
  // happened only in the mounted drive's memory would show here.
  dos::Fat12ImageDrive again(floppy->folder() / floppy->inserted());
  EXPECT_EQ(readAll(again, "BIG.DAT"), "old");
  EXPECT_EQ(again.freeBytes(), freeBefore);
}

// The same on a host folder, which keeps no old file by itself: the copy
// is written beside it and takes its place only once whole. A copy that
// fails by a write fault or a full disk leaves the old file as it was and
// nothing beside it; one that succeeds leaves the new file alone, under
// the old file's host name and with the archive bit that a create gives.
TEST_F(BatchTest, FailedCopyOverAFoldersFileKeepsTheOldFile) {
  putHost(tmp / "c" / "dist" / "big.dat", std::string(100000, 'B'));
  using Faulty = dos::testing::FaultyDrive;
  // The two ways to fail differ in what is shown: the write fault gives its message alone, while
  // the full disk also gives the count line. The quota of 50,000 is half the source's 100,000
  // bytes, so it runs out in mid-copy.
  struct Case {
    const char* what;
    Faulty::Faults faults;
    const char* shown;
  } cases[] = {
      {"write fault", Faulty::Faults{.throwingWrite = 2}, "I/O error 29\n"},
      {"full disk", Faulty::Faults{.quota = 50000}, "Insufficient disk space\n        0 file(s) copied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own folder, so the listing below can be compared with a single name and a
    // leftover from one case cannot show in the other.
    const auto folder = tmp / c.what;
    std::filesystem::create_directories(folder);
    putHost(folder / "BIG.DAT", "old");
    machine.mount('D', std::make_shared<Faulty>(std::make_shared<dos::HostDrive>(folder, ""), c.faults));
    console.transcript.clear();
    run({"@Echo Off", "Copy C:\\DIST\\big.dat D:\\big.dat"}, false);
    EXPECT_EQ(console.transcript, c.shown);
    // The host folder is listed directly, not through the drive, so a temporary file beside the
    // target is found whatever its name is.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"BIG.DAT"});
    EXPECT_EQ(readAll(machine.drive('D'), "BIG.DAT"), "old");
  }
  // The archive bit is cleared first, so finding it set afterwards proves that the copy set it.
  // The listing further down expects "viewer.hlp" in lower case, the host name the old file had,
  // and no extra file.
  run({"@Echo Off", "Attrib -A C:\\DIST\\viewer.hlp", "Copy C:\\DIST\\manual.wri C:\\DIST\\viewer.hlp > Nul"},
      false);
  EXPECT_EQ(dos::readWholeFile(machine, "C:\\DIST\\VIEWER.HLP"), "manual");
  EXPECT_EQ(machine.fileGetAttr("C:\\DIST\\VIEWER.HLP"), dos::faArchive);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp / "c" / "dist")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.dat", "install.exe", "manual.wri", "viewer.exe", "viewer.hlp"}));
}

// The sectors of an image whose host disk has no room left: read from the
// image, written into /dev/full, where every write fails as on a full
// host disk (ENOSPC).
class FullHostDevice : public dos::SectorDevice {
 public:
  // Takes over the image device for reading and opens /dev/full for writing. Because the second is
  // a real host device too, the failing write takes the same path as one on a real full disk.
  explicit FullHostDevice(std::unique_ptr<dos::SectorDevice> image)
      : image_(std::move(image)), full_("/dev/full", ::open("/dev/full", O_WRONLY | O_CLOEXEC), false) {}
  const std::filesystem::path& path() const override { return image_->path(); }
  // Answers false so that the device is not taken for a write-protected one and writes are really
  // tried.
  bool readOnly() const override { return false; }
  Stamp stamp() override { return image_->stamp(); }
  void read(std::uint32_t first, std::uint32_t count, void* out) override { image_->read(first, count, out); }
  void write(std::uint32_t first, std::uint32_t count, const void* data) override { full_.write(first, count, data); }
  void flush() override {}

 private:
  std::unique_ptr<dos::SectorDevice> image_;
  dos::HostSectorDevice full_;
};

// A host disk that is full is DOS's full disk, in the words DOS has for
// it: "Disk full", not a write fault, for a copy and a label alike. The
// image on the host stays as it was.
TEST_F(BatchTest, AnImageOnAFullHostDiskIsDiskFull) {
  const auto image = tmp / "full.img";
  dos::formatFloppyImage(image, "BEFORE");
  std::ifstream in(image, std::ios::binary);
  // The whole image is kept in memory so that it can be compared byte by byte after the failed
  // copy and the failed label.
  const std::string before(std::istreambuf_iterator<char>(in), {});
  machine.mount('B', std::make_shared<dos::Fat12ImageDrive>(
                         std::make_unique<FullHostDevice>(dos::HostSectorDevice::open(image))));
  run({"@Echo Off", "Copy C:\\DIST\\viewer.exe B:\\ > Nul", "Label B: AFTER > Nul", "Echo next"}, false);
  EXPECT_EQ(console.transcript, "Disk full\nDisk full\nnext\n");
  std::ifstream again(image, std::ios::binary);
  // The comparison is made inside EXPECT_TRUE, so a mismatch does not print two whole disk images
  // into the test log.
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(again), {}) == before);
}

TEST_F(BatchTest, FullRootDirectoryAndReadOnlyTargetAreRefused) {
  floppy->insertNextBlank();
  floppy->setLabel("FULL");
  // The label and 222 files take 223 root entries. MANUAL.WRI takes the 224th and succeeds,
  // LAST.WRI finds none left and is a creation error. The copy over F1 still works on the full
  // directory because it reuses an existing entry, while F0 is refused for being read-only.
  for (int i = 0; i < 222; ++i) floppy->create({"F" + std::to_string(i)})->close();
  floppy->setAttr({"F0"}, dos::faReadOnly);
  run({"@Echo Off", "Copy C:\\DIST\\manual.wri A:\\manual.wri > Nul",
       "Copy C:\\DIST\\manual.wri A:\\last.wri > Nul", "Copy C:\\DIST\\manual.wri A:\\F0 > Nul",
       "Copy C:\\DIST\\manual.wri A:\\F1"},
      false);
  EXPECT_EQ(console.transcript, "File creation error\nAccess denied\n        1 file(s) copied\n");
  EXPECT_EQ(readAll(*floppy, "MANUAL.WRI"), "manual");
  EXPECT_FALSE(floppy->stat({"LAST.WRI"}));
}

TEST_F(BatchTest, LabelWithoutTextAsksForIt) {
  floppy->insertNextBlank();
  // Backspace removes the x and shows as "\b \b", so the typed text ends up as "disk 1" and is
  // stored as "DISK 1". The second LABEL gets Enter alone, which leads to the question about
  // deleting the label, and y removes it.
  console.keys("disk x\b1\r");
  console.keys("\r");
  console.keys("y");
  run({"@Echo Off", "Label A:", "Label A:"}, false);
  EXPECT_EQ(console.transcript,
            "Volume in drive A has no label\nVolume label (11 characters, ENTER for none)? disk x\b \b1\n"
            "Volume in drive A is DISK 1\nVolume label (11 characters, ENTER for none)? \n"
            "\nDelete current volume label (Y/N)? Y\n");
  EXPECT_EQ(floppy->label(), "");
}

TEST_F(BatchTest, CopyWithWildcardsCopiesEveryMatch) {
  floppy->insertNextBlank();
  // "viewer.*" matches the .exe and the .hlp file, hence the count of 2. A pattern without a match
  // shows the not-found line and a count of 0.
  run({"@Echo Off", "Copy C:\\DIST\\viewer.* A:\\", "Copy C:\\DIST\\*.none A:\\"}, false);
  EXPECT_EQ(console.transcript, "        2 file(s) copied\nFile not found - C:\\DIST\\*.none\n        0 file(s) copied\n");
  EXPECT_EQ(readAll(*floppy, "VIEWER.EXE"), std::string(5000, 'V'));
  EXPECT_EQ(readAll(*floppy, "VIEWER.HLP"), "help");
}

TEST_F(BatchTest, PlainNamesFollowTheDirectorySearchsRules) {
  putHost(tmp / "c" / "dist" / "hidden.txt", "h");
  machine.fileSetAttr("C:\\DIST\\HIDDEN.TXT", dos::faHidden | dos::faArchive);
  std::filesystem::create_directories(tmp / "c" / "dist" / "sub");
  putHost(tmp / "c" / "dist" / "sub" / "inner.txt", "i");
  // COPY passes over the hidden file although its name is given in full, while ATTRIB shows it. A
  // directory as source stands for the files in it, so INNER.TXT arrives in C:\. As a source, an
  // unknown drive, an empty A: and a file name with a trailing backslash are each just a file not
  // found. "HLPX" is cut to three letters, so the last line finds VIEWER.HLP.
  run({"@Echo Off", "Copy C:\\DIST\\hidden.txt C:\\ > Nul", "Attrib C:\\DIST\\hidden.txt",
       "Copy C:\\DIST\\sub C:\\ > Nul", "Attrib C:\\DIST\\SUB", "Copy Q:\\none.txt C:\\ > Nul",
       "Copy A:\\none.txt C:\\ > Nul", "Copy C:\\DIST\\viewer.hlp\\ C:\\ > Nul", "Copy C:\\dist\\VIEWER.HLPX C:\\"},
      false);
  EXPECT_EQ(console.transcript,
            "File not found - C:\\DIST\\hidden.txt\n"
            "  A   H    C:\\DIST\\HIDDEN.TXT\n"
            "File not found - C:\\DIST\\SUB\n"
            "File not found - Q:\\none.txt\n"
            "File not found - A:\\none.txt\n"
            "File not found - C:\\DIST\\viewer.hlp\\\n"
            "        1 file(s) copied\n");
  EXPECT_EQ(readAll(machine.drive('C'), "INNER.TXT"), "i");
  EXPECT_EQ(readAll(machine.drive('C'), "VIEWER.HLP"), "help");
  EXPECT_FALSE(machine.fileExists("C:\\HIDDEN.TXT"));
}

TEST_F(BatchTest, GotoMissingLabelEndsTheBatch) {
  run({"@Echo Off", "Goto Nowhere", "Echo never"});
  EXPECT_EQ(console.transcript, "Label not found\n");
}

TEST_F(BatchTest, EchoOnShowsEachCommandWithThePrompt) {
  machine.chDir("C:\\DIST");
  // The echo state is looked at before the line runs, so "Echo Off" is itself still shown. The @
  // hides one line only and does not change the state, and the prompt shows the current directory.
  run({"Echo hi", "@Echo quiet", "Echo Off", "Echo after"});
  EXPECT_EQ(console.transcript, "C:\\DIST>Echo hi\nhi\nquiet\nC:\\DIST>Echo Off\nafter\n");
}

TEST_F(BatchTest, CtrlCAtPauseCanTerminateTheBatch) {
  // Ctrl-C at PAUSE brings up the question. The x is no valid answer and leaves no trace in the
  // transcript, and y ends the batch before its next line.
  console.key(kKeyBreak);
  console.keys("x");  // refused: only Y or N
  console.keys("y");
  run({"@Echo Off", "Pause", "Echo never"});
  EXPECT_EQ(console.transcript, "Press any key to continue . . .^C\nTerminate batch job (Y/N)? Y\n");
  EXPECT_TRUE(floppy->images().empty());  // the hook does not run for an ended batch
}

TEST_F(BatchTest, EmptyDriveAsksAbortRetryFail) {
  console.keys("r");  // still empty: asked again
  // The action attached to the key inserts the disk as Retry is answered, so the repeated attempt
  // finds it and LABEL completes without being typed again.
  console.key('R', [this] { floppy->insertNextBlank(); });
  run({"@Echo Off", "Label A: 2 > Nul", "Echo next"}, false);
  EXPECT_EQ(console.transcript,
            "\nNot ready reading drive A\nAbort, Retry, Fail?R\n"
            "\nNot ready reading drive A\nAbort, Retry, Fail?R\nnext\n");
  EXPECT_EQ(floppy->label(), "2");
  // With the drive empty again, Abort ends the whole batch, so the last ECHO must leave nothing in
  // the transcript.
  floppy->eject();
  console.transcript.clear();
  console.keys("a");
  run({"@Echo Off", "Copy C:\\DIST\\viewer.hlp A:\\ > Nul", "Echo never"}, false);
  EXPECT_EQ(console.transcript, "\nNot ready reading drive A\nAbort, Retry, Fail?A\n");
}

TEST_F(BatchTest, DiskThatCannotBeReadAsksAbortRetryFail) {
  floppy->insertBlank("DISK01.IMG");
  // "damaged" is seven bytes long, the size that the message reports. Inserting the disk again
  // afterwards makes the drive take up the changed file.
  putHost(floppy->folder() / "DISK01.IMG", "damaged");
  floppy->insert("DISK01.IMG");
  console.keys("f");
  // The image is formatted anew as R is pressed, so the retried COPY works. The earlier LABEL was
  // answered with Fail and is not made up for, so the disk has no label at the end.
  console.key('R', [this] { dos::formatFloppyImage(floppy->folder() / "DISK01.IMG"); });
  run({"@Echo Off", "Label A: 2 > Nul", "Copy C:\\DIST\\viewer.hlp A:\\ > Nul", "Echo next"}, false);
  const std::string unreadable = "\nThe disk in drive A: (" + (floppy->folder() / "DISK01.IMG").native() +
                                 ") cannot be read: its size is 7 bytes, not the size of a floppy image";
  EXPECT_EQ(console.transcript, unreadable + "\nGeneral failure reading drive A\nAbort, Retry, Fail?F\n" + unreadable +
                                    "\nGeneral failure reading drive A\nAbort, Retry, Fail?R\nnext\n");
  EXPECT_EQ(floppy->label(), "");  // LABEL was failed, COPY retried on the repaired disk
  EXPECT_EQ(readAll(*floppy, "VIEWER.HLP"), "help");
}

// Every command that reaches a disk that cannot be read, reading or
// writing it, names the disk's image and why it cannot be read, and asks
// as DOS asks for a damaged disk; none takes it for a disk without the
// file. The same for a profile's own image in the drive.
class UnreadableDiskTest : public BatchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableDiskTest, NamesTheImageAndAsksAbortRetryFail) {
  floppy->insertBlank("DISK01.IMG");
  putHost(floppy->folder() / "DISK01.IMG", std::string(512, 'x'));
  floppy->insert("DISK01.IMG");
  const std::string asked = "\nThe disk in drive A: (" + (floppy->folder() / "DISK01.IMG").native() +
                            ") cannot be read: its size is 512 bytes, not the size of a floppy image\n"
                            "General failure reading drive A\nAbort, Retry, Fail?F\nnext\n";
  console.keys("f");
  run({"@Echo Off", GetParam(), "Echo next"}, false);
  EXPECT_EQ(console.transcript, asked);

  // Mounting over A: replaces the folder drive with one built on a single image, and the same
  // command must then give the same text.
  machine.mount('A', std::make_shared<dos::FloppyDrive>(floppy->folder() / "DISK01.IMG", dos::FloppyDrive::Held{}));
  console.transcript.clear();
  console.keys("f");
  run({"@Echo Off", GetParam(), "Echo next"}, false);
  EXPECT_EQ(console.transcript, asked);
  std::ifstream image(floppy->folder() / "DISK01.IMG", std::ios::binary);
  // The 512 bytes must be unchanged after both runs, since a command that wrote to the unreadable
  // image could destroy what might still be recovered from it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(image), {}), std::string(512, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Commands, UnreadableDiskTest,
                         ::testing::Values("Attrib A:\\*.*", "Attrib A:\\README.TXT +R > Nul", "Copy A:\\*.* C:\\ > Nul",
                                           "Copy A:\\README.TXT C:\\ > Nul", "Copy A: C:\\ > Nul",
                                           "Copy C:\\DIST\\viewer.hlp A:\\ > Nul", "Label A: 2 > Nul"));

// Another program writing the image in A: (its own drive and locks) makes
// A: not ready for the batch's writes, with a line that says why; Retry
// once the other has done writes on what it wrote. Each command line holds
// its lock to its end, so the other program writes again after the batch.
TEST_F(BatchTest, ImageAnotherProgramWritesIsNotReady) {
  floppy->insertBlank("DISK01.IMG");
  machine.setLockPatience(std::chrono::milliseconds(50));  // the wait itself is not what is tested
  // The lock holder is declared before the drive that keeps a pointer to it, so it is destroyed
  // after that drive.
  dos::HostWriteLocks otherLocks(std::chrono::milliseconds(0));
  dos::FloppyDrive other(floppy->folder());
  other.insert("DISK01.IMG");
  other.useWriteLocks(&otherLocks);
  // Writing the label takes the lock on the image, and it stays held until the R key's action
  // releases it. The batch's COPY therefore fails at first and succeeds on Retry.
  other.setLabel("OTHER");
  console.key('R', [&] { otherLocks.unlockAll(); });
  run({"@Echo Off", "Copy C:\\DIST\\viewer.hlp A:\\ > Nul", "Label A: 2 > Nul", "Echo next"}, false);
  EXPECT_EQ(console.transcript,
            "\nDISK01.IMG is in use by another program\nNot ready reading drive A\nAbort, Retry, Fail?R\nnext\n");
  EXPECT_EQ(floppy->label(), "2");
  EXPECT_EQ(readAll(*floppy, "VIEWER.HLP"), "help");
  // This write succeeds only if the batch has let go of its locks. The read that follows shows
  // that the other drive sees the file the batch wrote in between.
  other.setLabel("AFTER");
  EXPECT_EQ(readAll(other, "VIEWER.HLP"), "help");
}

// Device names in a batch: CON is the console (even under "> Nul", as COPY
// writes to the device itself), the hardware ones ask as a drive that is not
// ready does; none becomes a file.
struct DeviceCase {
  const char* line;
  const char* keys;
  const char* shown;
};

class DeviceTest : public BatchTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceTest, NeverBecomesAFile) {
  console.keys(GetParam().keys);
  run({"@Echo Off", GetParam().line, "Echo next"}, false);
  EXPECT_EQ(console.transcript, std::string(GetParam().shown) + "next\n");
  // Lists the whole tree under C:, where a device name taken for a file would add an entry such as
  // con.txt or LPT1.TXT.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path() / "c"))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dist", "install.exe", "manual.wri", "viewer.exe", "viewer.hlp"}));
}

// A device name counts with a folder before it and an extension after it, so con.txt in C:\DIST is
// still the console. The help file has no line end, so the count follows "help" on the same line.
// NUL exists in a folder that exists and not in one that is missing, which is how a batch tests
// for a directory.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceTest,
    ::testing::Values(
        DeviceCase{"Copy C:\\DIST\\viewer.hlp CON > Nul", "", "help"},
        DeviceCase{"Copy C:\\DIST\\viewer.hlp C:\\DIST\\con.txt", "", "help        1 file(s) copied\n"},
        DeviceCase{"Echo hi > CON", "", "hi \n"},
        DeviceCase{"Echo hi > con.log", "", "hi \n"},
        DeviceCase{"Copy C:\\DIST\\viewer.hlp PRN", "f",
                   "\nNot ready error writing device PRN\nAbort, Retry, Fail?F\n"},
        DeviceCase{"Copy C:\\DIST\\viewer.hlp C:\\DIST\\LPT1.TXT", "rf",
                   "\nNot ready error writing device LPT1\nAbort, Retry, Fail?R\n"
                   "\nNot ready error writing device LPT1\nAbort, Retry, Fail?F\n"},
        DeviceCase{"Copy aux C:\\DIST\\X.TXT", "f", "\nNot ready error reading device AUX\nAbort, Retry, Fail?F\n"},
        DeviceCase{"Echo hi > com2", "f", "\nNot ready error writing device COM2\nAbort, Retry, Fail?F\n"},
        DeviceCase{"Attrib C:\\DIST\\clock$ +R", "", "File access denied\n"},
        DeviceCase{"If Exist C:\\DIST\\NUL Echo there", "", "there\n"},
        DeviceCase{"If Exist C:\\NONE\\NUL Echo there", "", ""}));

TEST_F(BatchTest, CopyConTakesLinesUntilCtrlZ) {
  // Enter is stored as CR LF, and Ctrl-Z ends the input without being stored, so a last line
  // without Enter keeps just its text: "ab\r\nc". Ctrl-Z as the first key still makes a file, an
  // empty one, and counts as a copy.
  console.keys("ab\rc\x1a");
  console.keys("\x1a");
  run({"@Echo Off", "Copy CON C:\\TYPED.TXT", "Copy con C:\\EMPTY.TXT"}, false);
  EXPECT_EQ(console.transcript, "ab\nc^Z\n        1 file(s) copied\n^Z\n        1 file(s) copied\n");
  EXPECT_EQ(readAll(machine.drive('C'), "TYPED.TXT"), "ab\r\nc");
  EXPECT_EQ(readAll(machine.drive('C'), "EMPTY.TXT"), "");
}

TEST_F(BatchTest, OutputRedirectsIntoAFile) {
  // The space before ">" belongs to the text, so the file gets "hello " with it, while "more>>"
  // has none. The single ">" starts the file and ">>" adds to it.
  run({"@Echo Off", "Echo hello > C:\\OUT.TXT", "Echo more>>C:\\OUT.TXT", "Attrib C:\\DIST\\manual.wri > C:\\ATTR.TXT"});
  EXPECT_EQ(console.transcript, "");
  EXPECT_EQ(readAll(machine.drive('C'), "OUT.TXT"), "hello \r\nmore\r\n");
  EXPECT_EQ(readAll(machine.drive('C'), "ATTR.TXT"), "  A        C:\\DIST\\MANUAL.WRI\r\n");
}

TEST_F(BatchTest, RunsABatchFileFromTheMachine) {
  // The end-of-file byte and the text after it are separate literals because a hex escape takes in
  // as many hex digits as follow, and the E of "Echo" would be one.
  putHost(tmp / "c" / "dist" / "viewer.bat", crlf({"@Echo Off", "Echo from file"}) + "\x1A" + "Echo junk\r\n");
  CommandInterpreter interpreter(machine, console, clock);
  interpreter.runBatch("C:\\DIST\\VIEWER.BAT");
  EXPECT_EQ(console.transcript, "from file\n");
  EXPECT_THROW(interpreter.runBatch("C:\\DIST\\NONE.BAT"), dos::EInOutError);
}

TEST_F(BatchTest, LinesAreCutAt127CharactersAsCommandComReadsThem) {
  // "Echo " and 122 characters make exactly 127, so TAIL is lost. The next line has 121 characters
  // and a Z, again 127, and is kept whole. When echo is on, the prompt does not count towards the
  // limit.
  std::string x122(122, 'x');
  run({"@Echo Off", "Echo " + x122 + "TAIL", "Echo " + x122.substr(1) + "Z", "Echo next"});
  EXPECT_EQ(console.transcript, x122 + "\n" + x122.substr(1) + "Z\n" + "next\n");
  // Shown as it is run when echo is on.
  console.transcript.clear();
  run({"Echo " + x122 + "TAIL"});
  EXPECT_EQ(console.transcript, "C:\\>Echo " + x122 + "\n" + x122 + "\n");
}

TEST_F(BatchTest, NestedIfRunsWithinOneLineAndAHugeNestingIsCutNotFollowed) {
  std::string nest;
  // Five pieces of 8 characters and five of 12 make 100, and "Echo deep" brings the line to 109,
  // below the limit of 127. The conditions all hold, so the command at the end runs.
  for (int i = 0; i < 10; ++i) nest += (i % 2 ? "if not a==b " : "If a==a ");
  ASSERT_LE(nest.size() + 9, 127u);
  run({"@Echo Off", nest + "Echo deep", "if a==a if a==b Echo never", "if a==a if a==a"});
  EXPECT_EQ(console.transcript, "deep\nSyntax error\n");

  // Far more nesting than a line holds: the cut line ends in the middle of
  // an IF, which is a syntax error, and the batch goes on.
  std::string huge;
  // Each piece has 8 characters, and 127 is 15 times 8 plus 7. The cut leaves fifteen whole IFs
  // and a sixteenth with its condition but no command.
  for (int i = 0; i < 30000; ++i) huge += "if a==a ";
  console.transcript.clear();
  run({"@Echo Off", huge + "Echo deep", "Echo next"});
  EXPECT_EQ(console.transcript, "Syntax error\nnext\n");
}

TEST_F(BatchTest, RequestStopEndsTheBatchAtItsNextLine) {
  CommandInterpreter interpreter(machine, console, clock);
  // The stop request comes with the key that PAUSE waits for. The transcript ends right at the
  // prompt, without even its line end, and the next line does not run.
  console.key(' ', [&] { interpreter.requestStop(); });
  interpreter.runText(crlf({"@Echo Off", "Pause", "Echo never"}));
  EXPECT_EQ(console.transcript, "Press any key to continue . . .");
}

TEST_F(BatchTest, CopyKeepsTheSourcesDateAndTime) {
  // 2001-02-03 04:05:06 local time on the host file.
  std::tm tm{};
  // The year counts from 1900 and the month from 0, and a daylight flag of -1 leaves it to mktime
  // to find out which applies on that date.
  tm.tm_year = 101, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 4, tm.tm_min = 5, tm.tm_sec = 6, tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  const std::filesystem::path source = tmp / "c" / "dist" / "manual.wri";
  const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  // The packed DOS form counts years from 1980 and seconds in steps of two: 2001 gives 21, and 6
  // seconds give 3. An even second is needed for the time to survive the conversion exactly.
  const std::uint32_t expected = (21u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u;
  // Checks the source's time through the machine first, so that a later mismatch points to the
  // copy and not to the setup.
  ASSERT_EQ(machine.fileGetTime("C:\\DIST\\MANUAL.WRI"), expected);
  floppy->setFixedTime(0x5A210000u);  // 2025-01-01 00:00: the label's time
  floppy->insertNextBlank();
  machine.mkDir("C:\\COPIES");
  machine.mkDir("C:\\WILD");
  machine.mkDir("C:\\BACK");
  // A plain name and a wildcard search find the source in different ways;
  // the last copy takes the time from the image.
  run({"@Echo Off", "Label A: 2 > Nul", "Copy C:\\DIST\\manual.wri A:\\manual.wri > Nul",
       "Copy C:\\DIST\\manual.wri C:\\COPIES > Nul", "Copy C:\\DIST\\man*.* C:\\WILD > Nul",
       "Copy A:\\manual.wri C:\\BACK > Nul"},
      false);
  EXPECT_EQ(console.transcript, "");
  EXPECT_EQ(machine.fileGetTime("C:\\BACK\\MANUAL.WRI"), expected);
  EXPECT_EQ(machine.fileGetTime("A:\\MANUAL.WRI"), expected);
  EXPECT_EQ(machine.fileGetTime("C:\\COPIES\\MANUAL.WRI"), expected);
  EXPECT_EQ(machine.fileGetTime("C:\\WILD\\MANUAL.WRI"), expected);
  int labels = 0;
  // The label has its own entry with its own time. It must show the drive's fixed time, not the
  // one carried over from the copied file, and there must be exactly one such entry.
  for (const dos::DirEntry& e : floppy->list({})) {
    if (!(e.attr & dos::faVolumeID)) continue;
    ++labels;
    EXPECT_EQ(e.time, 0x5A210000u);
  }
  EXPECT_EQ(labels, 1);
  // The image keeps it when read again.
  dos::Fat12ImageDrive again(tmp / "a" / "DISK01.IMG");
  EXPECT_EQ(again.stat({"MANUAL.WRI"})->time, expected);
}

// A disk made by a tool that leaves its times 0 holds dates no host file
// can take: the copy is made and keeps the host's time.
TEST_F(BatchTest, CopyOfAFileWithNoRealDateIsMade) {
  floppy->insertNextBlank();
  run({"@Echo Off", "Copy C:\\DIST\\viewer.hlp A:\\ > Nul"}, false);
  // The time is changed on the image itself, after a normal copy has put the file there. Zero
  // means month 0 and day 0, which no calendar date has.
  floppy->asImage()->setTime({"VIEWER.HLP"}, 0);
  ASSERT_EQ(machine.fileGetTime("A:\\VIEWER.HLP"), 0u);
  machine.mkDir("C:\\BACK");
  run({"@Echo Off", "Copy A:\\VIEWER.HLP C:\\BACK > Nul"}, false);
  EXPECT_EQ(console.transcript, "");
  EXPECT_EQ(dos::readWholeFile(machine, "C:\\BACK\\VIEWER.HLP"), "help");
  EXPECT_NE(machine.fileGetTime("C:\\BACK\\VIEWER.HLP"), 0u);
}

// How a run ended, as a caller reports it: to its end with every command
// done, ended early, or run on past a failed command.
struct OutcomeCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique there and made of letters, digits or underscores.
  const char* name;
  std::vector<std::string> lines;
  std::string keys;
  // When false, A: stays empty, and a LABEL on it asks the critical error question that the keys
  // then answer.
  bool floppyIn;
  bool ranToEnd;
  bool commandFailed;
  int errorLevel;
};

class OutcomeTest : public BatchTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, TellsHowTheBatchEnded) {
  const OutcomeCase& c = GetParam();
  if (c.floppyIn) floppy->insertNextBlank();
  console.keys(c.keys);
  // Builds its own interpreter because the outcome is read from it after the run, and the
  // fixture's run() returns just the errorlevel. No PAUSE hook is set, so no disk is inserted on
  // the way.
  CommandInterpreter interpreter(machine, console, clock);
  interpreter.runText(crlf(c.lines));
  const BatchOutcome& o = interpreter.outcome();
  EXPECT_EQ(o.ranToEnd, c.ranToEnd) << console.transcript;
  EXPECT_EQ(o.commandFailed, c.commandFailed) << console.transcript;
  EXPECT_EQ(o.errorLevel, c.errorLevel);
  EXPECT_EQ(o.succeeded(), c.ranToEnd && !c.commandFailed);
}

// Abort ends the batch early without counting as a failed command, while Fail lets it reach its
// end with one. A missing label also counts as reaching the end, but with a failed command.
// Errorlevel is a separate matter: N at CHOICE gives 2 in a run that succeeded, and a COPY without
// its source leaves it at 0.
INSTANTIATE_TEST_SUITE_P(
    Endings, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"AnsweredN", {"@Echo Off", "Choice Go /tn,30", "If ErrorLevel 2 Goto End", ":End"}, "n", false,
                    true, false, 2},
        OutcomeCase{"CtrlCYes", {"@Echo Off", "Pause", "Echo never"}, "\x03y", false, false, false, 0},
        OutcomeCase{"CtrlCNo", {"@Echo Off", "Pause", "Echo on"}, "\x03n", false, true, false, 0},
        OutcomeCase{"Abort", {"@Echo Off", "Label A: 2 > Nul", "Echo never"}, "a", false, false, false, 0},
        OutcomeCase{"Fail", {"@Echo Off", "Label A: 2 > Nul", "Echo on"}, "f", false, true, true, 0},
        OutcomeCase{"Labelled", {"@Echo Off", "Label A: 2 > Nul"}, "", true, true, false, 0},
        OutcomeCase{"CopyMissing", {"@Echo Off", "Copy C:\\DIST\\none.txt A:\\ > Nul"}, "", true, true, true, 0},
        OutcomeCase{"ConsoleClosed", {"@Echo Off", "Pause", "Echo never"}, "", false, false, false, 0},
        OutcomeCase{"MissingLabel", {"@Echo Off", "Goto Nowhere"}, "", false, true, true, 0}),
    [](const ::testing::TestParamInfo<OutcomeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace batch
