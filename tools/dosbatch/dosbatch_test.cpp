// The dosbatch program as a user or a script runs it: a profile, a batch
// file on C:, keys on stdin, floppy images as the result, and an exit
// status that says how the batch ended.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/testing/temp_folder.h"
#include "tools/common/tool_test_support.h"

namespace {

using Result = tools::testing::RunResult;

Result runTool(const std::filesystem::path& scratch, const std::string& env, const std::string& keys,
               const std::string& args) {
  return tools::testing::runShell(scratch, "printf '" + keys + "' | " + env + " " + DOSBATCH_EXE + " " + args);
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
    // One pass of T.BAT takes two keys, one at PAUSE and one at CHOICE. Y gives errorlevel 1,
    // which "If ErrorLevel 2" does not match, so the batch loops; N gives 2 and leaves.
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
  // The space ends PAUSE and n answers CHOICE: one pass, one image.
  Result r = run(" n", "'C:\\DIST\\T.BAT'");
  EXPECT_EQ(r.status, 0);  // ran to its end; CHOICE's errorlevel 2 is not a failure
  EXPECT_EQ(r.out, "Insert Disk 1\nPress any key to continue . . .\nMake more disks [Y,N]?N\n");
  EXPECT_EQ(r.err, "dosbatch: DISK01.IMG is now in drive A:\n");
  dos::Fat12ImageDrive disk(tmp / "floppies" / "DISK01.IMG");
  EXPECT_EQ(disk.label(), "51201");
  EXPECT_EQ(disk.stat({"README.TXT"})->attr, dos::faArchive | dos::faReadOnly);

  // Two passes: space and y, then space and n. DISK01.IMG is still in the folder from the first
  // run, so the numbering goes on at 02.
  Result again = run(" y n", "--errorlevel 'C:\\DIST\\T.BAT'");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "dosbatch: DISK02.IMG is now in drive A:\ndosbatch: DISK03.IMG is now in drive A:\n");
  EXPECT_EQ(again.out.substr(again.out.size() - 4), "N\n2\n");  // the last line: the errorlevel
}

// --quiet leaves the batch's own output, and nothing of dosbatch's.
TEST_F(DosbatchTest, QuietNamesNoImage) {
  Result r = run(" n", "--quiet 'C:\\DIST\\T.BAT'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Insert Disk 1\nPress any key to continue . . .\nMake more disks [Y,N]?N\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::filesystem::exists(tmp / "floppies" / "DISK01.IMG"));
}

// Exit statuses: how the batch ended, or why it could not run.
struct ExitCase {
  // Becomes the last part of the test's name, so it must be unique and hold only characters that a
  // test name allows.
  const char* name;
  std::string keys;
  std::string args;
  int status;
  // Compared as a prefix, so a case can give just the fixed beginning of a longer message.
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
        ExitCase{"MissingBatch", "", "'C:\\DIST\\NONE.BAT'", 3, "dosbatch: C:\\DIST\\NONE.BAT: File not found.\n"},
        ExitCase{"MissingProfile", "", "--profile /nonexistent/m.ini 'C:\\DIST\\T.BAT'", 3, "dosbatch: "},
        ExitCase{"NoBatch", "", "", 2, "dosbatch: which batch file?\nUsage: dosbatch"},
        ExitCase{"UnknownOption", "", "--frobnicate 'C:\\DIST\\T.BAT'", 2, "dosbatch: unknown option --frobnicate\nUsage: dosbatch"},
        ExitCase{"TwoBatches", "", "'C:\\DIST\\T.BAT' 'C:\\DIST\\T.BAT'", 2, "dosbatch: one batch file at a time: C:\\DIST\\T.BAT\nUsage: dosbatch"},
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
                       ") cannot be read: its size is 7 bytes, not the size of a floppy image\n"
                       "General failure reading drive A\nAbort, Retry, Fail?");
  EXPECT_EQ(r.err, "");
}

// Mounts a tmpfs of the given options on dir in a mount namespace of the
// calling process's own (and a user namespace first, for a user who is
// not root); false where the host allows neither.
bool privateTmpfs(const std::filesystem::path& dir, const char* options) {
  if (::geteuid() != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
}

// The floppy folder on a host disk that fills while the batch copies onto
// a blank image there: the copy says "Disk full", DOS's text for it, not
// a write fault. The host disk is a small tmpfs that only this run sees.
TEST_F(DosbatchTest, AHostDiskThatFillsIsDiskFull) {
  std::ofstream(tmp / "c" / "DIST" / "big.dat") << std::string(600000, 'B');
  std::ofstream(tmp / "c" / "DIST" / "fill.bat") << "@Echo Off\r\nPause\r\nCopy C:\\DIST\\big.dat A:\\ > Nul\r\n";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string command = "printf ' ' | " + env + " " + DOSBATCH_EXE + " 'C:\\DIST\\FILL.BAT' 2>/dev/null";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    if (!privateTmpfs(tmp / "floppies", "size=256k")) ::_exit(77);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(said, "Press any key to continue . . .\nDisk full\n");
}

TEST_F(DosbatchTest, HelpAndVersionGoToStandardOutput) {
  Result help = run("", "--help");
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
  EXPECT_EQ(help.err, "");
  Result version = run("", "--version");
  // rfind from position 0 can match only at the very start, so the version number that follows is
  // left open.
  EXPECT_EQ(version.out.rfind("dosbatch (Vela Diskpack) ", 0), 0u);
}

}  // namespace
