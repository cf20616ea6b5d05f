// What the image drive writes through its sector device, and what a failed
// or interrupted write leaves on the image.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/testing/faulty_sector_device.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"

namespace dos {
namespace {

using testing::FaultySectorDevice;
using testing::FolderWatch;
using testing::hostBytes;
using testing::namesIn;
using testing::pattern;
using testing::setFatEntry;
using testing::putHostBytes;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;
using Fault = FaultySectorDevice::Fault;

// A drive over the image with a faulty device; the device stays reachable.
struct FaultyImage {
  FaultySectorDevice* device;
  std::unique_ptr<Fat12ImageDrive> drive;
};
FaultyImage openFaulty(const std::filesystem::path& img) {
  auto device = std::make_unique<FaultySectorDevice>(HostSectorDevice::open(img));
  FaultySectorDevice* raw = device.get();
  return {raw, std::make_unique<Fat12ImageDrive>(std::move(device))};
}

// Every entry of a drive's root, with its size and a hash of its bytes.
std::vector<std::string> contents(Drive& d) {
  std::vector<std::string> out;
  for (const DirEntry& e : d.list({})) {
    std::string bytes = (e.attr & faVolumeID) ? "" : readFile(d, {e.name});
    out.push_back(e.name + " " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes)));
  }
  return out;
}

// The operations the tests run, each a command that changes the disk.
void someCommands(Drive& d) {
  writeFile(d, {"A.TXT"}, pattern(1500, 1));
  writeFile(d, {"B.TXT"}, pattern(40000, 2));
  d.setAttr({"A.TXT"}, faReadOnly);
  writeFile(d, {"B.TXT"}, pattern(700, 3));
  d.setLabel("DISK1");
}

TEST(Fat12WriteTest, SectorsOfAFailedWriteAreStoredByTheNextOne) {
  ScratchDir dir;
  auto img = dir / "DISK.IMG";
  formatFloppyImage(img);
  std::uint64_t total;
  {
    auto clean = openFaulty(img);
    someCommands(*clean.drive);
    total = clean.device->sectorWrites();
  }
  ASSERT_GT(total, 10u);
  for (std::uint64_t k = 1; k <= total; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails once");
    formatFloppyImage(img);
    auto faulty = openFaulty(img);
    faulty.device->injectAt(k, Fault::FailOnce);
    bool failed = false;
    try {
      someCommands(*faulty.drive);
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.errorCode, kWriteFault);
      failed = true;
    }
    EXPECT_TRUE(failed);
    // The next change stores what the failed one could not.
    faulty.drive->setLabel("AFTER");
    auto inMemory = contents(*faulty.drive);
    Fat12ImageDrive reopened(img);
    EXPECT_EQ(contents(reopened), inMemory);
    EXPECT_EQ(reopened.label(), "AFTER");
  }
}

// fsck.fat's verdict on an image, without changing it: its exit status and
// what it said.
std::pair<int, std::string> fsck(const std::filesystem::path& img) {
  const testing::CommandRun run = testing::runCommand("fsck.fat -n '" + img.string() + "'");
  return {run.status, run.out};
}

// What COPY does on a drive: create, 32 KiB at a time, close.
void copyOnto(Drive& d, const std::string& name, const std::string& data) {
  auto f = d.create({name});
  for (std::size_t at = 0; at < data.size(); at += 32768) {
    std::size_t n = std::min<std::size_t>(32768, data.size() - at);
    ASSERT_EQ(f->write(data.data() + at, n), n);
  }
  f->close();
}

// The files of a root (not the label) with their bytes.
std::map<std::string, std::string> files(Drive& d) {
  std::map<std::string, std::string> out;
  for (const DirEntry& e : d.list({}))
    if (!(e.attr & faVolumeID)) out[e.name] = readFile(d, {e.name});
  return out;
}

// A command of the sequence the crash test runs: COPY of bytes onto a
// name, ATTRIB +R of a name, or LABEL.
struct Command {
  char kind;  // 'C', 'A' or 'L'
  std::string name, data;
};

