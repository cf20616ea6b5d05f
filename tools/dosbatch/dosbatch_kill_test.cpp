// dosbatch killed with SIGKILL at random points of a copy batch onto floppy
// images: what the host holds then is what a user finds after a crash or a
// closed terminal. Every image left must open, hold its files as they were
// after some whole command of the batch, and pass fsck.fat once the project
// has written to it again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/testing/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A disk's files: name, bytes and whether ATTRIB made it read-only.
using DiskFiles = std::map<std::string, std::pair<std::string, bool>>;

std::string bytesOf(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return s;
}

// fsck.fat's exit status on an image, changing nothing.
int fsck(const fs::path& img, std::string& said) {
  said.clear();
  FILE* p = ::popen(("fsck.fat -n '" + img.string() + "' 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

DiskFiles filesOn(dos::Drive& d) {
  DiskFiles out;
  for (const dos::DirEntry& e : d.list({})) {
    if (e.attr & dos::faVolumeID) continue;
    auto f = d.open({e.name}, dos::OpenAccess::Read);
    std::string bytes(f->size(), '\0');
    bytes.resize(f->read(bytes.data(), bytes.size()));
    out[e.name] = {bytes, (e.attr & dos::faReadOnly) != 0};
  }
  return out;
}

// The batch of three disks and, per disk, its files after each command.
struct CopyBatch {
  std::string text;
  std::vector<std::vector<DiskFiles>> states;  // states[disk][commands done]
};

CopyBatch makeBatch(const fs::path& src) {
  CopyBatch b;
  b.text = "@Echo Off\r\n";
  unsigned seed = 11;
  int n = 0;
  for (int disk = 1; disk <= 3; ++disk) {
    b.text += "Echo Insert Disk " + std::to_string(disk) + "\r\nPause\r\nLabel A: SET" + std::to_string(disk) +
              " > Nul\r\n";
    std::vector<DiskFiles> states(1);
    auto copy = [&](const std::string& from, const std::string& to, const std::string& bytes) {
      b.text += "Copy C:\\SRC\\" + from + " A:\\" + to + " > Nul\r\n";
      states.push_back(states.back());
      states.back()[to] = {bytes, false};
    };
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i, ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.DAT", n);
      // From one sector to a few COPY buffers: short files, and files
      // whose data takes many writes before their entry is stored.
      std::size_t size = 1 + (seed = seed * 69069u + 1) % (i % 3 == 0 ? 150000 : 9000);
      std::string bytes = bytesOf(size, static_cast<unsigned>(n));
      std::ofstream(src / name, std::ios::binary) << bytes;
      copy(name, name, bytes);
      names.push_back(name);
    }
    // A COPY over a complete file of the same name, with other bytes.
    copy(names[4], names[1], states.back()[names[4]].first);
    b.text += "Attrib A:\\" + names[2] + " +R > Nul\r\n";
    states.push_back(states.back());
    states.back()[names[2]].second = true;
    b.states.push_back(states);
  }
  return b;
}

class DosbatchKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v fsck.fat >/dev/null"), 0) << "fsck.fat (dosfstools) is needed";
    fs::create_directories(tmp / "c" / "WINDOWS");
    fs::create_directories(tmp / "c" / "SRC");
    fs::create_directories(tmp / "floppies");
    std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n[Drive C]\r\nKind=folder\r\nPath="
                                       << (tmp / "c").string() << "\r\n[Drive A]\r\nKind=floppy\r\nPath="
                                       << (tmp / "floppies").string() << "\r\n";
    batch = makeBatch(tmp / "c" / "SRC");
    std::ofstream(tmp / "c" / "COPY.BAT", std::ios::binary) << batch.text;
    std::ofstream(tmp / "keys") << "   ";  // one per PAUSE
  }

  // Starts dosbatch on the batch with the keys on its standard input.
  pid_t start() {
    std::string profile = (tmp / "machine.ini").string(), keys = (tmp / "keys").string();
    const char* argv[] = {DOSBATCH_EXE, "--profile", profile.c_str(), "C:\\COPY.BAT", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, keys.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, DOSBATCH_EXE, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  static int wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  // What the checks of the images found, summed over the kills.
  struct Tally {
    int images = 0;
    int faultyBeforeTheNextWrite = 0;  // by fsck.fat, as the kill left them
    int faultyAfter = 0;
  };

  // Checks every image the folder holds.
  void checkImages(Tally& tally) {
    for (int disk = 1; disk <= 3; ++disk) {
      char name[16];
      std::snprintf(name, sizeof name, "DISK%02d.IMG", disk);
      fs::path img = tmp / "floppies" / name;
      if (!fs::exists(img)) {
        // The disks come in order: none after a missing one.
        for (int later = disk + 1; later <= 3; ++later) {
          std::snprintf(name, sizeof name, "DISK%02d.IMG", later);
          EXPECT_FALSE(fs::exists(tmp / "floppies" / name)) << name << " without the disk before it";
        }
        break;
      }
      ++tally.images;
      SCOPED_TRACE(name);
      std::string said;
      if (fsck(img, said) != 0) ++tally.faultyBeforeTheNextWrite;
      std::unique_ptr<dos::Fat12ImageDrive> drive;
      try {
        drive = std::make_unique<dos::Fat12ImageDrive>(img);
      } catch (const dos::Exception& e) {
        ADD_FAILURE() << "the project refuses the image: " << e.what();
        continue;
      }
      // As after some whole command: no file cut short, changed or gone.
      DiskFiles found = filesOn(*drive);
      const auto& states = batch.states[disk - 1];
      bool asAfterACommand = std::find(states.begin(), states.end(), found) != states.end();
      EXPECT_TRUE(asAfterACommand) << found.size() << " files, not the files after any command";
      // The next write stores both FATs alike and frees what no entry reaches.
      drive->setLabel(drive->label());
      drive.reset();
      int rc = fsck(img, said);
      tally.faultyAfter += rc != 0;
      EXPECT_EQ(rc, 0) << said;
    }
  }

  dos::TempFolder tmp;
  CopyBatch batch;
};

TEST_F(DosbatchKillTest, EveryImageAKillLeavesOpensWholeAndCleanAfterTheNextWrite) {
  // Clean runs give the disks whole, and the time span the kills fall
  // into: the shortest run, so that most kills land before the end.
  auto span = std::chrono::steady_clock::duration::max();
  for (int run = 0; run < 3; ++run) {
    fs::remove_all(tmp / "floppies");
    fs::create_directories(tmp / "floppies");
    auto begun = std::chrono::steady_clock::now();
    pid_t pid = start();
    ASSERT_GT(pid, 0);
    int status = wait(pid);
    span = std::min(span, std::chrono::steady_clock::now() - begun);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Tally clean;
  checkImages(clean);
  ASSERT_EQ(clean.images, 3);
  EXPECT_EQ(clean.faultyBeforeTheNextWrite, 0);
  for (int disk = 1; disk <= 3; ++disk) {
    char name[16];
    std::snprintf(name, sizeof name, "DISK%02d.IMG", disk);
    dos::Fat12ImageDrive d(tmp / "floppies" / name);
    EXPECT_EQ(filesOn(d), batch.states[disk - 1].back());
  }

  std::mt19937 random(20261224);
  std::uniform_real_distribution<double> at(0, 1);
  auto spanUs = std::chrono::duration_cast<std::chrono::microseconds>(span).count();
  constexpr int kKills = 40;
  int unfinished = 0;
  Tally tally;
  for (int k = 0; k < kKills; ++k) {
    fs::remove_all(tmp / "floppies");
    fs::create_directories(tmp / "floppies");
    auto delay = std::chrono::microseconds(static_cast<long long>(at(random) * static_cast<double>(spanUs)));
    SCOPED_TRACE("kill " + std::to_string(k) + " after " + std::to_string(delay.count()) + " us");
    pid_t pid = start();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = wait(pid);
    if (WIFSIGNALED(status)) {
      ++unfinished;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      spanUs = delay.count();  // the machine runs faster now: the batch took less than that
    }
    checkImages(tally);
  }
  std::printf("%d kills, %d before the batch's end; %d images left, fsck.fat found faults in %d of them "
              "as left and in %d after the next write\n",
              kKills, unfinished, tally.images, tally.faultyBeforeTheNextWrite, tally.faultyAfter);
  // Most kills must land inside the batch, or the loop proves little.
  EXPECT_GE(unfinished, kKills / 2);
}

}  // namespace
