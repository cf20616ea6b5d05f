#include "platform/dos/fat12/fat12_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"
#include "platform/dos/testing/temp_folder.h"

namespace dos {
namespace {

using testing::hostBytes;
using testing::pattern;
using testing::putHostBytes;
using testing::readFile;
using testing::setFatEntry;
using testing::ScratchDir;
using testing::writeFile;

// The root directory follows the boot sector and two FATs of 9 sectors: 1 + 2 * 9 = 19. Entries
// are 32 bytes, so kRoot + 32 is the second slot.
constexpr std::size_t kRoot = 19 * 512;
constexpr std::size_t kFat1 = 512, kFat2 = 512 + 9 * 512;
// Sectors left for data: 2880 less 19 before the root directory and 14 for its 224 entries gives
// 2847, numbered as clusters 2 to 2848.
constexpr std::uint32_t kDataBytes = 2847 * 512;

// Turns a DOS error into its code so that a test can compare it; 0 means that nothing was thrown.
// Exceptions of another type pass through and fail the test.
int ioCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const EInOutError& e) {
    return e.errorCode;
  }
  return 0;
}

void setFat(std::string& img, unsigned c, unsigned v) {
  setFatEntry(img, 0, c, v);
  setFatEntry(img, 1, c, v);
}

class Fat12Test : public ::testing::Test {
 protected:
  // Has to stay declared before img, whose initializer uses it.
  ScratchDir dir;
  std::filesystem::path img = dir / "DISK.IMG";
  // No serial number is given here, so it comes from the clock; tests that compare whole images
  // format again with a fixed one.
  void SetUp() override { formatFloppyImage(img); }
};

// The device's stamp tells every change of the file under its name: one
// made in place by another program (here a byte more), and another file put
// in its place, which the device turns to (its sectors are read from that
// one); the file unchanged gives the same stamp.
TEST(HostSectorDeviceTest, ItsStampFollowsTheFileUnderItsName) {
  TempFolder folder;
  const std::filesystem::path image = folder / "DISK01.IMG";
  const auto writeFile = [](const std::filesystem::path& p, char fill) {
    std::ofstream(p, std::ios::binary) << std::string(4 * SectorDevice::kSectorBytes, fill);
  };
  writeFile(image, 'a');
  auto device = HostSectorDevice::open(image);
  const SectorDevice::Stamp first = device->stamp();
  EXPECT_TRUE(first.regular);
  EXPECT_EQ(device->stamp(), first);
  std::ofstream(image, std::ios::binary | std::ios::app) << 'x';
  const SectorDevice::Stamp grown = device->stamp();
  EXPECT_EQ(grown.size, 4 * SectorDevice::kSectorBytes + 1);
  EXPECT_EQ(grown.inode, first.inode);
  writeFile(folder / "NEW.IMG", 'b');
  std::filesystem::rename(folder / "NEW.IMG", image);
  const SectorDevice::Stamp replaced = device->stamp();
  struct stat st {};
  ASSERT_EQ(::stat(image.c_str(), &st), 0);
  EXPECT_EQ(replaced.inode, st.st_ino);
  EXPECT_EQ(replaced.size, 4 * SectorDevice::kSectorBytes);
  EXPECT_EQ(device->stamp(), replaced);
  std::array<char, SectorDevice::kSectorBytes> sector{};
  device->read(0, 1, sector.data());
  EXPECT_EQ(sector[0], 'b');
}

TEST_F(Fat12Test, BlankImageHasTheStandardLayout) {
  std::string b = hostBytes(img);
  ASSERT_EQ(b.size(), kFloppyImageBytes);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xEB);
  EXPECT_EQ(static_cast<unsigned char>(b[510]), 0x55);
  EXPECT_EQ(static_cast<unsigned char>(b[511]), 0xAA);
  EXPECT_EQ(static_cast<unsigned char>(b[21]), 0xF0);
  EXPECT_EQ(static_cast<unsigned char>(b[kFat1]), 0xF0);
  EXPECT_EQ(static_cast<unsigned char>(b[kFat2]), 0xF0);
  EXPECT_EQ(b.substr(54, 8), "FAT12   ");
  // Without a label the boot sector holds this filler text, while the root directory has no label
  // entry, so label() below still answers with an empty string.
  EXPECT_EQ(b.substr(43, 11), "NO NAME    ");
  Fat12ImageDrive d(img);
  EXPECT_TRUE(d.list({}).empty());
  EXPECT_EQ(d.label(), "");
  EXPECT_EQ(d.freeBytes(), kDataBytes);
}