void run(Drive& d, const Command& c) {
  if (c.kind == 'C') copyOnto(d, c.name, c.data);
  if (c.kind == 'A') d.setAttr({c.name}, faReadOnly | faArchive);
  if (c.kind == 'L') d.setLabel(c.name);
}

TEST(Fat12CrashTest, AKillAtAnySectorWriteLeavesWholeFilesAndAnImageThatOpens) {
  ASSERT_EQ(std::system("command -v fsck.fat >/dev/null"), 0) << "fsck.fat (dosfstools) is needed";
  const std::vector<Command> commands = {
      {'C', "A.TXT", pattern(1500, 1)},
      {'C', "B.TXT", pattern(70000, 2)},
      {'L', "SET1", ""},
      {'C', "A.TXT", pattern(2100, 3)},  // over a file of the same name
      {'C', "C.TXT", pattern(700, 4)},
      {'C', "B.TXT", pattern(3000, 5)},
      {'A', "C.TXT", ""},
      {'C', "EMPTY", ""},
  };
  // The files after each command.
  std::vector<std::map<std::string, std::string>> after(1);
  for (const Command& c : commands) {
    after.push_back(after.back());
    if (c.kind == 'C') after.back()[c.name] = c.data;
  }
  // In every format: where clusters are of two sectors, a file's data
  // goes out in more writes than its FAT entries.
  for (const Fat12Layout* layout : kFloppyLayouts) {
    SCOPED_TRACE(layout->name);
    ScratchDir dir;
    auto img = dir / "DISK.IMG";
    formatFloppyImage(img, *layout);
    std::uint64_t total;
    {
      auto clean = openFaulty(img);
      for (const Command& c : commands) run(*clean.drive, c);
      total = clean.device->sectorWrites();
      EXPECT_EQ(files(*clean.drive), after.back());
    }
    for (std::uint64_t k = 1; k <= total; ++k) {
      formatFloppyImage(img, *layout);
      std::size_t killedIn = 0;
      {
        auto faulty = openFaulty(img);
        faulty.device->injectAt(k, Fault::CrashFromThen);
        for (std::size_t i = 0; i < commands.size() && !faulty.device->crashed(); ++i) {
          killedIn = i;
          try {
            run(*faulty.drive, commands[i]);
          } catch (const Exception&) {
            // A writer that lost its writes may notice: the image is not what it wrote.
            ASSERT_TRUE(faulty.device->crashed());
          }
        }
      }
      SCOPED_TRACE("killed at sector write " + std::to_string(k) + ", in command " +
                   std::to_string(killedIn));
      std::unique_ptr<Fat12ImageDrive> reopened;
      try {
        reopened = std::make_unique<Fat12ImageDrive>(img);
      } catch (const EMachineError& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      // Every file is whole, as before the killed command or as after it.
      const auto& before = after[killedIn];
      const auto& done = after[killedIn + 1];
      auto found = files(*reopened);
      for (const auto& [name, bytes] : found) {
        bool asBefore = before.count(name) && before.at(name) == bytes;
        bool asAfter = done.count(name) && done.at(name) == bytes;
        EXPECT_TRUE(asBefore || asAfter) << name << " holds " << bytes.size() << " bytes";
      }
      // Nothing that was on the disk before disappears.
      for (const auto& entry : before)
        EXPECT_TRUE(found.count(entry.first)) << entry.first << " is gone";
      // What a kill leaves is repaired by the next write.
      reopened->setLabel("AFTER");
      auto [rc, said] = fsck(img);
      EXPECT_EQ(rc, 0) << said;
    }
  }
}

// LABEL writes the boot sector's label field and then the root's label
// entry. Killed at either write, the disk opens with its label as before
// or as after, and the next write of another command (not a LABEL, which
// would write both again) leaves it sound to fsck.fat.
struct LabelChange {
  const char* name;
  std::string from, to;
  friend void PrintTo(const LabelChange& c, std::ostream* os) { *os << c.name; }
};

class LabelKillTest : public ::testing::TestWithParam<LabelChange> {};

TEST_P(LabelKillTest, TheNextWriteLeavesBothLabelsAlike) {
  ASSERT_EQ(std::system("command -v fsck.fat >/dev/null"), 0) << "fsck.fat (dosfstools) is needed";
  const LabelChange& c = GetParam();
  ScratchDir dir;
  auto img = dir / "DISK.IMG";
  auto blank = [&] {
    formatFloppyImage(img, c.from);
    Fat12ImageDrive d(img);
    writeFile(d, {"A.TXT"}, pattern(1500, 1));
  };
  blank();
  std::uint64_t total;
  {
    auto clean = openFaulty(img);
    clean.drive->setLabel(c.to);
    total = clean.device->sectorWrites();
  }
  ASSERT_GE(total, 2u);
  for (std::uint64_t k = 1; k <= total; ++k) {
    SCOPED_TRACE("killed at sector write " + std::to_string(k));
    blank();
    {
      auto faulty = openFaulty(img);
      faulty.device->injectAt(k, Fault::CrashFromThen);
      faulty.drive->setLabel(c.to);
    }
    Fat12ImageDrive reopened(img);
    const std::string label = reopened.label();
    EXPECT_TRUE(label == c.from || label == c.to) << label;
    reopened.setAttr({"A.TXT"}, faReadOnly | faArchive);
    auto [rc, said] = fsck(img);
    EXPECT_EQ(rc, 0) << said;
    EXPECT_EQ(Fat12ImageDrive(img).label(), label);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, LabelKillTest,
                         ::testing::Values(LabelChange{"New", "", "SET1"}, LabelChange{"Changed", "OLD", "SET1"},
                                           LabelChange{"Removed", "OLD", ""}),
                         [](const ::testing::TestParamInfo<LabelChange>& i) { return std::string(i.param.name); });

TEST(Fat12WriteTest, ABlankImageIsSparseWithOnlyItsSystemArea) {
  ScratchDir dir;
  auto img = dir / "DISK.IMG";
  putHostBytes(img, std::string(kFloppyImageBytes, 'x'));  // replaced, not kept
  formatFloppyImage(img, "blank", 0x12345678u, (46u << 25 | 1u << 21 | 2u << 16) | (3u << 11));
  struct stat st {};
  ASSERT_EQ(::stat(img.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), kFloppyImageBytes);
  EXPECT_LE(st.st_blocks * 512, 64 * 1024);
  std::string b = hostBytes(img);
  EXPECT_EQ(b.substr(33 * 512), std::string(kFloppyImageBytes - 33 * 512, '\0'));
  EXPECT_EQ(b.substr(39, 4), "\x78\x56\x34\x12");  // the serial number given
  EXPECT_EQ(b.substr(19 * 512 + 22, 4), std::string("\x00\x18\x22\x5C", 4));  // 2026-01-02 03:00
  // The same parameters give the same image.
  auto again = dir / "AGAIN.IMG";
  formatFloppyImage(again, "BLANK", 0x12345678u, (46u << 25 | 1u << 21 | 2u << 16) | (3u << 11));
  EXPECT_EQ(hostBytes(again), b);
  EXPECT_EQ(Fat12ImageDrive(img).label(), "BLANK");
}

// A writer killed while it formats, or a host that refuses the writes,
// must leave under the image's name the old file or nothing: the new image
// arrives there whole, by one rename.
TEST(Fat12WriteTest, ANewImageStandsUnderItsNameOnlyWhenComplete) {
  ScratchDir dir;
  auto img = dir / "DISK01.IMG";
  FolderWatch watch(dir.path());
  ASSERT_TRUE(watch.ok());
  formatFloppyImage(img, "ONE");
  formatFloppyImage(img, "TWO");  // over an image of the name
  EXPECT_EQ(watch.eventsOn("DISK01.IMG"), (std::vector<std::uint32_t>{IN_MOVED_TO, IN_MOVED_TO}));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"DISK01.IMG"});
  EXPECT_EQ(Fat12ImageDrive(img).label(), "TWO");

  // The host refuses to store an image: the old one stays, nothing is left.
  std::string before = hostBytes(img);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  bool refused = false;
  try {
    formatFloppyImage(img, "THREE");
  } catch (const EMachineError& e) {
    refused = true;
    EXPECT_NE(std::string(e.what()).find(img.string()), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(hostBytes(img) == before) << "the old image changed";
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"DISK01.IMG"});
}

