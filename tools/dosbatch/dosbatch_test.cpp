// The dosbatch program as a user or a script runs it: a profile, a batch
// file on C:, keys on stdin, floppy images as the result, and an exit
// status that says how the batch ended.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/temp_folder.h"

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Result runTool(const std::filesystem::path& scratch, const std::string& env, const std::string& keys,
               const std::string& args) {
  const std::filesystem::path errFile = scratch / "stderr.txt";
  std::string command = "printf '" + keys + "' | " + env + " " + DOSBATCH_EXE + " " + args + " 2>'" +
                        errFile.string() + "'";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, slurp(errFile)};
}

class DosbatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp / "c" / "WINDOWS");
    std::filesystem::create_directories(tmp / "c" / "DIST");
    std::filesystem::create_directories(tmp / "floppies");
    std::ofstream(tmp / "c" / "DIST" / "readme.txt") << "hello";
    std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                       << "[Drive C]\r\nKind=folder\r\nPath=c\r\n"
                                       << "[Drive A]\r\nKind=floppy\r\nPath=floppies\r\n";
    std::ofstream(tmp / "c" / "DIST" / "t.bat")
        << "@Echo Off\r\n:Start\r\nEcho Insert Disk 1\r\nPause\r\nLabel A: 51201 > Nul\r\n"
        << "Copy C:\\DIST\\readme.txt A:\\readme.txt > Nul\r\nAttrib A:\\readme.txt +R > Nul\r\n"
        << "Choice Make more disks /tn,30\r\nIf ErrorLevel 2 Goto End\r\nGoto Start\r\n:End\r\n";
    // Runs to its end, but its COPY finds nothing to copy.
    std::ofstream(tmp / "c" / "DIST" / "bad.bat") << "@Echo Off\r\nCopy C:\\DIST\\none.txt C:\\ > Nul\r\n";
    env = "VELA_MACHINE='" + (tmp / "machine.ini").string() + "'";
  }
  Result run(const std::string& keys, const std::string& args) { return runTool(tmp.path(), env, keys, args); }

  dos::TempFolder tmp;
  std::string env;
};

TEST_F(DosbatchTest, RunsACopyBatchOntoFloppyImagesAndNamesEach) {
  Result r = run(" n", "'C:\\DIST\\T.BAT'");
  EXPECT_EQ(r.status, 0);  // ran to its end; CHOICE's errorlevel 2 is not a failure
  EXPECT_EQ(r.out, "Insert Disk 1\nPress any key to continue . . .\nMake more disks [Y,N]?N\n");
  EXPECT_EQ(r.err, "dosbatch: DISK01.IMG is now in drive A:\n");
  dos::Fat12ImageDrive disk(tmp / "floppies" / "DISK01.IMG");
  EXPECT_EQ(disk.label(), "51201");
  EXPECT_EQ(disk.stat({"README.TXT"})->attr, dos::faArchive | dos::faReadOnly);

  Result again = run(" y n", "--errorlevel 'C:\\DIST\\T.BAT'");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "dosbatch: DISK02.IMG is now in drive A:\ndosbatch: DISK03.IMG is now in drive A:\n");
  EXPECT_EQ(again.out.substr(again.out.size() - 4), "N\n2\n");  // the last line: the errorlevel
}

// Exit statuses: how the batch ended, or why it could not run.
struct ExitCase {
  const char* name;
  std::string keys;
  std::string args;
  int status;
  std::string errStart;
};

class DosbatchExitTest : public DosbatchTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(DosbatchExitTest, StatusTellsAScriptWhatHappened) {
  const ExitCase& c = GetParam();
  Result r = run(c.keys, c.args);
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosbatchExitTest,
    ::testing::Values(
        ExitCase{"CtrlCTerminates", "\\003y", "'C:\\DIST\\T.BAT'", 1, ""},
        ExitCase{"InputEndsAtPause", "", "'C:\\DIST\\T.BAT'", 1, ""},
        ExitCase{"CopyFails", "", "'C:\\DIST\\BAD.BAT'", 1, ""},
        ExitCase{"MissingBatch", "", "'C:\\DIST\\NONE.BAT'", 3, "dosbatch: File not found.\n"},
        ExitCase{"MissingProfile", "", "--profile /nonexistent/m.ini 'C:\\DIST\\T.BAT'", 3, "dosbatch: "},
        ExitCase{"NoBatch", "", "", 2, "Usage: dosbatch"},
        ExitCase{"UnknownOption", "", "--frobnicate 'C:\\DIST\\T.BAT'", 2, "Usage: dosbatch"},
        ExitCase{"TwoBatches", "", "'C:\\DIST\\T.BAT' 'C:\\DIST\\T.BAT'", 2, "Usage: dosbatch"},
        ExitCase{"Help", "", "--help", 0, ""},
        ExitCase{"Version", "", "--version", 0, ""}),
    [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

// A damaged image in drive A: is named, with why it cannot be read, and
// asked about as DOS asks about a damaged disk; the end of the input ends
// the batch there.
TEST_F(DosbatchTest, ADamagedDiskInANamesItsImage) {
  std::ofstream(tmp / "floppies" / "DISK01.IMG") << "damaged";
  std::ofstream(tmp / "c" / "DIST" / "list.bat") << "@Echo Off\r\nAttrib A:\\*.*\r\nEcho never\r\n";
  Result r = run("", "'C:\\DIST\\LIST.BAT'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nThe disk in drive A: (" + (tmp / "floppies" / "DISK01.IMG").string() +
                       ") cannot be read: its size is 7 bytes, a 1.44M image has 1474560\n"
                       "General failure reading drive A\nAbort, Retry, Fail?");
  EXPECT_EQ(r.err, "");
}

TEST_F(DosbatchTest, HelpAndVersionGoToStandardOutput) {
  Result help = run("", "--help");
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
  EXPECT_EQ(help.err, "");
  Result version = run("", "--version");
  EXPECT_EQ(version.out.rfind("dosbatch (Vela Diskpack) ", 0), 0u);
}

}  // namespace