TEST_F(Fat12Test, SerialTimesAndClockAreTheCallersWhenGiven) {
  formatFloppyImage(img, "", 0x12345678u);
  // The serial number is stored low byte first at offset 39.
  EXPECT_EQ(hostBytes(img).substr(39, 4), "\x78\x56\x34\x12");
  Fat12ImageDrive d(img);
  d.setFixedTime(0x5A210000u);
  // The label is set before any file exists and so takes the first root slot, which is why front()
  // below finds it. The fixed time has to be set before this, or the entry would carry the clock's
  // time.
  d.setLabel("VELA");
  d.create({"A.TXT"})->close();
  d.setTime({"A.TXT"}, 0x2A433000u);
  EXPECT_EQ(d.stat({"A.TXT"})->time, 0x2A433000u);
  EXPECT_EQ(d.list({}).front().time, 0x5A210000u);  // the label entry
  EXPECT_THROW(d.setTime({"NONE.TXT"}, 0), EInOutError);
  // Two images written alike with the same clock and serial are alike.
  const std::filesystem::path other = dir / "OTHER.IMG";
  formatFloppyImage(other, "", 0x12345678u);
  Fat12ImageDrive o(other);
  o.setFixedTime(0x5A210000u);
  o.setLabel("VELA");
  o.create({"A.TXT"})->close();
  o.setTime({"A.TXT"}, 0x2A433000u);
  // Equal bytes need the same steps in the same order on both images, since the order decides the
  // slots. Neither image was formatted with a label, so no label time from the clock gets in.
  EXPECT_EQ(hostBytes(img), hostBytes(other));
}

TEST_F(Fat12Test, SerialNumberIsReadAndReplacedInTheBootSectorOnly) {
  formatFloppyImage(img, "VELA", 0x12345678u);
  const std::string before = hostBytes(img);
  {
    Fat12ImageDrive d(img);
    EXPECT_EQ(d.serialNumber(), 0x12345678u);
    d.setSerialNumber(0xCAFEF00Du);
    EXPECT_EQ(d.serialNumber(), 0xCAFEF00Du);
  }
  std::string after = hostBytes(img);
  EXPECT_EQ(after.substr(39, 4), "\x0D\xF0\xFE\xCA");
  // With the four serial bytes put back the images must match completely, which proves that
  // nothing else was written.
  after.replace(39, 4, before.substr(39, 4));
  EXPECT_EQ(after, before);
  EXPECT_EQ(Fat12ImageDrive(img).serialNumber(), 0xCAFEF00Du);
  // A write-protected disk keeps its number.
  Fat12ImageDrive readOnly(std::make_unique<HostSectorDevice>(img, ::open(img.c_str(), O_RDONLY), true));
  EXPECT_THROW(readOnly.setSerialNumber(1), EInOutError);
  EXPECT_EQ(readOnly.serialNumber(), 0xCAFEF00Du);
}

TEST_F(Fat12Test, FilesRoundTripAndPersistInTheHostFile) {
  std::string big = pattern(100000, 2), small = pattern(700, 3);
  {
    Fat12ImageDrive d(img);
    EXPECT_EQ(writeFile(d, {"BIG.DAT"}, big), big.size());
    EXPECT_EQ(writeFile(d, {"SMALL.TXT"}, small), small.size());
    EXPECT_EQ(writeFile(d, {"EMPTY"}, ""), 0u);
  }
  Fat12ImageDrive d(img);  // a fresh open sees what the first wrote
  auto entries = d.list({});
  // The empty file counts as an entry although it owns no cluster.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "BIG.DAT");
  EXPECT_EQ(entries[0].size, big.size());
  EXPECT_EQ(entries[0].attr, faArchive);
  EXPECT_EQ(entries[2].name, "EMPTY");
  EXPECT_EQ(readFile(d, {"BIG.DAT"}), big);
  EXPECT_EQ(readFile(d, {"SMALL.TXT"}), small);
  EXPECT_EQ(readFile(d, {"EMPTY"}), "");
  // 100000 bytes need 196 clusters (195 hold only 99840) and 700 bytes need 2; EMPTY needs none.
  EXPECT_EQ(d.freeBytes(), kDataBytes - (196 + 2) * 512);
}