// A full disk made as the copy batch makes it: LABEL, then COPY and ATTRIB
// +R per file. Each command writes the sectors it changed once: the data,
// and the FAT sectors, the directory sector and the boot sector at its end.
TEST(Fat12WriteTest, AFullDiskWritesLittleMoreThanItsSectors) {
  ScratchDir dir;
  auto img = dir / "DISK.IMG";
  formatFloppyImage(img);
  auto counted = openFaulty(img);
  Drive& d = *counted.drive;
  std::uint64_t floor = 33 + 3, clusters = 0;
  d.setLabel("100001");
  for (unsigned i = 0; clusters < 2800; ++i) {
    std::size_t size = 1000 + (i * 7919u) % 90000;
    std::size_t need = (size + 511) / 512;
    if (clusters + need > 2847) size = (2847 - clusters) * 512, need = 2847 - clusters;
    std::string name = "FILE" + std::to_string(i) + ".DAT";
    copyOnto(d, name, pattern(size, i));
    d.setAttr({name}, faReadOnly | faArchive);
    clusters += need;
    floor += need + 2 * 3;
  }
  std::uint64_t written = 33 + counted.device->sectorWrites();
  EXPECT_LE(written * 100, floor * 105) << written << " sectors written, the floor is " << floor;
  EXPECT_EQ(counted.drive->freeBytes(), (2847 - clusters) * 512);
}

