// mkset as a distributor or a script runs it: a saved project and a machine
// profile in, one set of images, its listing and SHA256SUMS out; the same
// images whenever, wherever and in whatever time zone they are made; the
// builder's refusals; the check of a set; exit statuses.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/dos/dos_time.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "tools/mkset/mkset_test_support.h"

namespace {

using mkset::testing::SampleProduct;

using Result = tools::testing::RunResult;
using tools::testing::readHostFile;
using tools::testing::runShell;
using tools::testing::shellQuote;

class MksetTest : public ::testing::Test {
 protected:
  // mkset with the sample's profile and the given environment and arguments.
  Result mkset(const std::string& args, const std::string& env = "") {
    return runShell(product.tmp.path(), env + " " + MKSET_EXE + " --profile " + shellQuote(product.profile()) + " " + args);
  }
  std::filesystem::path image(const std::string& outDir, int k) {
    return product.tmp / outDir / ("DISK0" + std::to_string(k) + ".IMG");
  }
  // "sha256  NAME" lines of every image in a folder, from coreutils.
  std::string sums(const std::filesystem::path& dir) {
    return runShell(product.tmp.path(), "cd " + shellQuote(dir) + " && sha256sum *.IMG").out;
  }

  SampleProduct product;
};

TEST_F(MksetTest, MakesOneSetListsEachDiskAndWritesSumsThatCheck) {
  Result r = mkset("'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "mkset: 2 disks made in " + (product.tmp / "out").string() + "\n");
  EXPECT_EQ(std::vector<std::string>({"DISK01.IMG", "DISK02.IMG", "SHA256SUMS"}), [&] {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(product.tmp / "out")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }());
  const std::string sha = sums(product.tmp / "out");
  ASSERT_EQ(sha.size(), 2 * (64 + 2 + 10 + 1));
  EXPECT_EQ(readHostFile(product.tmp / "out" / "SHA256SUMS"), sha);
  EXPECT_EQ(r.out, "DISK01.IMG  label 160102402  sha256 " + sha.substr(0, 64) + "\n" +
                       "  INSTALL.EXE      3000 bytes\n"
                       "  VIEWER.EXE     900000 bytes  read-only\n"
                       "DISK02.IMG  label 2  sha256 " + sha.substr(77, 64) + "\n" +
                       "  VIEWER.HLP     700000 bytes\n"
                       "  MANUAL.WRI         12 bytes  read-only\n");
  EXPECT_EQ(runShell(product.tmp.path(), "cd " + shellQuote(product.tmp / "out") + " && sha256sum -c SHA256SUMS").status, 0);
  for (int k : {1, 2}) EXPECT_EQ(runShell(product.tmp.path(), "fsck.fat -n " + shellQuote(image("out", k))).status, 0);
  // The batch beside the project, as MkBatch writes it.
  const std::string batch = readHostFile(product.dist() / "SAMPLE.BAT");
  EXPECT_EQ(batch.rfind("@Echo Off\r\n:Start\r\nEcho Insert Disk 1\r\nPause\r\n", 0), 0u);
  EXPECT_NE(batch.find("\r\nChoice Make more disks /tn,30\r\n"), std::string::npos);

  Result quiet = mkset("--quiet 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "quiet"));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, r.out);  // made at another time into another folder: the same disks

  Result verified = mkset("--verify 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(image("out", 1)) + " " + shellQuote(image("out", 2)));
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_EQ(verified.out, "");
  Result swapped = mkset("--verify 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(image("out", 2)) + " " + shellQuote(image("out", 1)));
  EXPECT_EQ(swapped.status, 1);
  EXPECT_EQ(swapped.out.rfind(image("out", 2).string() + ": is labelled \"2\", but disk 1 of the set is labelled", 0), 0u);
  EXPECT_EQ(std::count(swapped.out.begin(), swapped.out.end(), '\n'), 10);
}

// The packed DOS time of a host time taken in UTC.
std::uint32_t utcDosTime(std::time_t t) {
  // gmtime_r ignores TZ, so the expected value does not depend on the tester's zone. The year
  // counts from 1980, the month from 1 and seconds go in steps of two: 1000000000 is 2001-09-09
  // 01:46:40, giving fields 21, 9, 9, 1, 46 and 20, packed as 0x2B290DD4. Times before 1980 do not
  // fit.
  std::tm tm{};
  gmtime_r(&t, &tm);
  return static_cast<std::uint32_t>(tm.tm_year - 80) << 25 | static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
         static_cast<std::uint32_t>(tm.tm_mday) << 16 | static_cast<std::uint32_t>(tm.tm_hour) << 11 |
         static_cast<std::uint32_t>(tm.tm_min) << 5 | static_cast<std::uint32_t>(tm.tm_sec / 2);
}

TEST_F(MksetTest, ImagesDependOnlyOnTheProjectAndItsSources) {
  const std::string epoch = "SOURCE_DATE_EPOCH=1000000000";
  Result first = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "a"), epoch + " TZ=UTC0");
  ASSERT_EQ(first.status, 0) << first.err;
  // The second set is made at a later DOS time (two-second steps) than any
  // the first could have taken from the clock.
  const std::time_t firstStep = std::time(nullptr) / 2;
  while (std::time(nullptr) / 2 == firstStep) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Result second =
      mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "elsewhere" / "deeper" / "b"), epoch + " TZ=JST-9");
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string a = sums(product.tmp / "a");
  ASSERT_EQ(a.size(), 2 * (64 + 2 + 10 + 1));
  EXPECT_EQ(sums(product.tmp / "elsewhere" / "deeper" / "b"), a);

  // Each disk's label takes the newest time of that disk's own files, each
  // file its own, in UTC.
  dos::Fat12ImageDrive disk1(image("a", 1)), disk2(image("a", 2));
  EXPECT_NE(disk1.serialNumber(), disk2.serialNumber());
  // Each serial number is the first four bytes, little-endian, of the
  // SHA-256 (coreutils') of its image with serial number 0.
  for (int k : {1, 2}) {
    const std::string made = readHostFile(image("a", k));
    ASSERT_GT(made.size(), 43u);
    std::string zeroed = made;
    zeroed.replace(39, 4, 4, '\0');
    std::ofstream(product.tmp / "zeroed.img", std::ios::binary) << zeroed;
    const std::string hex = runShell(product.tmp.path(), "sha256sum " + shellQuote(product.tmp / "zeroed.img")).out;
    char serial[9];
    std::snprintf(serial, sizeof serial, "%02x%02x%02x%02x", static_cast<std::uint8_t>(made[39]),
                  static_cast<std::uint8_t>(made[40]), static_cast<std::uint8_t>(made[41]),
                  static_cast<std::uint8_t>(made[42]));
    EXPECT_EQ(hex.substr(0, 8), serial) << "disk " << k;
  }
  std::map<std::string, std::uint32_t> times;
  for (const dos::DirEntry& e : disk1.list({})) times[e.name] = e.time;
  EXPECT_EQ(times, (std::map<std::string, std::uint32_t>{
                       {"160102402", utcDosTime(mkset::testing::kInstallTime + 60)},
                       {"INSTALL.EXE", utcDosTime(mkset::testing::kInstallTime)},
                       {"VIEWER.EXE", utcDosTime(mkset::testing::kInstallTime + 60)}}));

  // Without SOURCE_DATE_EPOCH times are local, so the zone shows.
  Result utc = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "utc"), "TZ=UTC0");
  Result tokyo = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "tokyo"), "TZ=JST-9");
  ASSERT_EQ(utc.status + tokyo.status, 0);
  EXPECT_EQ(sums(product.tmp / "utc"), a);
  EXPECT_NE(sums(product.tmp / "tokyo"), a);

  // A SOURCE_DATE_EPOCH before the sources' times is the time of everything.
  Result clamped = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "clamped"),
                         "SOURCE_DATE_EPOCH=" + std::to_string(mkset::testing::kInstallTime - 3600));
  ASSERT_EQ(clamped.status, 0);
  for (const dos::DirEntry& e : dos::Fat12ImageDrive(image("clamped", 2)).list({}))
    EXPECT_EQ(e.time, utcDosTime(mkset::testing::kInstallTime - 3600)) << e.name;
}