TEST_F(Fat12Test, SeekOverwriteAndTruncate) {
  Fat12ImageDrive d(img);
  writeFile(d, {"F.BIN"}, pattern(3000));
  {
    auto f = d.open({"F.BIN"}, OpenAccess::ReadWrite);
    f->seek(1000);
    EXPECT_EQ(f->write("XYZ", 3), 3u);
    f->seek(1200);
    EXPECT_EQ(f->write(nullptr, 0), 0u);  // a write of no bytes ends the file there
    EXPECT_EQ(f->size(), 1200u);
    f->close();
  }
  std::string expect = pattern(3000).substr(0, 1200);
  expect.replace(1000, 3, "XYZ");
  EXPECT_EQ(readFile(d, {"F.BIN"}), expect);
  // 3000 bytes took 6 clusters; after the cut to 1200 only 3 remain, so the other 3 must be free
  // again.
  EXPECT_EQ(d.freeBytes(), kDataBytes - 3 * 512);
  // Writing past the end fills the gap with zeros.
  {
    auto f = d.open({"F.BIN"}, OpenAccess::Write);
    f->seek(2000);
    f->write("!", 1);
    f->close();
  }
  std::string grown = readFile(d, {"F.BIN"});
  EXPECT_EQ(grown.size(), 2001u);
  // Bytes 1200 to 1535 lie in the third cluster, which held file data before the cut. Zeroing only
  // newly added clusters would let old bytes show through here.
  EXPECT_EQ(grown.substr(1200, 800), std::string(800, '\0'));
  // Create on an existing file truncates it and frees its clusters.
  d.create({"F.BIN"})->close();
  EXPECT_EQ(d.stat({"F.BIN"})->size, 0u);
  // Checked after the close, because the old file's clusters are freed only once the new entry is
  // stored.
  EXPECT_EQ(d.freeBytes(), kDataBytes);
}

// Reads from anywhere in a file whose clusters are not contiguous (two
// files grown in turns), in chunks that start and end inside clusters.
TEST_F(Fat12Test, ReadsAtAnyPositionFollowAFragmentedChain) {
  Fat12ImageDrive d(img);
  const std::string a = pattern(5000, 2), b = pattern(5000, 3);
  {
    auto fa = d.create({"A.BIN"});
    auto fb = d.create({"B.BIN"});
    for (std::size_t at = 0; at < a.size(); at += 700) {
      // The last round writes 100 bytes, as 5000 = 7 * 700 + 100.
      fa->write(a.data() + at, std::min<std::size_t>(700, a.size() - at));
      fb->write(b.data() + at, std::min<std::size_t>(700, b.size() - at));
    }
    fa->close();
    fb->close();
  }
  auto f = d.open({"A.BIN"}, OpenAccess::Read);
  struct Case {
    std::uint32_t pos;
    std::size_t count, expect;
  };
  // The cases cover a whole cluster, a read across the first boundary (511 and 512), a start on a
  // boundary (1536 = 3 * 512), one ending exactly at the end of the file, one cut short to a
  // single byte, and reads at and beyond the end, which return 0.
  for (const Case& c : {Case{0, 512, 512}, Case{511, 2, 2}, Case{1536, 1000, 1000}, Case{4000, 1000, 1000},
                        Case{4999, 10, 1}, Case{5000, 10, 0}, Case{9000, 10, 0}, Case{700, 4300, 4300}}) {
    std::string got(c.count, '\0');
    f->seek(c.pos);
    ASSERT_EQ(f->read(got.data(), c.count), c.expect) << c.pos;
    if (c.expect > 0) {
      EXPECT_EQ(got.substr(0, c.expect), a.substr(c.pos, c.expect)) << c.pos;
    }
    // A read beyond the end leaves the position where seek put it: after the case at 9000 it is
    // still 9000, not 5000.
    EXPECT_EQ(f->position(), c.pos + c.expect) << c.pos;
  }
  // Chunk after chunk, as a copy reads a file.
  f->seek(0);
  std::string whole, chunk(777, '\0');
  // A return of 0 ends the loop. The file comes as six chunks of 777 and one of 338, so only n
  // bytes of the chunk are appended.
  for (std::size_t n; (n = f->read(chunk.data(), chunk.size())) > 0;) whole.append(chunk, 0, n);
  EXPECT_EQ(whole, a);
  EXPECT_EQ(readFile(d, {"B.BIN"}), b);
}

