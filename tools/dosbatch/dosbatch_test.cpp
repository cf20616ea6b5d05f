// The dosbatch program as a user runs it: a profile, a batch file on C:,
// keys on stdin, floppy images as the result.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/temp_folder.h"

namespace {

struct Result {
  int status;
  std::string out;
};

Result runTool(const std::string& env, const std::string& keys, const std::string& args) {
  std::string command = "printf '" + keys + "' | " + env + " " + DOSBATCH_EXE + " " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(DosbatchTest, RunsACopyBatchOntoFloppyImages) {
  dos::TempFolder tmp;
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
  std::string env = "VELA_MACHINE='" + (tmp / "machine.ini").string() + "'";

  Result r = runTool(env, " n", "'C:\\DIST\\T.BAT'");
  EXPECT_EQ(r.status, 2);  // the errorlevel of the N answer
  EXPECT_EQ(r.out, "Insert Disk 1\nPress any key to continue . . .\nMake more disks [Y,N]?N\n");
  dos::Fat12ImageDrive disk(tmp / "floppies" / "DISK01.IMG");
  EXPECT_EQ(disk.label(), "51201");
  EXPECT_EQ(disk.stat({"README.TXT"})->attr, dos::faArchive | dos::faReadOnly);

  Result missing = runTool(env, "", "'C:\\DIST\\NONE.BAT'");
  EXPECT_EQ(missing.status, 127);
  EXPECT_EQ(missing.out, "dosbatch: File not found.\n");
  EXPECT_EQ(runTool(env, "", "").status, 127);
}

}  // namespace