// The creation and access fields (bytes 14 to 19) of the root's entries of
// a 1.44M image, one text per entry in directory order.
std::vector<std::string> creationFields(const std::filesystem::path& image) {
  const std::string bytes = readHostFile(image);
  std::vector<std::string> fields;
  for (std::size_t at = 19 * 512; at < 33 * 512 && at < bytes.size() && bytes[at] != 0; at += 32)
    fields.push_back(bytes.substr(at + 14, 6));
  return fields;
}

std::string packedField(std::uint32_t dosTime) {
  std::string field;
  for (std::uint32_t half : {dosTime & 0xFFFF, dosTime >> 16, dosTime >> 16})
    field += {static_cast<char>(half & 0xFF), static_cast<char>(half >> 8)};
  return field;
}

TEST_F(MksetTest, CreationAndAccessStampsAreWrittenAsTheProfilesDosWritesThem) {
  ASSERT_EQ(mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "dos6"), "TZ=UTC0").status, 0);
  const std::vector<std::string> dos6 = creationFields(image("dos6", 1));
  EXPECT_EQ(dos6, std::vector<std::string>(3, std::string(6, '\0')));

  SampleProduct dos7("DosVersion=7.10\r\n");
  const Result made = runShell(dos7.tmp.path(), std::string("TZ=UTC0 ") + MKSET_EXE + " -q --profile " +
                                                    shellQuote(dos7.profile()) + " 'C:\\DIST\\SAMPLE.DPK' " +
                                                    shellQuote(dos7.tmp / "out"));
  ASSERT_EQ(made.status, 0) << made.err;
  // Written when the disk was, at the time of the disk's own newest file.
  for (int k : {1, 2}) {
    const std::time_t newest = k == 1 ? mkset::testing::kInstallTime + 60 : mkset::testing::kNewestTime;
    const std::vector<std::string> fields = creationFields(dos7.tmp / "out" / ("DISK0" + std::to_string(k) + ".IMG"));
    EXPECT_EQ(fields, std::vector<std::string>(3, packedField(utcDosTime(newest)))) << "disk " << k;
  }
}

// A change to the product, and what it changes in the set.
struct ProductChange {
  const char* what;
  std::function<void(const SampleProduct&)> change;
  const char* comparison;  // mkset --compare's lines
};

class MksetChangeTest : public MksetTest, public ::testing::WithParamInterface<ProductChange> {};