TEST_F(Fat12Test, DeleteMarksTheEntryAndFreesItsClusters) {
  Fat12ImageDrive d(img);
  writeFile(d, {"A.TXT"}, pattern(2000));
  writeFile(d, {"B.TXT"}, "b");
  d.removeFile({"A.TXT"});
  // 0xE5 in the first name byte marks a deleted entry; A.TXT was the first file on an unlabelled
  // disk and so has the first slot.
  EXPECT_EQ(static_cast<unsigned char>(hostBytes(img)[kRoot]), 0xE5);
  EXPECT_FALSE(d.stat({"A.TXT"}));
  EXPECT_EQ(d.list({}).size(), 1u);
  EXPECT_EQ(d.freeBytes(), kDataBytes - 512);
  EXPECT_EQ(ioCode([&] { d.removeFile({"A.TXT"}); }), kFileNotFound);
  writeFile(d, {"C.TXT"}, "c");  // takes the deleted slot
  EXPECT_EQ(hostBytes(img).substr(kRoot, 5), "C    ");
}

TEST_F(Fat12Test, ReadOnlyFilesRefuseChange) {
  Fat12ImageDrive d(img);
  writeFile(d, {"R.TXT"}, "keep");
  d.setAttr({"R.TXT"}, faReadOnly | faArchive);
  EXPECT_EQ(d.stat({"R.TXT"})->attr, faReadOnly | faArchive);
  EXPECT_EQ(ioCode([&] { d.open({"R.TXT"}, OpenAccess::Write); }), kAccessDenied);
  EXPECT_EQ(ioCode([&] { d.create({"R.TXT"}); }), kAccessDenied);
  EXPECT_EQ(ioCode([&] { d.removeFile({"R.TXT"}); }), kAccessDenied);
  // Also shows that the refused create did not truncate the file.
  EXPECT_EQ(readFile(d, {"R.TXT"}), "keep");
  EXPECT_EQ(ioCode([&] { d.setAttr({"NONE"}, 0); }), kFileNotFound);
  EXPECT_EQ(ioCode([&] { d.open({"NONE"}, OpenAccess::Read); }), kFileNotFound);
}

TEST_F(Fat12Test, NameStartingWithE5IsStoredWith05Escape) {
  // The literal is split because a hex escape takes every hex digit after it: written as one, A, B
  // and C would become part of the escape.
  std::string name = "\xE5" "ABC.TXT";
  {
    Fat12ImageDrive d(img);
    writeFile(d, {name}, "x");
  }
  // A stored first byte of 0xE5 would mean a deleted entry, so 0x05 stands for it on the disk and
  // is turned back when names are listed.
  EXPECT_EQ(static_cast<unsigned char>(hostBytes(img)[kRoot]), 0x05);
  Fat12ImageDrive d(img);
  ASSERT_EQ(d.list({}).size(), 1u);
  EXPECT_EQ(d.list({})[0].name, name);
  EXPECT_EQ(readFile(d, {name}), "x");
}

TEST_F(Fat12Test, DiskFullWritesFewerBytes) {
  Fat12ImageDrive d(img);
  std::string huge = pattern(kDataBytes + 5000);
  EXPECT_EQ(writeFile(d, {"HUGE"}, huge), kDataBytes);
  EXPECT_EQ(d.freeBytes(), 0u);
  // An entry needs no cluster, so the file can still be created on a full disk; only its write
  // moves nothing.
  EXPECT_EQ(writeFile(d, {"MORE"}, "x"), 0u);
  EXPECT_EQ(d.stat({"MORE"})->size, 0u);
  EXPECT_EQ(readFile(d, {"HUGE"}), huge.substr(0, kDataBytes));
  d.removeFile({"HUGE"});
  EXPECT_EQ(writeFile(d, {"MORE"}, "x"), 1u);
}

TEST_F(Fat12Test, FullRootDirectoryRefusesCreate) {
  Fat12ImageDrive d(img);
  d.setLabel("FULL");
  // The label takes one of the 224 root entries, so 223 files fill the directory.
  for (int i = 0; i < 223; ++i) d.create({"F" + std::to_string(i)})->close();
  EXPECT_EQ(ioCode([&] { d.create({"ONEMORE"}); }), kAccessDenied);
  d.removeFile({"F7"});
  EXPECT_NO_THROW(d.create({"ONEMORE"})->close());
}