// Tests of an image as a killed writer leaves it: A.TXT (clusters 2-4)
// stays, cluster chains that no entry reaches are there besides.
class LeftByAKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v fsck.fat >/dev/null"), 0) << "fsck.fat (dosfstools) is needed";
    formatFloppyImage(img);
    Fat12ImageDrive d(img);
    writeFile(d, {"A.TXT"}, pattern(1500, 1));
  }
  void opensAndIsRepairedByTheNextWrite() {
    EXPECT_NE(fsck(img).first, 0) << "the damage was not there";
    Fat12ImageDrive d(img);
    EXPECT_EQ(readFile(d, {"A.TXT"}), pattern(1500, 1));
    EXPECT_EQ(d.freeBytes(), (2847 - 3) * 512u);
    d.setLabel("REPAIRED");
    auto [rc, said] = fsck(img);
    EXPECT_EQ(rc, 0) << said;
    std::string b = hostBytes(img);
    EXPECT_EQ(b.substr(512, 9 * 512), b.substr(512 + 9 * 512, 9 * 512));
  }
  ScratchDir dir;
  std::filesystem::path img = dir / "DISK.IMG";
};

TEST_F(LeftByAKillTest, FatsThatDifferWhereNoEntryReaches) {
  std::string b = hostBytes(img);
  setFatEntry(b, 0, 100, 101);  // a new chain in the first FAT only
  setFatEntry(b, 0, 101, 0xFFF);
  putHostBytes(img, b);
  opensAndIsRepairedByTheNextWrite();
}

TEST_F(LeftByAKillTest, AChainNoEntryReaches) {
  std::string b = hostBytes(img);
  for (int copy = 0; copy < 2; ++copy) {
    setFatEntry(b, copy, 200, 201);
    setFatEntry(b, copy, 201, 0xFFF);
  }
  putHostBytes(img, b);
  opensAndIsRepairedByTheNextWrite();
}

}  // namespace
}  // namespace dos