TEST_P(MksetChangeTest, OnlyTheDisksTheChangeReachesDiffer) {
  ASSERT_EQ(mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "old")).status, 0);
  GetParam().change(product);
  const Result r = mkset("-q --compare " + shellQuote(product.tmp / "old") + " 'C:\\DIST\\SAMPLE.DPK' " +
                         shellQuote(product.tmp / "new"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t from = r.out.rfind("DISK01.IMG  ");
  ASSERT_NE(from, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(from), GetParam().comparison);
  // The verdicts are the images' own: the same bytes exactly where "same".
  std::istringstream lines(GetParam().comparison);
  for (std::string image, verdict; lines >> image >> verdict;) {
    const bool same = readHostFile(product.tmp / "old" / image) == readHostFile(product.tmp / "new" / image);
    if (verdict == "same" || verdict == "differs") {
      EXPECT_EQ(same, verdict == "same") << image;
    }
  }
}

using mkset::testing::kInstallTime;
using mkset::testing::putHost;
using tools::testing::pattern;
// Later than every source, the set's newest time until then.
constexpr std::time_t kLater = mkset::testing::kNewestTime + 3600;

INSTANTIATE_TEST_SUITE_P(
    Changes, MksetChangeTest,
    ::testing::Values(
        ProductChange{"Nothing", [](const SampleProduct&) {}, "DISK01.IMG  same\nDISK02.IMG  same\n"},
        ProductChange{"ASourceOfDisk2Touched",
                      [](const SampleProduct& p) { putHost(p.dist() / "viewer.hlp", pattern(700000, 3), kLater); },
                      "DISK01.IMG  same\nDISK02.IMG  differs\n"},
        ProductChange{"ASourceOfDisk1Touched",
                      [](const SampleProduct& p) { putHost(p.dist() / "viewer.exe", pattern(900000, 2), kLater); },
                      "DISK01.IMG  differs\nDISK02.IMG  same\n"},
        ProductChange{"ChangedInItsBlocks",
                      [](const SampleProduct& p) {
                        putHost(p.dist() / "manual.wri", "THE MANUAL\r\n", mkset::testing::kNewestTime);
                      },
                      "DISK01.IMG  same\nDISK02.IMG  differs\n"},
        // Disk 1's label carries the set's byte total.
        ProductChange{"GrownByABlock",
                      [](const SampleProduct& p) {
                        putHost(p.dist() / "manual.wri", std::string(1000, 'm'), mkset::testing::kNewestTime);
                      },
                      "DISK01.IMG  differs\nDISK02.IMG  differs\n"},
        // The rows of disk 2 move onto disk 1.
        ProductChange{"ShrunkSoThatOneDiskHoldsAll",
                      [](const SampleProduct& p) { putHost(p.dist() / "viewer.exe", pattern(100000, 2), kInstallTime + 60); },
                      "DISK01.IMG  differs\nDISK02.IMG  gone\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MksetTest, CompareNeedsAnEarlierSetsFolder) {
  const Result r = mkset("--compare " + shellQuote(product.tmp / "none") + " 'C:\\DIST\\SAMPLE.DPK' " +
                         shellQuote(product.tmp / "new"));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "mkset: --compare " + (product.tmp / "none").string() + ": no such folder\n");
  EXPECT_FALSE(std::filesystem::exists(product.tmp / "new"));
}

TEST_F(MksetTest, TwoRunsAtOnceMakeTheSameSet) {
  const std::string command = std::string(MKSET_EXE) + " -q --profile " + shellQuote(product.profile()) +
                              " 'C:\\DIST\\SAMPLE.DPK' ";
  Result both = runShell(product.tmp.path(), "(" + command + shellQuote(product.tmp / "x") + " >/dev/null & " + command +
                                              shellQuote(product.tmp / "y") + " >/dev/null; b=$?; wait $!; a=$?; echo $a $b)");
  EXPECT_EQ(both.out, "0 0\n") << both.err;
  EXPECT_EQ(sums(product.tmp / "x"), sums(product.tmp / "y"));
  EXPECT_EQ(sums(product.tmp / "x").size(), 2 * (64 + 2 + 10 + 1));
}

// The names in a folder, hidden ones too, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The set's files in a folder: its images and SHA256SUMS.
std::vector<std::string> setFilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const std::string& name : namesIn(dir))
    if (name == "SHA256SUMS" || (name.size() > 4 && name.substr(name.size() - 4) == ".IMG")) names.push_back(name);
  return names;
}

// What another program writes into the output folder while mkset makes its
// set there; it returns the names it wrote.
struct OtherWriter {
  const char* name;
  std::function<std::vector<std::string>(const std::filesystem::path& outDir)> write;
  friend void PrintTo(const OtherWriter& c, std::ostream* os) { *os << c.name; }
};

class MksetOutdirTest : public MksetTest, public ::testing::WithParamInterface<OtherWriter> {};