TEST_F(Fat12Test, LabelIsKeptInRootEntryAndBootSector) {
  Fat12ImageDrive d(img);
  writeFile(d, {"FIRST.TXT"}, "1");
  d.setLabel("140800002");
  d.setLabel("61440003");  // replaces, never adds a second label entry
  std::string b = hostBytes(img);
  EXPECT_EQ(b.substr(43, 11), "61440003   ");
  // FIRST.TXT has slot 0, so the label is in slot 1. Its attribute byte at offset 11 is 0x08, and
  // the zero byte at the start of slot 2 shows that no further entry was used.
  EXPECT_EQ(b.substr(kRoot + 32, 11), "61440003   ");
  EXPECT_EQ(static_cast<unsigned char>(b[kRoot + 32 + 11]), 0x08);
  EXPECT_EQ(static_cast<unsigned char>(b[kRoot + 64]), 0x00);
  EXPECT_EQ(d.label(), "61440003");
  auto entries = d.list({});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].attr, faVolumeID);
  EXPECT_EQ(entries[1].name, "61440003");
  EXPECT_FALSE(d.stat({"61440003"}));  // a label is not a file
  d.setLabel("abcdefghijklmn");
  EXPECT_EQ(d.label(), "ABCDEFGHIJK");
  // A character no DOS name may hold is refused with the same code as a bad path.
  EXPECT_EQ(ioCode([&] { d.setLabel("A*B"); }), kPathNotFound);
  d.setLabel("");
  EXPECT_EQ(d.label(), "");
  EXPECT_EQ(hostBytes(img).substr(43, 11), "NO NAME    ");
}

TEST_F(Fat12Test, SubdirectoriesHoldFilesAndGrow) {
  Fat12ImageDrive d(img);
  d.makeDir({"SUB"});
  EXPECT_EQ(d.stat({"SUB"})->attr, faDirectory);
  EXPECT_EQ(ioCode([&] { d.makeDir({"SUB"}); }), kAccessDenied);
  EXPECT_EQ(ioCode([&] { d.makeDir({"NONE", "X"}); }), kPathNotFound);
  // A cluster holds 512 / 32 = 16 entries. With the "." and ".." entries, 20 files need 22, so the
  // directory must grow by a second cluster, and the fresh drive below must follow its chain.
  for (int i = 0; i < 20; ++i) writeFile(d, {"SUB", "F" + std::to_string(i) + ".TXT"}, pattern(10, i));
  Fat12ImageDrive again(img);
  auto entries = again.list({"SUB"});
  // The "." and ".." entries are not reported, otherwise this would be 22.
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries[19].name, "F19.TXT");
  EXPECT_EQ(readFile(again, {"SUB", "F19.TXT"}), pattern(10, 19));
  EXPECT_EQ(ioCode([&] { again.list({"F0.TXT"}); }), kPathNotFound);
  EXPECT_EQ(ioCode([&] { again.create({"SUB", "BAD/NAME"}); }), kPathNotFound);
}

TEST_F(Fat12Test, OpenFileSeesTheWritesOfAnother) {
  Fat12ImageDrive d(img);
  writeFile(d, {"S.TXT"}, "abc");
  auto reader = d.open({"S.TXT"}, OpenAccess::Read);
  auto writer = d.open({"S.TXT"}, OpenAccess::Write);
  writer->seek(3);
  writer->write("def", 3);
  // The writer is still open: both files share the drive's image, so the new size shows before any
  // close.
  EXPECT_EQ(reader->size(), 6u);
  char buf[8] = {};
  EXPECT_EQ(reader->read(buf, sizeof buf), 6u);
  EXPECT_EQ(std::string(buf, 6), "abcdef");
  d.removeFile({"S.TXT"});
  // A file removed while open fails its next read instead of returning what its clusters held.
  EXPECT_EQ(ioCode([&] { reader->read(buf, 1); }), kFileNotFound);
}

// A file read in order keeps its place in the chain between reads; a chain
// changed meanwhile (here cut and grown again into other clusters) is
// followed anew.
TEST_F(Fat12Test, AReadAfterTheChainChangedFollowsTheNewChain) {
  Fat12ImageDrive d(img);
  writeFile(d, {"A.TXT"}, pattern(4 * 512, 1));
  writeFile(d, {"B.TXT"}, pattern(512, 2));
  auto reader = d.open({"A.TXT"}, OpenAccess::Read);
  std::string got(4 * 512, '\0');
  for (int k = 0; k < 2; ++k) ASSERT_EQ(reader->read(got.data() + k * 512, 512), 512u);  // in its second cluster
  {
    auto writer = d.open({"A.TXT"}, OpenAccess::Write);
    writer->seek(512);
    writer->write("", 0);  // the file ends after its first cluster
    const std::string grown = pattern(3 * 512, 3);
    ASSERT_EQ(writer->write(grown.data(), grown.size()), grown.size());
  }
  ASSERT_EQ(reader->read(got.data() + 2 * 512, 2 * 512), 2u * 512);
  EXPECT_EQ(got.substr(2 * 512), pattern(3 * 512, 3).substr(512));
  EXPECT_EQ(readFile(d, {"B.TXT"}), pattern(512, 2));
}

