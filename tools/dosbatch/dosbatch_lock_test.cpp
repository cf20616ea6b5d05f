// dosbatch runs side by side, as scripts start them: several copy batches at
// once over one machine profile and one floppy folder, several writers of
// one image, and a writer killed while it holds an image's lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/write_locks.h"
#include "tools/common/tool_test_support.h"

namespace {

namespace fs = std::filesystem;

using tools::testing::pattern;
using tools::testing::readHostFile;

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// One dosbatch process: its keys on standard input (kept open when
// holdInput, so that a PAUSE waits), its output in files.
struct Process {
  pid_t pid = -1;
  int input = -1;
  fs::path out, err;

  static Process start(const fs::path& profile, const std::string& batch, const std::string& keys,
                       const fs::path& outBase, bool holdInput = false) {
    Process p;
    p.out = outBase.string() + ".out";
    p.err = outBase.string() + ".err";
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return p;
    p.pid = ::fork();
    if (p.pid == 0) {
      ::dup2(pipeFds[0], 0);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      int o = ::open(p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = ::open(p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execl(DOSBATCH_EXE, DOSBATCH_EXE, "--profile", profile.c_str(), batch.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[0]);
    if (!keys.empty()) (void)!::write(pipeFds[1], keys.data(), keys.size());
    if (holdInput) {
      p.input = pipeFds[1];
    } else {
      ::close(pipeFds[1]);
    }
    return p;
  }
  // The exit status; -1 for a process ended by a signal.
  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (input >= 0) ::close(input);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

int shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool fsckClean(const fs::path& image) { return shell("fsck.fat -n '" + image.string() + "' > /dev/null 2>&1") == 0; }

// The images a run named on standard error, in order.
std::vector<std::string> imagesNamed(const std::string& err) {
  std::vector<std::string> out;
  const std::string head = "dosbatch: ", tail = " is now in drive A:";
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(head, 0) == 0 && line.size() > head.size() + tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      out.push_back(line.substr(head.size(), line.size() - head.size() - tail.size()));
  return out;
}

class DosbatchLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(shell("command -v fsck.fat > /dev/null"), 0) << "fsck.fat (dosfstools) is needed";
    fs::create_directories(tmp / "c" / "WINDOWS");
    fs::create_directories(tmp / "c" / "DIST");
    fs::create_directories(tmp / "floppies");
    put(tmp / "c" / "DIST" / "readme.txt", "hello");
  }
  fs::path profile(const std::string& driveA) {
    fs::path p = tmp / "machine.ini";
    put(p, "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n[Drive C]\r\nKind=folder\r\nPath=c\r\n[Drive A]\r\n" + driveA);
    return p;
  }

  dos::TempFolder tmp;
};

// Six copy batches started at once, each making a set of three disks of its
// own into one folder: every image is sound and holds one run's disk whole,
// the disk that run named for it; a run that did not make its whole set
// says why and exits non-zero.
TEST_F(DosbatchLockTest, SixCopyBatchesAtOnceEachMakeTheirOwnSet) {
  constexpr int kRuns = 6, kDisks = 3, kFiles = 2;
  constexpr std::size_t kFileBytes = 150000;
  fs::path machine = profile("Kind=floppy\r\nPath=floppies\r\n");
  auto fileName = [](int d, int f) { return "D" + std::to_string(d) + static_cast<char>('A' + f) + ".DAT"; };
  auto label = [](int r, int d) { return "R" + std::to_string(r) + "D" + std::to_string(d); };
  for (int r = 1; r <= kRuns; ++r) {
    fs::path dir = tmp / "c" / "DIST" / ("R" + std::to_string(r));
    fs::create_directories(dir);
    std::string batch = "@Echo Off\r\n";
    for (int d = 1; d <= kDisks; ++d) {
      batch += "Echo Insert Disk " + std::to_string(d) + "\r\nPause\r\nLabel A: " + label(r, d) + " > Nul\r\n";
      for (int f = 0; f < kFiles; ++f) {
        put(dir / fileName(d, f), pattern(kFileBytes, static_cast<unsigned>(r * 100 + d * 10 + f)));
        batch += "Copy C:\\DIST\\R" + std::to_string(r) + "\\" + fileName(d, f) + " A:\\ > Nul\r\n";
      }
    }
    put(tmp / "c" / "DIST" / ("RUN" + std::to_string(r) + ".BAT"), batch);
  }

  std::vector<Process> runs;
  for (int r = 1; r <= kRuns; ++r)
    runs.push_back(Process::start(machine, "C:\\DIST\\RUN" + std::to_string(r) + ".BAT", std::string(kDisks, ' '),
                                  tmp / ("run" + std::to_string(r))));
  std::map<std::string, int> owner;  // image -> run that named it
  for (int r = 1; r <= kRuns; ++r) {
    SCOPED_TRACE("run " + std::to_string(r));
    Process& p = runs[static_cast<std::size_t>(r - 1)];
    int status = p.wait();
    std::string out = readHostFile(p.out), err = readHostFile(p.err);
    std::vector<std::string> named = imagesNamed(err);
    for (const auto& image : named) EXPECT_TRUE(owner.emplace(image, r).second) << image << " named twice";
    if (status != 0) {
      // Not made whole: it says why (a DOS message on the console, or its own).
      EXPECT_TRUE(out.find("Abort, Retry, Fail?") != std::string::npos ||
                  out.find("in use by another program") != std::string::npos || err.find(':') != std::string::npos)
          << out << err;
      continue;
    }
    ASSERT_EQ(named.size(), std::size_t{kDisks}) << err;
    for (int d = 1; d <= kDisks; ++d) {
      fs::path image = tmp / "floppies" / named[static_cast<std::size_t>(d - 1)];
      SCOPED_TRACE(image.filename().string());
      EXPECT_TRUE(fsckClean(image));
      dos::Fat12ImageDrive disk(image);
      EXPECT_EQ(disk.label(), label(r, d));
      std::set<std::string> names;
      for (const auto& e : disk.list({}))
        if (!(e.attr & dos::faVolumeID)) names.insert(e.name);
      EXPECT_EQ(names, (std::set<std::string>{fileName(d, 0), fileName(d, 1)}));
      for (int f = 0; f < kFiles; ++f) {
        auto file = disk.open({fileName(d, f)}, dos::OpenAccess::Read);
        std::string bytes(file->size(), '\0');
        bytes.resize(file->read(bytes.data(), bytes.size()));
        EXPECT_TRUE(bytes == pattern(kFileBytes, static_cast<unsigned>(r * 100 + d * 10 + f))) << fileName(d, f);
      }
    }
  }
  // Every image in the folder is one a run named, and each is sound.
  for (const auto& e : fs::directory_iterator(tmp / "floppies")) {
    std::string name = e.path().filename().string();
    EXPECT_TRUE(owner.count(name)) << name << " belongs to no run";
    EXPECT_TRUE(fsckClean(e.path())) << name;
  }
}

// Four batches writing one image (a profile's image drive) at once: each
// command's writes are one program's, so the image stays sound and holds
// every file of a run that ended well; a run that met another's lock past
// its patience says so.
TEST_F(DosbatchLockTest, WritersOfOneImageTakeTurns) {
  constexpr int kRuns = 4, kFiles = 40;
  dos::formatFloppyImage(tmp / "shared.img", "SHARED");
  fs::path machine = profile("Kind=image\r\nPath=shared.img\r\n");
  auto fileName = [](int r, int f) { return "W" + std::to_string(r) + "F" + std::to_string(f) + ".DAT"; };
  for (int r = 1; r <= kRuns; ++r) {
    std::string batch = "@Echo Off\r\n";
    for (int f = 0; f < kFiles; ++f) {
      put(tmp / "c" / "DIST" / fileName(r, f), pattern(6000, static_cast<unsigned>(r * 100 + f)));
      batch += "Copy C:\\DIST\\" + fileName(r, f) + " A:\\ > Nul\r\n";
    }
    put(tmp / "c" / "DIST" / ("W" + std::to_string(r) + ".BAT"), batch);
  }
  std::vector<Process> runs;
  for (int r = 1; r <= kRuns; ++r)
    runs.push_back(Process::start(machine, "C:\\DIST\\W" + std::to_string(r) + ".BAT", "",
                                  tmp / ("w" + std::to_string(r))));
  std::vector<int> status;
  for (auto& p : runs) status.push_back(p.wait());
  ASSERT_TRUE(fsckClean(tmp / "shared.img"));
  dos::Fat12ImageDrive disk(tmp / "shared.img");
  for (int r = 1; r <= kRuns; ++r) {
    SCOPED_TRACE("run " + std::to_string(r));
    const Process& p = runs[static_cast<std::size_t>(r - 1)];
    if (status[static_cast<std::size_t>(r - 1)] != 0) {
      EXPECT_NE(readHostFile(p.out).find("shared.img is in use by another program"), std::string::npos) << readHostFile(p.out);
      continue;
    }
    for (int f = 0; f < kFiles; ++f) {
      auto file = disk.open({fileName(r, f)}, dos::OpenAccess::Read);
      std::string bytes(file->size(), '\0');
      bytes.resize(file->read(bytes.data(), bytes.size()));
      EXPECT_TRUE(bytes == pattern(6000, static_cast<unsigned>(r * 100 + f))) << fileName(r, f);
    }
  }
}

// A writer that holds an image's lock (its PAUSE waits with its output
// going to a file on the image) makes another run wait and then find the
// drive not ready, told why; killed, it leaves no lock behind: the next run
// writes at once, and the image is sound.
TEST_F(DosbatchLockTest, WriterKilledWhileHoldingTheLockLeavesNoLock) {
  dos::formatFloppyImage(tmp / "shared.img", "SHARED");
  fs::path machine = profile("Kind=image\r\nPath=shared.img\r\n");
  put(tmp / "c" / "DIST" / "HOLD.BAT", "@Echo Off\r\nPause > A:\\HOLD.TXT\r\n");
  put(tmp / "c" / "DIST" / "COPY.BAT", "@Echo Off\r\nCopy C:\\DIST\\readme.txt A:\\ > Nul\r\n");

  Process holder = Process::start(machine, "C:\\DIST\\HOLD.BAT", "", tmp / "holder", true);
  // Until the holder has the lock.
  bool held = false;
  for (int i = 0; i < 1000 && !held; ++i) {
    try {
      ::close(dos::openLocked(tmp / "shared.img", O_RDONLY, std::chrono::milliseconds(0), "probe"));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } catch (const dos::EInOutError&) {
      held = true;
    }
  }
  ASSERT_TRUE(held);

  Process blocked = Process::start(machine, "C:\\DIST\\COPY.BAT", "a", tmp / "blocked");
  EXPECT_EQ(blocked.wait(), 1);
  EXPECT_EQ(readHostFile(blocked.out),
            "\nshared.img is in use by another program\nNot ready reading drive A\nAbort, Retry, Fail?A\n");

  ::kill(holder.pid, SIGKILL);
  EXPECT_EQ(holder.wait(), -1);
  Process next = Process::start(machine, "C:\\DIST\\COPY.BAT", "a", tmp / "next");
  EXPECT_EQ(next.wait(), 0) << readHostFile(next.out) << readHostFile(next.err);
  EXPECT_TRUE(fsckClean(tmp / "shared.img"));
  dos::Fat12ImageDrive disk(tmp / "shared.img");
  EXPECT_TRUE(disk.stat({"README.TXT"}));
}

}  // namespace