// The other program writes as soon as mkset has begun to write into the
// folder: mkset moves nothing in, leaves what the other wrote as it was, and
// leaves nothing of its own.
TEST_P(MksetOutdirTest, AnotherWriterMeanwhileNeverMakesAMixedSet) {
  const std::filesystem::path out = product.tmp / "out";
  std::filesystem::create_directories(out);
  std::ofstream(out / "KEEP.TXT") << "mine";
  std::atomic<bool> done{false};
  std::vector<std::string> written;
  std::map<std::string, std::string> contents;
  std::thread other([&] {
    while (!done && namesIn(out).size() == 1) std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (done) return;
    written = GetParam().write(out);
    for (const std::string& name : written) contents[name] = readHostFile(out / name);
  });
  Result r = mkset("'C:\\DIST\\SAMPLE.DPK' " + shellQuote(out));
  done = true;
  other.join();
  ASSERT_FALSE(written.empty()) << "mkset wrote nothing into " << out;
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("mkset: " + out.string() + " came to hold " + written.front() + " while the set was made", 0),
            0u)
      << r.err;
  std::vector<std::string> expected = written;
  expected.push_back("KEEP.TXT");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(out), expected);
  for (const std::string& name : written) EXPECT_EQ(readHostFile(out / name), contents[name]) << name;
  // A set made once the folder is its own again.
  for (const std::string& name : written) std::filesystem::remove(out / name);
  Result again = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(out));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(namesIn(out), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG", "KEEP.TXT", "SHA256SUMS"}));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, MksetOutdirTest,
    ::testing::Values(
        // dosbatch's drive A: over the same folder, putting in its next blank.
        OtherWriter{"BlankOfAnotherFloppyDrive",
                    [](const std::filesystem::path& out) {
                      dos::FloppyDrive drive(out);
                      return std::vector<std::string>{drive.insertNextBlank()};
                    }},
        // An image made by name, never replacing one.
        OtherWriter{"ImageDisk02",
                    [](const std::filesystem::path& out) {
                      const int fd = ::open((out / "DISK02.IMG").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                      if (fd < 0) return std::vector<std::string>{};
                      EXPECT_EQ(::write(fd, "other", 5), 5);
                      ::close(fd);
                      return std::vector<std::string>{"DISK02.IMG"};
                    }},
        OtherWriter{"SumsOfAnotherSet",
                    [](const std::filesystem::path& out) {
                      std::ofstream(out / "SHA256SUMS") << "0000  OTHER.IMG\n";
                      return std::vector<std::string>{"SHA256SUMS"};
                    }}),
    [](const ::testing::TestParamInfo<OtherWriter>& i) { return std::string(i.param.name); });

// Two runs into one folder at once: one makes the set, the other refuses,
// and the folder holds that one set.
TEST_F(MksetTest, TwoRunsIntoOneFolderMakeOneSet) {
  const std::filesystem::path out = product.tmp / "out";
  const std::string command = std::string(MKSET_EXE) + " -q --profile " + shellQuote(product.profile()) +
                              " 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(out) + " >/dev/null";
  for (int round = 0; round < 5; ++round) {
    std::filesystem::remove_all(out);
    Result both = runShell(product.tmp.path(), "(" + command + " & " + command + "; b=$?; wait $!; a=$?; echo $a $b)");
    EXPECT_TRUE(both.out == "0 1\n" || both.out == "1 0\n") << both.out << both.err;
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG", "SHA256SUMS"}));
    EXPECT_EQ(runShell(product.tmp.path(), "cd " + shellQuote(out) + " && sha256sum -c --quiet SHA256SUMS").status, 0);
    EXPECT_EQ(mkset("--verify 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(out / "DISK01.IMG") + " " + shellQuote(out / "DISK02.IMG"))
                  .status,
              0);
  }
}

// What a maker killed with its guard while it moved its set in leaves: its
// private folder, with the journal of the files it moved. The next run takes
// back those files that are still the ones moved, keeps every other file,
// and leaves the private folder of a maker that is still at work.
TEST_F(MksetTest, TheNextRunTakesBackWhatADeadMakerMovedIn) {
  const std::filesystem::path out = product.tmp / "out";
  const std::filesystem::path dead = out / ".mkset-999999-1", alive = out / ".mkset-999999-2";
  std::filesystem::create_directories(dead / "set");
  std::filesystem::create_directories(alive / "set");
  std::ofstream(out / "DISK01.IMG") << "moved in";
  std::ofstream(out / "DISK02.IMG") << "made by another";
  struct stat moved {};
  ASSERT_EQ(::stat((out / "DISK01.IMG").c_str(), &moved), 0);
  // DISK02.IMG is listed with an inode that is not its own.
  std::ofstream(dead / "journal") << moved.st_dev << " " << moved.st_ino << " DISK01.IMG\n"
                                  << moved.st_dev << " " << moved.st_ino + 1000000 << " DISK02.IMG\n";
  const int held = ::open(alive.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Result r = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(out));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkset: " + out.string() +
                       " already holds images (DISK02.IMG): a set is made into a folder without any, so that its "
                       "images are the set's alone.\n");
  EXPECT_EQ(namesIn(out), (std::vector<std::string>{".mkset-999999-2", "DISK02.IMG"}));
  EXPECT_EQ(readHostFile(out / "DISK02.IMG"), "made by another");
  ::close(held);
}

// mkset killed at each of its renames, unlinks and syncs and at some of
// its writes: the folder holds the whole set or none of it, and the next
// run into it makes the set and leaves no private folder behind.
TEST_F(MksetTest, KilledAtAnyPointLeavesAWholeSetOrNone) {
  if (runShell(product.tmp.path(), "strace -f -qq -o /dev/null true").status != 0)
    GTEST_SKIP() << "strace cannot trace here";
  const std::filesystem::path out = product.tmp / "out";
  // LeakSanitizer cannot work under a tracer: a sanitizer build's mkset
  // runs here without it (the other sanitizers stay on).
  const std::string run = "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
                          std::string(MKSET_EXE) + " -q --profile " + shellQuote(product.profile()) +
                          " 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(out) + " >/dev/null";
  // How often a run makes each call, once the output folder exists (so
  // that the start sweeps it).
  std::filesystem::create_directories(out);
  const std::filesystem::path counts = product.tmp / "counts.txt";
  const std::string calls = "rename,renameat,renameat2,link,linkat,unlink,unlinkat,write,pwrite64,fsync";
  ASSERT_EQ(runShell(product.tmp.path(), "strace -f -c -U calls,name -o " + shellQuote(counts) + " -e trace=" + calls + " " +
                                          run).status,
            0);
  std::map<std::string, int> count;
  {
    std::istringstream table(readHostFile(counts));
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      int n = 0;
      std::string name;
      if (fields >> n >> name) count[name] += n;
    }
  }
  ASSERT_GT(count["renameat2"], 0) << readHostFile(counts);
  std::vector<std::pair<std::string, int>> points;
  for (const char* name : {"renameat2", "unlinkat", "unlink", "fsync", "linkat"})
    for (int k = 1; k <= count[name]; ++k) points.push_back({name, k});
  for (const char* name : {"write", "pwrite64"})
    for (int k = 1; k <= count[name]; k += std::max(1, count[name] / 6)) points.push_back({name, k});

  int killed = 0;
  for (const auto& [name, k] : points) {
    SCOPED_TRACE(name + " " + std::to_string(k));
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::ofstream(out / "KEEP.TXT") << "mine";
    Result r = runShell(product.tmp.path(), "strace -f -qq -o /dev/null -e trace=" + name + " -e inject=" + name +
                                             ":signal=KILL:when=" + std::to_string(k) + " " + run);
    if (r.status == 0) continue;  // this run made fewer such calls
    ++killed;
    // All of the set, or none of it.
    const std::vector<std::string> left = setFilesIn(out);
    if (!left.empty()) {
      EXPECT_EQ(left, (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG", "SHA256SUMS"}));
      EXPECT_EQ(runShell(product.tmp.path(), "cd " + shellQuote(out) + " && sha256sum -c --quiet SHA256SUMS").status, 0);
      for (const std::string& f : left) std::filesystem::remove(out / f);
    }
    Result next = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(out));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG", "KEEP.TXT", "SHA256SUMS"}));
    EXPECT_EQ(runShell(product.tmp.path(), "cd " + shellQuote(out) + " && sha256sum -c --quiet SHA256SUMS").status, 0);
  }
  EXPECT_GT(killed, 10);
}

TEST_F(MksetTest, TheMsDos5EndingEndsAtTheSecondPassAsCtrlCWould) {
  SampleProduct dos5("DosVersion=5.0\r\n");
  Result r = runShell(dos5.tmp.path(), std::string(MKSET_EXE) + " --profile " + shellQuote(dos5.profile()) +
                                        " 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(dos5.tmp / "out"));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string batch = readHostFile(dos5.dist() / "SAMPLE.BAT");
  EXPECT_EQ(batch.substr(batch.size() - 47), "Echo Press <Ctrl> C to exit or...\r\nGoto Start\r\n");
  // One set: no third disk begun.
  EXPECT_TRUE(std::filesystem::exists(dos5.tmp / "out" / "DISK02.IMG"));
  EXPECT_FALSE(std::filesystem::exists(dos5.tmp / "out" / "DISK03.IMG"));
  // The disks are those of the CHOICE ending's batch.
  Result six = mkset("-q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "six"));
  EXPECT_EQ(six.out, r.out);
}

// Refusals: nothing is made, and the reason is the builder's.
struct RefusalCase {
  // Becomes part of the gtest test name, so it must be unique and made of letters and digits. The
  // test body also uses it to recognise OutdirHoldsImages.
  const char* name;
  // Changes the sample before the run; null leaves it as it is.
  std::function<void(SampleProduct&)> prepare;
  // The test adds the output folder after these as one more operand.
  std::string args;
  int status;
  std::vector<std::string> errLines;  // lines standard error starts with, in order
  // Whether SAMPLE.BAT exists afterwards, which tells a refusal by the checks from a batch that
  // was written and then failed.
  bool batchWritten;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class MksetRefusalTest : public MksetTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MksetRefusalTest, NothingIsMadeAndTheReasonIsGiven) {
  const RefusalCase& c = GetParam();
  std::filesystem::remove(product.dist() / "SAMPLE.BAT");
  if (c.prepare) c.prepare(product);
  std::filesystem::create_directories(product.tmp / "out");
  std::ofstream(product.tmp / "out" / "KEEP.TXT") << "mine";
  Result r = mkset(c.args + " " + shellQuote(product.tmp / "out"));
  EXPECT_EQ(r.status, c.status) << r.err;
  std::istringstream err(r.err);
  std::string line;
  for (const std::string& start : c.errLines) {
    std::getline(err, line);
    EXPECT_EQ(line.substr(0, start.size()), start);
  }
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(product.tmp / "out")) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  if (std::string(c.name) == "OutdirHoldsImages") {
    EXPECT_EQ(left, (std::vector<std::string>{"KEEP.TXT", "OLD.img"}));
    EXPECT_EQ(readHostFile(product.tmp / "out" / "OLD.img"), "old");
  } else {
    EXPECT_EQ(left, std::vector<std::string>{"KEEP.TXT"});
  }
  EXPECT_EQ(std::filesystem::exists(product.dist() / "SAMPLE.BAT"), c.batchWritten);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MksetRefusalTest,
    ::testing::Values(
        RefusalCase{"InstallerNotOnDiskOne",
                    [](SampleProduct& p) {
                      p.saveProject("SAMPLE", {"C:\\DIST\\viewer.exe", "C:\\DIST\\viewer.hlp", "C:\\DIST\\install.exe"},
                                    {"Y", "N", "N"});
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: Install.Exe is not on Disk 1, Continue? (no install.exe row lies on disk 1; "
                     "--arrange=DOSPATH puts it first, --no-installer makes the set without it)"},
                    false},
        RefusalCase{"OutdirHoldsImages",
                    [](SampleProduct& p) {
                      std::filesystem::create_directories(p.tmp / "out");
                      std::ofstream(p.tmp / "out" / "OLD.img") << "old";
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1, {"mkset: "}, false},
        RefusalCase{"UnusablePath",
                    [](SampleProduct& p) {
                      std::ofstream(p.dist() / "50%.txt") << "half";
                      p.saveProject("SAMPLE", {"C:\\DIST\\install.exe", "C:\\DIST\\50%.txt"}, {"N", "N"});
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: Row 2 (C:\\DIST\\50%.txt) cannot be copied by the batch: its path names no file, or "
                     "holds a character that DOS would read as part of the command."},
                    false},
        RefusalCase{"SourceGone",
                    [](SampleProduct& p) { std::filesystem::remove(p.dist() / "viewer.hlp"); },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: Some files included in the Diskpack are no longer valid.",
                     "mkset: Row 3 (C:\\DIST\\viewer.hlp): the file cannot be opened or read, so the set would lack it."},
                    false},
        RefusalCase{"EmptyProject", [](SampleProduct& p) { p.saveProject("SAMPLE", {}, {}); },
                    "'C:\\DIST\\SAMPLE.DPK'", 3, {"mkset: '' is not a valid integer value."}, false},
        RefusalCase{"NoProject", nullptr, "'C:\\DIST\\NONE.DPK'", 3, {"mkset: C:\\DIST\\NONE.DPK: File not found."}, false},
        // A hand-written list that copies two more files named INSTALL.EXE
        // onto disk 2, the first made read-only: they are never installed,
        // so the builder lets them be, and DOS's COPY refuses the second.
        RefusalCase{"BatchStops",
                    [](SampleProduct& p) {
                      for (const char* dir : {"OLD1", "OLD2"}) {
                        std::filesystem::create_directories(p.dist() / dir);
                        std::ofstream(p.dist() / dir / "INSTALL.EXE") << "old installer";
                      }
                      p.saveProject("SAMPLE", {"C:\\DIST\\install.exe", "C:\\DIST\\viewer.exe",
                                               "C:\\DIST\\viewer.hlp", "C:\\DIST\\OLD1\\INSTALL.EXE",
                                               "C:\\DIST\\OLD2\\INSTALL.EXE"},
                                    {"N", "Y", "N", "Y", "N"});
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: The copy batch C:\\DIST\\SAMPLE.BAT stopped before it had made the set; the images it "
                     "wrote are removed.",
                     "mkset: the batch's output:"},
                    true},
        RefusalCase{"NoArguments", nullptr, "", 2, {"mkset: which output folder?", "Usage: mkset"}, false},
        RefusalCase{"ThreeOperands", nullptr, "'C:\\DIST\\SAMPLE.DPK' x", 2, {"mkset: one project and one output folder: ", "Usage: mkset"}, false},
        RefusalCase{"UnknownOption", nullptr, "--fast 'C:\\DIST\\SAMPLE.DPK'", 2, {"mkset: unknown option --fast", "Usage: mkset"}, false},
        RefusalCase{"VerifyWithoutImages", nullptr, "--verify", 2, {"mkset: which images?", "Usage: mkset"}, false},
        RefusalCase{"NoSuchFormat", nullptr, "--format 1.4M 'C:\\DIST\\SAMPLE.DPK' out", 2,
                    {"mkset: --format 1.4M: no floppy format; one of 360K, 1.2M, 720K, 1.44M, 2.88M", "Usage: mkset"},
                    false},
        RefusalCase{"VerifyNoInstaller", nullptr, "--verify --no-installer 'C:\\DIST\\SAMPLE.DPK'", 2,
                    {"mkset: --verify takes no --no-installer", "Usage: mkset"}, false},
        RefusalCase{"FileLargerThanAFloppy",
                    [](SampleProduct& p) {
                      std::ofstream(p.dist() / "big.dat").close();
                      std::filesystem::resize_file(p.dist() / "big.dat", 1600000);
                      p.saveProject("SAMPLE", {"C:\\DIST\\install.exe", "C:\\DIST\\viewer.exe",
                                               "C:\\DIST\\big.dat", "C:\\DIST\\manual.wri"},
                                    {"N", "Y", "N", "Y"});
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: Disk 2 holds Row 3 (C:\\DIST\\big.dat) alone: the file is 1600000 bytes, more than "
                     "the 1457664 a 1.44M floppy holds."},
                    false},
        // 120 files of 1500 blocks, no two of which share a disk.
        RefusalCase{"MoreThan99Disks",
                    [](SampleProduct& p) {
                      std::vector<std::string> paths{"C:\\DIST\\install.exe"};
                      for (int i = 0; i < 120; ++i) {
                        const std::string name = "f" + std::to_string(i) + ".dat";
                        std::ofstream(p.dist() / name).close();
                        std::filesystem::resize_file(p.dist() / name, 1500 * 512 - 1);
                        paths.push_back("C:\\DIST\\" + name);
                      }
                      p.saveProject("SAMPLE", paths, std::vector<std::string>(paths.size(), "N"));
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: The project needs 120 disks of 1.44M. The label of disk 1 can tell the installer at "
                     "most 99 disks, so the copy batch is not written. In another order its files could go on as "
                     "few as 64 disks of 1.44M: \"Arrange for fewest disks\" in the project list's menu (mkset --arrange) orders them "
                     "for the fewest disks."},
                    false},
        // A path list written by hand: the installer copies both disks into
        // one folder, where one file would replace the other.
        RefusalCase{"TwoRowsOfOneName",
                    [](SampleProduct& p) {
                      std::filesystem::create_directories(p.dist() / "OLD");
                      std::ofstream(p.dist() / "OLD" / "VIEWER.EXE") << "old viewer";
                      p.saveProject("SAMPLE", {"C:\\DIST\\install.exe", "C:\\DIST\\viewer.exe",
                                               "C:\\DIST\\viewer.hlp", "C:\\DIST\\OLD\\VIEWER.EXE"},
                                    {"N", "Y", "N", "Y"});
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: Rows 2 (C:\\DIST\\viewer.exe) and 4 (C:\\DIST\\OLD\\VIEWER.EXE) are both VIEWER.EXE on "
                     "the disks, and one would replace the other. Rename one of the files."},
                    false},
        RefusalCase{"FileOfFourGibibytes",
                    [](SampleProduct& p) {
                      std::ofstream(p.dist() / "huge.dat").close();
                      std::filesystem::resize_file(p.dist() / "huge.dat", 4294967296ull);
                      p.saveProject("SAMPLE", {"C:\\DIST\\install.exe", "C:\\DIST\\huge.dat"}, {"N", "N"});
                    },
                    "'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: Some files included in the Diskpack are no longer valid.",
                     "C:\\DIST\\huge.dat is 4294967296 bytes. The builder counts files of up to 2147483647 bytes",
                     "mkset: Row 2: C:\\DIST\\huge.dat is 4294967296 bytes."},
                    false},
        RefusalCase{"VerifyArrange", nullptr, "--verify --arrange='C:\\DIST\\A' 'C:\\DIST\\SAMPLE.DPK'", 2,
                    {"mkset: --verify takes no --arrange", "Usage: mkset"}, false},
        // The extension rule makes SAMPLE.DPK of it, and the lists of the
        // project would be overwritten by the arranged ones.
        RefusalCase{"ArrangeOntoTheProject", nullptr, "--arrange='c:\\dist\\sample.x' 'C:\\DIST\\SAMPLE.DPK'", 1,
                    {"mkset: --arrange=c:\\dist\\sample.x names the project C:\\DIST\\SAMPLE.DPK itself"}, false}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Rows the re-pack cannot measure, each named with its fault before
// anything is planned: alone in the project (where the plan would read the
// blank disk count), as row 3 of a project arranged with --arrange (the
// user's own row number, and nothing saved), and as row 3 at --verify.
struct RowFaultCase {
  const char* name;
  std::string path;  // the row as the path list holds it
  std::function<void(SampleProduct&)> prepare;
  // The fault after "Row N (path): "; {tmp} stands for the product's folder.
  std::string fault;
  friend void PrintTo(const RowFaultCase& c, std::ostream* os) { *os << c.name; }
};

class MksetRowFaultTest : public MksetTest, public ::testing::WithParamInterface<RowFaultCase> {};

TEST_P(MksetRowFaultTest, TheRowAndItsFaultAreNamed) {
  const RowFaultCase& c = GetParam();
  if (c.prepare) c.prepare(product);
  std::string fault = c.fault;
  for (std::size_t at; (at = fault.find("{tmp}")) != std::string::npos;) fault.replace(at, 5, product.tmp.path().string());
  std::string shown;
  for (unsigned char ch : c.path) shown += ch < 32 ? std::string{'^', static_cast<char>(ch + 64)} : std::string(1, static_cast<char>(ch));
  const auto line = [&](int row) { return "Row " + std::to_string(row) + " (" + shown + "): " + fault; };
  std::filesystem::remove(product.dist() / "SAMPLE.BAT");

  product.saveProject("SAMPLE", {c.path}, {"N"});
  Result alone = mkset("'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  EXPECT_EQ(alone.status, 1) << alone.err;
  EXPECT_NE(alone.err.find("\nmkset: " + line(1) + "\n"), std::string::npos) << alone.err;

  product.saveProject("SAMPLE", {"C:\\DIST\\install.exe", "C:\\DIST\\viewer.exe", c.path, "C:\\DIST\\manual.wri"},
                      {"N", "Y", "N", "Y"});
  Result arranged = mkset("--arrange='C:\\DIST\\ARR' 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  EXPECT_EQ(arranged.status, 1) << arranged.err;
  EXPECT_NE(arranged.err.find("mkset: " + line(3) + "\n"), std::string::npos) << arranged.err;
  EXPECT_FALSE(std::filesystem::exists(product.dist() / "ARR.DPK"));

  Result verified = mkset("--verify 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "DISK01.IMG"));
  EXPECT_EQ(verified.status, 1) << verified.err;
  EXPECT_EQ(verified.out, "C:\\DIST\\SAMPLE.DPK: " + line(3) + "\n");

  EXPECT_FALSE(std::filesystem::exists(product.tmp / "out"));
  EXPECT_FALSE(std::filesystem::exists(product.dist() / "SAMPLE.BAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MksetRowFaultTest,
    ::testing::Values(
        RowFaultCase{"ClimbsAboveTheRoot", "C:\\..\\..\\etc\\passwd", nullptr,
                     "its \"..\" climbs above C:\\, the root of its drive, so it names no file of the machine. "
                     "Correct the path or delete the row."},
        RowFaultCase{"RelativeAboveTheRoot", "..\\..\\etc\\passwd", nullptr,
                     "its \"..\" climbs above C:\\, the root of its drive, so it names no file of the machine. "
                     "Correct the path or delete the row."},
        RowFaultCase{"LinkOutOfTheDrive", "C:\\DIST\\passwd.txt",
                     [](SampleProduct& p) {
                       std::ofstream(p.tmp / "secret.txt") << "not on the drive";
                       std::filesystem::create_symlink(p.tmp / "secret.txt", p.dist() / "passwd.txt");
                     },
                     "on the host it is the symbolic link {tmp}/c/DIST/passwd.txt to {tmp}/secret.txt, outside the "
                     "host folder of drive C:, and the machine follows no link out of a drive's folder. Copy the "
                     "file onto the drive or delete the row."},
        RowFaultCase{"LinkToNothing", "C:\\DIST\\gone.txt",
                     [](SampleProduct& p) {
                       std::filesystem::create_symlink(p.dist() / "never.txt", p.dist() / "gone.txt");
                     },
                     "on the host it is the symbolic link {tmp}/c/DIST/gone.txt, which leads to no file. Put the file "
                     "back or delete the row."},
        RowFaultCase{"NoSuchDrive", "Q:\\SETUP\\README.TXT", nullptr,
                     "the machine has no drive Q:, so the set would lack the file. Correct the path or delete the "
                     "row."},
        RowFaultCase{"AFolder", "C:\\DIST\\", nullptr,
                     "it names the folder C:\\DIST, not a file. Name a file or delete the row."},
        RowFaultCase{"AFolderWithoutBackslash", "c:\\windows", nullptr,
                     "it names the folder C:\\WINDOWS, not a file. Name a file or delete the row."},
        RowFaultCase{"ControlCharacter", "C:\\DIST\\viewer\t.exe", nullptr,
                     "the path holds the control character ^I (code 9), which no DOS path holds. Correct the path "
                     "or delete the row."},
        RowFaultCase{"NotADosName", "C:\\DIST\\VIEWER.EXE.OLD", nullptr,
                     "DOS takes \"VIEWER.EXE.OLD\" in it for no name (it holds a character or a wildcard no DOS name "
                     "may hold, a second \".\", or nothing before its \".\"), so no file of the machine has this "
                     "path. Rename the file or delete the row."},
        RowFaultCase{"Wildcard", "C:\\DIST\\*.EXE", nullptr,
                     "DOS takes \"*.EXE\" in it for no name (it holds a character or a wildcard no DOS name may hold, "
                     "a second \".\", or nothing before its \".\"), so no file of the machine has this path. Rename "
                     "the file or delete the row."},
        RowFaultCase{"Empty", "", nullptr, "the row names no file. Delete the row."},
        // MkBatch's own words.
        RowFaultCase{"Missing", "C:\\DIST\\gone.exe", nullptr,
                     "the file cannot be opened or read, so the set would lack it. Put the file back or delete the "
                     "row."}),
    [](const ::testing::TestParamInfo<RowFaultCase>& i) { return std::string(i.param.name); });

// A project whose installer lies on its last disk: arranged, it is saved
// beside the user's, the batch beside it, and the set made from it is the
// one --verify of the arranged project accepts.
TEST_F(MksetTest, ArrangeSavesTheArrangedProjectAndMakesItsSet) {
  product.saveProject("SAMPLE", {"C:\\DIST\\viewer.exe", "C:\\DIST\\viewer.hlp", "C:\\DIST\\manual.wri",
                                 "C:\\DIST\\install.exe"},
                      {"Y", "N", "Y", "N"});
  std::filesystem::remove(product.dist() / "SAMPLE.BAT");
  const std::string mine = readHostFile(product.dist() / "SAMPLE.BL1");
  Result r = mkset("--arrange='C:\\DIST\\ARR' 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "mkset: the arranged project is C:\\DIST\\ARR.DPK\nmkset: 2 disks made in " +
                       (product.tmp / "out").string() + "\n");
  EXPECT_EQ(readHostFile(product.dist() / "SAMPLE.BL1"), mine);
  EXPECT_FALSE(std::filesystem::exists(product.dist() / "SAMPLE.BAT"));
  EXPECT_TRUE(std::filesystem::exists(product.dist() / "ARR.BAT"));
  EXPECT_EQ(readHostFile(product.dist() / "ARR.DPK"), readHostFile(product.dist() / "SAMPLE.DPK"));
  const std::string arranged = readHostFile(product.dist() / "ARR.BL1");
  EXPECT_EQ(arranged.rfind("C:\\DIST\\install.exe\r\n", 0), 0u) << arranged;
  // Each row keeps its flag.
  std::istringstream paths(arranged), flags(readHostFile(product.dist() / "ARR.BL2"));
  const std::map<std::string, std::string> flagOf{{"C:\\DIST\\viewer.exe\r", "Y"}, {"C:\\DIST\\viewer.hlp\r", "N"},
                                                  {"C:\\DIST\\manual.wri\r", "Y"}, {"C:\\DIST\\install.exe\r", "N"}};
  for (std::string path, flag; std::getline(paths, path) && std::getline(flags, flag);)
    EXPECT_EQ(flag, flagOf.at(path) + "\r") << path;
  Result verified = mkset("--verify 'C:\\DIST\\ARR.DPK' " + shellQuote(image("out", 1)) + " " + shellQuote(image("out", 2)));
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_EQ(mkset("--verify 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(image("out", 1)) + " " + shellQuote(image("out", 2))).status,
            1);
}

// The set is made for the project's own format, or for --format in its
// place; the sample's viewer.exe (900000 bytes) fits no 720K disk.
TEST_F(MksetTest, FormatOverridesTheProjectsOwnAndArrangeRecordsIt) {
  const std::string tooLarge = "mkset: Disk 2 holds Row 2 (C:\\DIST\\viewer.exe) alone: the file is 900000 bytes, "
                               "more than the 730112 a 720K floppy holds.";
  Result r = mkset("--format 720K 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(tooLarge), std::string::npos) << r.err;

  const std::string sample = readHostFile(product.dist() / "SAMPLE.DPK");
  std::ofstream(product.dist() / "SAMPLE.DPK", std::ios::binary | std::ios::trunc) << "Sample Viewer\r\nx\r\n2";
  r = mkset("'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(tooLarge), std::string::npos) << r.err;
  r = mkset("-q --format 1.44m 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 30), "DISK01.IMG  label 160102402  s");

  // The arranged project is saved with the format, before the set is refused.
  r = mkset("--format 720K --arrange='C:\\DIST\\ARR' 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out2"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readHostFile(product.dist() / "ARR.DPK"), "Sample Viewer\r\n3.5\"  -  720K\r\n2");

  // A project file without an index chose no format: arranged, it is saved
  // with -1, not the 0 it reads as.
  std::ofstream(product.dist() / "SAMPLE.DPK", std::ios::binary | std::ios::trunc) << "Sample Viewer\r\nx\r\n";
  r = mkset("-q --arrange='C:\\DIST\\ARR' 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out3"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readHostFile(product.dist() / "ARR.DPK"), "Sample Viewer\r\nx\r\n-1");

  // --verify packs for --format too, and an image of another format is a fault.
  std::ofstream(product.dist() / "SAMPLE.DPK", std::ios::binary | std::ios::trunc) << sample;
  Result verified = mkset("--verify --format 2.88M 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(image("out", 1)) + " " +
                          shellQuote(image("out", 2)));
  EXPECT_EQ(verified.status, 1);
  EXPECT_EQ(verified.out, image("out", 1).string() + ": is 1474560 bytes long; a 2.88M disk image has 2949120\n" +
                              image("out", 2).string() + ": the set has 1 disk, this image is one more\n");

  // Made for 2.88M, the set is one image of that format, which --verify
  // takes for the set at 2.88M only.
  r = mkset("-q --format 2.88M 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "big"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::filesystem::file_size(image("big", 1)), 2949120u);
  EXPECT_FALSE(std::filesystem::exists(image("big", 2)));
  EXPECT_EQ(runShell(product.tmp.path(), "fsck.fat -n " + shellQuote(image("big", 1))).status, 0);
  EXPECT_EQ(mkset("--verify --format 2.88M 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(image("big", 1))).status, 0);
  verified = mkset("--verify 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(image("big", 1)));
  EXPECT_EQ(verified.status, 1);
  EXPECT_EQ(verified.out.rfind(image("big", 1).string() + ": is 2949120 bytes long; a 1.44M disk image has 1474560\n", 0),
            0u)
      << verified.out;
}

TEST_F(MksetTest, NoInstallerMakesTheSetTheBuilderWouldAskAbout) {
  product.saveProject("SAMPLE", {"C:\\DIST\\viewer.exe", "C:\\DIST\\viewer.hlp"}, {"Y", "N"});
  Result r = mkset("--no-installer -q 'C:\\DIST\\SAMPLE.DPK' " + shellQuote(product.tmp / "out"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 30), "DISK01.IMG  label 160051202  s");
}

TEST_F(MksetTest, HelpAndVersionGoToStandardOutput) {
  Result help = mkset("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mkset [--profile FILE] [--no-installer] [--arrange=DOSPATH] [--compare OLDDIR]\n", 0),
            0u);
  EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
  EXPECT_EQ(help.err, "");
  Result version = mkset("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("mkset (Vela Diskpack) ", 0), 0u);
}

}  // namespace