// A device that counts the sectors read through it.
class CountingDevice : public SectorDevice {
 public:
  // The drive takes ownership of the device, so the count is kept in a variable of the caller,
  // which must outlive the device.
  explicit CountingDevice(std::unique_ptr<SectorDevice> inner, std::uint64_t& reads)
      : inner_(std::move(inner)), reads_(reads) {}
  const std::filesystem::path& path() const override { return inner_->path(); }
  bool readOnly() const override { return inner_->readOnly(); }
  Stamp stamp() override { return inner_->stamp(); }
  void read(std::uint32_t first, std::uint32_t count, void* out) override {
    // Counts sectors, not calls. stamp() passes through uncounted, so looking at the stamp alone
    // leaves the number as it is.
    reads_ += count;
    inner_->read(first, count, out);
  }
  void write(std::uint32_t first, std::uint32_t count, const void* data) override { inner_->write(first, count, data); }
  void flush() override { inner_->flush(); }

 private:
  std::unique_ptr<SectorDevice> inner_;
  std::uint64_t& reads_;
};

// Another program's change of the image is seen at the next operation,
// also one that sets the image's modification time back (as "cp -p" does)
// and one made just after our own write; an image no one has changed since
// it was last looked at is not read again for each operation.
TEST_F(Fat12Test, ChangesOfAnotherProgramAreSeenAndAnUnchangedImageIsNotReadAgain) {
  std::uint64_t reads = 0;
  Fat12ImageDrive d(std::make_unique<CountingDevice>(HostSectorDevice::open(img), reads));
  writeFile(d, {"OURS.TXT"}, pattern(3000));
  struct Case {
    const char* what;
    bool keepTime;  // the other program sets the image's modification time back
    bool settle;    // time passes after our write before the other program's
  } cases[] = {{"just after our write", false, false},
               {"with the time set back", true, true},
               {"later", false, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.settle) {
      ASSERT_TRUE(waitPastLastChange(img));
      d.list({});  // a look after the tick of the last change
    }
    struct stat before {};
    ASSERT_EQ(::stat(img.c_str(), &before), 0);
    const std::string name = "THEIRS" + std::to_string(++n) + ".TXT";
    {
      Fat12ImageDrive other(img);
      writeFile(other, {name}, "theirs");
    }
    if (c.keepTime) {
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, img.c_str(), times, 0), 0);
    }
    EXPECT_EQ(readFile(d, {name}), "theirs");
  }
  // Looked at once more after the tick of the last change, then no more.
  ASSERT_TRUE(waitPastLastChange(img));
  EXPECT_EQ(readFile(d, {"OURS.TXT"}), pattern(3000));
  const std::uint64_t settled = reads;
  auto f = d.open({"OURS.TXT"}, OpenAccess::Read);
  char byte;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(f->read(&byte, 1), 1u);
  f->close();
  for (int i = 0; i < 20; ++i) d.list({});
  EXPECT_EQ(reads, settled);
}

// Opening reads the system area; a file's clusters are read from the host
// when a read first reaches them, and once.
TEST_F(Fat12Test, AFilesClustersAreReadWhenFirstReached) {
  const std::string a = pattern(20000, 1), b = pattern(3000, 2);
  {
    Fat12ImageDrive w(img);
    writeFile(w, {"A.TXT"}, a);
    writeFile(w, {"B.TXT"}, b);
  }
  ASSERT_TRUE(waitPastLastChange(img));
  std::uint64_t reads = 0;
  Fat12ImageDrive d(std::make_unique<CountingDevice>(HostSectorDevice::open(img), reads));
  // The boot sector for the format, then the system area.
  EXPECT_EQ(reads, 1u + kFloppy144.dataStart());
  const std::uint64_t opened = reads;
  const auto clustersOf = [](const std::string& s) { return (s.size() + kFloppy144.clusterBytes() - 1) / kFloppy144.clusterBytes(); };
  EXPECT_EQ(readFile(d, {"B.TXT"}), b);
  EXPECT_EQ(reads - opened, clustersOf(b));
  EXPECT_EQ(readFile(d, {"A.TXT"}), a);
  EXPECT_EQ(readFile(d, {"B.TXT"}), b);
  EXPECT_EQ(reads - opened, clustersOf(a) + clustersOf(b));
}

// A read that needs the host looks at the image first: after another
// program's change it reads the image anew, never its old sectors mixed
// with the new. A read of bytes the image already holds takes them as they
// were read.
TEST_F(Fat12Test, DataReachedAfterAnotherProgramsChangeIsTheImagesNewData) {
  const std::string before = pattern(90000, 1), after = pattern(90000, 2);  // more than a read takes ahead
  const struct Case {
    std::size_t readFirst;  // before the change
    bool again;             // then from the start again: what the image holds
  } cases[] = {{0, false}, {1000, false}, {before.size(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("read before the change: " + std::to_string(c.readFirst));
    formatFloppyImage(img);
    {
      Fat12ImageDrive w(img);
      writeFile(w, {"A.TXT"}, before);
    }
    Fat12ImageDrive d(img);
    auto f = d.open({"A.TXT"}, OpenAccess::Read);
    std::string got(before.size(), '\0');
    ASSERT_EQ(f->read(got.data(), c.readFirst), c.readFirst);
    EXPECT_EQ(got.substr(0, c.readFirst), before.substr(0, c.readFirst));
    {
      Fat12ImageDrive other(img);  // its new file takes other clusters
      writeFile(other, {"PAD.TXT"}, pattern(700, 3));
      writeFile(other, {"A.TXT"}, after);
    }
    const std::size_t from = c.again ? 0 : c.readFirst;
    f->seek(static_cast<std::uint32_t>(from));
    ASSERT_EQ(f->read(got.data() + from, got.size() - from), got.size() - from);
    EXPECT_EQ(got.substr(from), (c.again ? before : after).substr(from));
    EXPECT_EQ(readFile(d, {"PAD.TXT"}), pattern(700, 3));  // an open looks
    EXPECT_EQ(readFile(d, {"A.TXT"}), after);
  }
}

// The image drive reaches its image by name without following a link, as
// a floppy drive over a folder does: an image name that is a link is
// refused, and a link put in the image's place once it is open leads
// nowhere. Neither the drive's reads nor its writes reach the link's
// target; the disk fails as one that cannot be read.
TEST(Fat12ImageLinkTest, ALinkAtTheImagesNameIsNotFollowed) {
  ScratchDir dir;
  formatFloppyImage(dir / "OTHER.IMG", "OTHER");
  const std::string other = hostBytes(dir / "OTHER.IMG");
  std::filesystem::create_symlink("OTHER.IMG", dir / "LINK.IMG");
  try {
    Fat12ImageDrive d(dir / "LINK.IMG");
    ADD_FAILURE() << "opened through a link";
  } catch (const EMachineError& e) {
    EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
  }

  formatFloppyImage(dir / "DISK.IMG", "MINE");
  Fat12ImageDrive d(dir / "DISK.IMG");
  writeFile(d, {"A.TXT"}, "mine");
  std::filesystem::remove(dir / "DISK.IMG");
  std::filesystem::create_symlink("OTHER.IMG", dir / "DISK.IMG");
  std::string seen;
  try {
    seen = d.label();
  } catch (const Exception&) {
  }
  EXPECT_NE(seen, "OTHER");
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"label", [&] { d.setLabel("THROUGH"); }},
      {"copy", [&] { writeFile(d, {"NEW.TXT"}, pattern(3000)); }},
      {"attrib", [&] { d.setAttr({"A.TXT"}, faReadOnly); }},
      {"delete", [&] { d.removeFile({"A.TXT"}); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    EXPECT_THROW(write(), Exception);
    EXPECT_TRUE(hostBytes(dir / "OTHER.IMG") == other) << "written through the link";
  }
}

// A medium that does not give back what was asked for is a read fault, one
// that does not take what was written a write fault: the message of a
// failed copy says which of the two the disk did.
TEST(HostSectorDeviceTest, AFailedReadIsAReadFaultAndAFailedWriteAWriteFault) {
  ScratchDir dir;
  formatFloppyImage(dir / "DISK.IMG");
  std::vector<std::uint8_t> buffer(512);
  struct Case {
    const char* what;
    int flags;
    std::uint32_t sector;
    bool write;
    int code;
  };
  const Case cases[] = {
      {"read beyond the image's end", O_RDONLY, 4000, false, kReadFault},
      {"read of a descriptor open for writing only", O_WRONLY, 0, false, kReadFault},
      {"write to a descriptor open for reading only", O_RDONLY, 0, true, kWriteFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = ::open((dir / "DISK.IMG").c_str(), c.flags | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    HostSectorDevice device(dir / "DISK.IMG", fd, false);
    EXPECT_EQ(ioCode([&] {
                if (c.write)
                  device.write(c.sector, 1, buffer.data());
                else
                  device.read(c.sector, 1, buffer.data());
              }),
              c.code);
  }
}

// Each case damages a sound image (A.TXT in clusters 2-4, B.TXT in 5-6).
struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
  // A part of the expected error text, so the rest of the wording may change without breaking the
  // case.
  const char* message;
};

// Does not build on Fat12Test, so the test makes its own folder and image.
class DamagedImageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedImageTest, IsRefusedWithAClearError) {
  ScratchDir dir;
  auto img = dir / "BAD.IMG";
  formatFloppyImage(img);
  {
    Fat12ImageDrive d(img);
    writeFile(d, {"A.TXT"}, pattern(1500));
    writeFile(d, {"B.TXT"}, pattern(600));
  }
  // Read only after the inner scope has closed the drive, so the damage is applied to a finished
  // image.
  std::string bytes = hostBytes(img);
  GetParam().apply(bytes);
  putHostBytes(img, bytes);
  try {
    Fat12ImageDrive d(img);
    FAIL() << GetParam().what << " was accepted";
  } catch (const EMachineError& e) {
    std::string text = e.what();
    EXPECT_NE(text.find(img.string()), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedImageTest,
    ::testing::Values(
        Damage{"truncated", [](std::string& b) { b.resize(1474000); }, "size is 1474000"},
        Damage{"no signature", [](std::string& b) { b[511] = 0; }, "55AAh"},
        Damage{"other geometry", [](std::string& b) { b[24] = 9; }, "describes none of the disks"},
        Damage{"other media byte", [](std::string& b) { b[kFat1] = b[kFat2] = '\xF8'; }, "media byte"},
        // FATs that differ where no entry reaches are what a killed writer
        // leaves, and are repaired; in a file's chain they are damage.
        Damage{"FATs differ in a chain", [](std::string& b) { setFatEntry(b, 1, 4, 0); }, "FAT copies differ"},
        Damage{"FATs differ in their media entry", [](std::string& b) { b[kFat2 + 1] = '\xFE'; }, "FAT copies differ"},
        Damage{"loop", [](std::string& b) { setFat(b, 4, 2); }, "loops"},
        Damage{"past the disk", [](std::string& b) { setFat(b, 4, 2900); }, "outside the disk"},
        Damage{"free in chain", [](std::string& b) { setFat(b, 3, 0); }, "free or bad"},
        Damage{"size beyond chain", [](std::string& b) { b[kRoot + 29] = 0x20; }, "beyond its cluster chain"},
        Damage{"shared clusters", [](std::string& b) { b[kRoot + 32 + 26] = 3; }, "share cluster"},
        Damage{"start outside", [](std::string& b) { b[kRoot + 32 + 27] = 0x0C; }, "outside the disk"},
        Damage{"slash in name", [](std::string& b) { b[kRoot + 1] = '/'; }, "DOS name"},
        Damage{"dot entry in root", [](std::string& b) { b[kRoot] = '.'; }, "DOS name"},
        Damage{"lower case", [](std::string& b) { b[kRoot] = 'a'; }, "DOS name"},
        Damage{"control byte", [](std::string& b) { b[kRoot + 9] = '\x01'; }, "DOS name"},
        Damage{"duplicate name", [](std::string& b) { b.replace(kRoot + 32, 11, b.substr(kRoot, 11)); },
               "two entries of one name"},
        Damage{"directory without a cluster",
               [](std::string& b) {
                 b[kRoot + 32 + 11] = 0x10;
                 b[kRoot + 32 + 26] = b[kRoot + 32 + 27] = 0;
               },
               "directory's entry names no cluster"}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

}  // namespace
}  // namespace dos
