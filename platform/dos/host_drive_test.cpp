#include "platform/dos/host_drive.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <functional>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dos/machine.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

void hostWrite(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string hostRead(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EInOutError& e) {
    return e.errorCode;
  }
  return 0;
}

class HostDriveTest : public ::testing::Test {
 protected:
  HostDriveTest() {
    fs::create_directories(top / "drive");
    hostWrite(top / "secret.txt", "outside");
    drive = std::make_shared<HostDrive>(top / "drive", "vela disk");
    machine.mount('C', drive);
  }
  fs::path root() const { return top / "drive"; }
  TempFolder top;
  std::shared_ptr<HostDrive> drive;
  Machine machine;
};

TEST_F(HostDriveTest, SeesOnlyEightDotThreeNamesInUpperCase) {
  for (const char* n : {"readme.txt", "Mixed.Bmp", "LongFileName.txt", "two.dots.txt", "spa ce.txt", "b.text"}) {
    hostWrite(root() / n, n);
  }
  std::vector<std::string> seen;
  for (const auto& e : drive->list({})) seen.push_back(e.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"VELA DISK", "MIXED.BMP", "README.TXT"}));
  EXPECT_EQ(readWholeFile(machine, "C:\\ReadMe.TXT"), "readme.txt");
  EXPECT_EQ(codeOf([&] { machine.fileOpen("C:\\LONGFILE.TXT", fmOpenRead); }), kFileNotFound);
  // Writing through another case reaches the same host file.
  writeWholeFile(machine, "C:\\MIXED.BMP", "new");
  EXPECT_EQ(hostRead(root() / "Mixed.Bmp"), "new");
  // New entries get the DOS name.
  writeWholeFile(machine, "C:\\fresh.dat", "x");
  EXPECT_TRUE(fs::exists(root() / "FRESH.DAT"));
}

TEST_F(HostDriveTest, ReadOnlyIsTheOwnerWriteBitAndHoldsEvenForRoot) {
  hostWrite(root() / "ro.txt", "keep");
  fs::permissions(root() / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(machine.fileGetAttr("C:\\RO.TXT"), faReadOnly | faArchive);
  EXPECT_EQ(codeOf([&] { machine.fileOpen("C:\\RO.TXT", fmOpenReadWrite); }), kAccessDenied);
  EXPECT_EQ(codeOf([&] { machine.fileCreate("C:\\RO.TXT"); }), kAccessDenied);
  EXPECT_EQ(codeOf([&] { machine.deleteFile("C:\\RO.TXT"); }), kAccessDenied);
  EXPECT_EQ(hostRead(root() / "ro.txt"), "keep");
  machine.fileSetAttr("C:\\RO.TXT", faArchive);
  EXPECT_TRUE((fs::status(root() / "ro.txt").permissions() & fs::perms::owner_write) != fs::perms::none);
  machine.fileSetAttr("C:\\RO.TXT", faReadOnly | faArchive);
  EXPECT_TRUE((fs::status(root() / "ro.txt").permissions() & fs::perms::owner_write) == fs::perms::none);
}

TEST_F(HostDriveTest, HiddenSystemAndArchiveKeptInMemory) {
  hostWrite(root() / "a.txt", "a");
  machine.fileSetAttr("C:\\A.TXT", faHidden | faSysFile);
  EXPECT_EQ(machine.fileGetAttr("C:\\A.TXT"), faHidden | faSysFile);
  // Creating the file anew gives it normal attributes again.
  writeWholeFile(machine, "C:\\A.TXT", "b");
  EXPECT_EQ(machine.fileGetAttr("C:\\A.TXT"), faArchive);
}

TEST_F(HostDriveTest, NoPathReachesOutsideTheFolder) {
  fs::create_directories(root() / "sub");
  hostWrite(root() / "inside.txt", "in");
  fs::create_symlink(top / "secret.txt", root() / "OUT.TXT");
  fs::create_directory_symlink(top.path(), root() / "updir");
  fs::create_symlink(root() / "inside.txt", root() / "alias.txt");
  for (const char* name : {"C:\\..\\SECRET.TXT", "C:\\SUB\\..\\..\\SECRET.TXT", "C:..\\..\\SECRET.TXT",
                           "C:\\OUT.TXT", "C:\\UPDIR\\SECRET.TXT"}) {
    int code = codeOf([&] { machine.fileOpen(name, fmOpenRead); });
    EXPECT_TRUE(code == kPathNotFound || code == kFileNotFound) << name << " gave " << code;
    EXPECT_FALSE(machine.fileExists(name)) << name;
  }
  machine.chDir("C:\\SUB");
  EXPECT_EQ(codeOf([&] { machine.chDir("..\\.."); }), kPathNotFound);
  // Writing under the name of a link that leads out neither follows nor replaces it.
  EXPECT_EQ(codeOf([&] { machine.fileCreate("C:\\OUT.TXT"); }), kAccessDenied);
  EXPECT_EQ(hostRead(top / "secret.txt"), "outside");
  // A link that stays inside is an ordinary entry.
  EXPECT_EQ(readWholeFile(machine, "C:\\ALIAS.TXT"), "in");
  SearchRec rec;
  std::vector<std::string> seen;
  for (int r = machine.findFirst("C:\\*.*", 0x10, rec); r == 0; r = machine.findNext(rec)) seen.push_back(rec.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"ALIAS.TXT", "INSIDE.TXT", "SUB"}));
}

TEST_F(HostDriveTest, OfTwoCaseVariantsTheFirstInByteOrderIsSeenEverywhere) {
  hostWrite(root() / "readme.txt", "lower");
  hostWrite(root() / "ReadMe.txt", "mixed");
  EXPECT_EQ(readWholeFile(machine, "C:\\README.TXT"), "mixed");
  hostWrite(root() / "README.TXT", "upper");
  EXPECT_EQ(readWholeFile(machine, "C:\\readme.txt"), "upper");
  EXPECT_EQ(drive->list({}).size(), 2u);  // the label and one README.TXT
  // A variant DOS does not see (a link leading out) leaves the next one.
  hostWrite(root() / "data.txt", "inside");
  fs::create_symlink(top / "secret.txt", root() / "DATA.TXT");
  EXPECT_EQ(readWholeFile(machine, "C:\\DATA.TXT"), "inside");
}

TEST_F(HostDriveTest, ChangesBehindTheDrivesBackAreSeenAtTheNextLookup) {
  fs::create_directories(root() / "sub");
  for (int i = 0; i < 40; ++i) hostWrite(root() / "sub" / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
  // Past the clock tick of the last change, so that the listing read now is kept.
  ASSERT_TRUE(waitPastLastChange(root() / "sub"));
  EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\F7.TXT"), "7");
  EXPECT_EQ(drive->list({"SUB"}).size(), 40u);
  hostWrite(root() / "sub" / "F7.txt", "variant");  // sorts before f7.txt
  EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\F7.TXT"), "variant");
  fs::remove(root() / "sub" / "F7.txt");
  fs::remove(root() / "sub" / "f7.txt");
  EXPECT_FALSE(machine.fileExists("C:\\SUB\\F7.TXT"));
  hostWrite(root() / "sub" / "new.txt", "new");
  EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\NEW.TXT"), "new");
  EXPECT_EQ(drive->list({"SUB"}).size(), 40u);
  // A folder put in the place of another is read anew.
  ASSERT_TRUE(waitPastLastChange(root() / "sub"));
  EXPECT_TRUE(machine.fileExists("C:\\SUB\\F8.TXT"));
  fs::rename(root() / "sub", root() / "old");
  fs::create_directories(root() / "sub");
  hostWrite(root() / "sub" / "f9.txt", "other");
  EXPECT_FALSE(machine.fileExists("C:\\SUB\\F8.TXT"));
  EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\F9.TXT"), "other");
}

// Lookups held as one operation (a Load measuring its files) see the
// changes of another program made during them at the first lookup after
// the hold, nested holds at the end of the outer one; what the drive does
// besides lookups inside a hold is told to its listings as always.
TEST_F(HostDriveTest, HeldLookupsSeeAnothersChangesAtTheFirstLookupAfter) {
  fs::create_directories(root() / "sub");
  for (int i = 0; i < 40; ++i) hostWrite(root() / "sub" / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
  drive->create({"OWN.TXT"})->close();  // watching from here
  {
    const Machine::LookupHold hold(machine);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(machine.fileEntry("C:\\SUB\\F" + std::to_string(i) + ".TXT").size, std::to_string(i).size());
    hostWrite(root() / "sub" / "came.txt", "came");
    fs::remove(root() / "sub" / "f3.txt");
    {
      const Machine::LookupHold inner(machine);
      EXPECT_TRUE(machine.fileExists("C:\\SUB\\F4.TXT"));
    }
    EXPECT_FALSE(machine.fileExists("C:\\SUB\\F3.TXT"));  // its status is taken, held or not
    // A call besides lookups takes the changes: the lookups after it see them.
    EXPECT_EQ(drive->list({"SUB"}).size(), 40u);
    EXPECT_TRUE(machine.fileExists("C:\\SUB\\CAME.TXT"));
    hostWrite(root() / "sub" / "later.txt", "later");
  }
  EXPECT_EQ(machine.fileEntry("C:\\SUB\\LATER.TXT").size, 5u);
  EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\LATER.TXT"), "later");
}

// The host's watches this process holds.
int watchesHeld() {
  int n = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec).native() == "anon_inode:inotify") ++n;
  }
  return n;
}

// A drive that only reads a few names (a program starting) holds no watch
// of the host's, whose release makes the host wait; it still sees another
// program's changes, and watches from the first change it sees, its own or
// another's, or from its first few dozen lookups.
TEST_F(HostDriveTest, ADriveThatReadsAFewNamesHoldsNoWatch) {
  const int before = watchesHeld();
  fs::create_directories(root() / "sub");
  hostWrite(root() / "sub" / "a.txt", "a");
  ASSERT_TRUE(waitPastLastChange(root() / "sub"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\A.TXT"), "a");
    EXPECT_EQ(drive->list({"SUB"}).size(), 1u);
    EXPECT_EQ(drive->list({}).size(), 2u);  // the label and SUB
  }
  EXPECT_EQ(watchesHeld(), before);
  const struct {
    const char* what;
    std::function<void(const fs::path&)> change;
  } firstChanges[] = {
      {"another's", [](const fs::path& sub) { hostWrite(sub / "b.txt", "b"); }},
      {"its own", [&](const fs::path&) { drive->create({"SUB", "B.TXT"})->write("b", 1); }},
  };
  for (const auto& c : firstChanges) {
    SCOPED_TRACE(c.what);
    TempFolder other;
    fs::create_directories(other / "sub");
    hostWrite(other / "sub" / "a.txt", "a");
    ASSERT_TRUE(waitPastLastChange(other / "sub"));
    Machine machine;
    drive = std::make_shared<HostDrive>(other.path(), "");
    machine.mount('C', drive);
    ASSERT_EQ(readWholeFile(machine, "C:\\SUB\\A.TXT"), "a");
    c.change(other / "sub");
    EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\B.TXT"), "b");
    EXPECT_EQ(watchesHeld(), before + 1);
    // Watched now: another's change in the tick of the last is seen.
    hostWrite(other / "sub" / "c.txt", "c");
    EXPECT_EQ(readWholeFile(machine, "C:\\SUB\\C.TXT"), "c");
    EXPECT_EQ(drive->list({"SUB"}).size(), 3u);
  }
  // Many lookups (a Load) are watched, so that the folders on their way
  // take no status each.
  drive.reset();
  EXPECT_EQ(watchesHeld(), before);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(readWholeFile(machine, "C:\\SUB\\A.TXT"), "a");
  EXPECT_EQ(watchesHeld(), before + 1);
}

// A watched folder whose parent goes elsewhere, and a new one made in its
// place, is read anew: its names and their sizes are those of the folder
// the path leads to now, watched or not, however the names are spelt.
TEST_F(HostDriveTest, AFolderWhoseParentIsPutElsewhereIsReadAnew) {
  for (const char* leaf : {"f1.txt", "F1.TXT"}) {
    SCOPED_TRACE(leaf);
    fs::remove_all(root() / "top");
    fs::remove_all(root() / "old");
    fs::create_directories(root() / "top" / "sub");
    hostWrite(root() / "top" / "sub" / leaf, "old");
    hostWrite(root() / "top" / "sub" / "gone.txt", "gone");
    drive->create({"OWN.TXT"})->close();  // watching from here
    ASSERT_EQ(machine.fileEntry("C:\\TOP\\SUB\\F1.TXT").size, 3u);
    ASSERT_TRUE(machine.fileExists("C:\\TOP\\SUB\\GONE.TXT"));
    fs::rename(root() / "top", root() / "old");
    fs::create_directories(root() / "top" / "sub");
    hostWrite(root() / "top" / "sub" / leaf, "newer");
    hostWrite(root() / "top" / "sub" / "came.txt", "came");
    EXPECT_EQ(machine.fileEntry("C:\\TOP\\SUB\\F1.TXT").size, 5u);
    EXPECT_EQ(readWholeFile(machine, "C:\\TOP\\SUB\\F1.TXT"), "newer");
    EXPECT_FALSE(machine.fileExists("C:\\TOP\\SUB\\GONE.TXT"));
    EXPECT_TRUE(machine.fileExists("C:\\TOP\\SUB\\CAME.TXT"));
  }
}

// A drive whose watching ended (a program ending) still shows every
// change, its own and another's in the same clock tick, and takes no watch
// again however many lookups follow.
TEST_F(HostDriveTest, AfterItsWatchingEndsEveryChangeIsStillSeen) {
  fs::create_directories(root() / "sub");
  drive->create({"SUB", "OWN.TXT"})->close();  // watching from here
  ASSERT_EQ(readWholeFile(machine, "C:\\SUB\\OWN.TXT"), "");
  drive->endWatching();
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    drive->create({"SUB", "OWN" + n + ".TXT"})->close();
    hostWrite(root() / "sub" / ("other" + n + ".txt"), n);
    ASSERT_EQ(readWholeFile(machine, "C:\\SUB\\OTHER" + n + ".TXT"), n);
    fs::remove(root() / "sub" / ("other" + n + ".txt"));
    ASSERT_FALSE(machine.fileExists("C:\\SUB\\OTHER" + n + ".TXT"));
  }
  EXPECT_EQ(drive->list({"SUB"}).size(), 101u);
  // No watch of the host's is left.
  EXPECT_FALSE(std::any_of(fs::directory_iterator("/proc/self/fdinfo"), fs::directory_iterator(),
                           [](const fs::directory_entry& e) {
                             return hostRead(e.path()).find("inotify wd:") != std::string::npos;
                           }));
}

// The drive's own changes (a file made, a finished file renamed over its
// name as replaceFile does on a folder) and another program's right after
// them, within the same clock tick: the other's are seen at the next
// lookup, in the root and in a folder below it. Its files have lower-case
// names, found only through the drive's listing of the folder.
TEST_F(HostDriveTest, AnothersChangeInTheTickOfTheDrivesOwnIsSeen) {
  fs::create_directories(root() / "sub");
  for (const char* dir : {"", "sub"}) {
    SCOPED_TRACE(std::string("in '") + dir + "'");
    const DrivePath at = *dir ? DrivePath{"SUB"} : DrivePath{};
    const std::string prefix = std::string("C:\\") + (*dir ? "SUB\\" : "");
    const auto path = [&](const std::string& name) {
      DrivePath p = at;
      p.push_back(name);
      return p;
    };
    hostWrite(root() / dir / "seen.txt", "seen");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the listing read next is kept
    ASSERT_EQ(readWholeFile(machine, prefix + "SEEN.TXT"), "seen");
    for (int i = 0; i < 100; ++i) {
      const std::string n = std::to_string(i);
      drive->create(path("NEW" + n + ".TMP"))->close();
      fs::rename(drive->hostPathOf(path("NEW" + n + ".TMP")), root() / dir / ("OWN" + n + ".TXT"));
      hostWrite(root() / dir / ("other" + n + ".txt"), n);
      ASSERT_EQ(readWholeFile(machine, prefix + "OTHER" + n + ".TXT"), n);
      drive->create(path("OWN" + n + ".TXT"))->close();
      fs::rename(root() / dir / ("other" + n + ".txt"), root() / dir / ("moved" + n + ".txt"));
      ASSERT_FALSE(machine.fileExists(prefix + "OTHER" + n + ".TXT"));
      ASSERT_EQ(readWholeFile(machine, prefix + "MOVED" + n + ".TXT"), n);
      fs::remove(root() / dir / "seen.txt");
      ASSERT_FALSE(machine.fileExists(prefix + "SEEN.TXT"));
      hostWrite(root() / dir / "seen.txt", n);
      ASSERT_EQ(readWholeFile(machine, prefix + "SEEN.TXT"), n);
    }
    // What the drive lists: the label in the root, SUB, SEEN.TXT and each
    // OWN and MOVED file; no temporary name left.
    const auto listed = drive->list(at);
    EXPECT_EQ(listed.size(), (*dir ? 1u : 3u) + 200u);
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(),
                             [](const DirEntry& e) { return e.name.find(".TMP") != std::string::npos; }));
  }
}

// A plain file read through a kept listing (its folder unchanged) and then
// swapped behind the drive's back for another kind of entry is looked at
// anew: never read as the file it was, nor followed out of the folder, nor
// opened as a device; in the root and in a folder below it alike.
TEST_F(HostDriveTest, AFileSwappedForAnotherKindIsLookedAtAnew) {
  fs::create_directories(root() / "sub");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> swap;
    int code;
  } cases[] = {
      {"a link leading out", [&](const fs::path& p) { fs::create_symlink(top / "secret.txt", p); }, kFileNotFound},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, kAccessDenied},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, kFileNotFound},
  };
  for (const char* dir : {"", "sub"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in '" + dir + "'");
      const fs::path host = root() / dir / "f.txt";
      const std::string name = std::string("C:\\") + (*dir ? "SUB\\" : "") + "F.TXT";
      hostWrite(host, "plain");
      ASSERT_TRUE(waitPastLastChange(root() / dir));  // the listing read next is kept
      ASSERT_EQ(readWholeFile(machine, name), "plain");
      ASSERT_EQ(readWholeFile(machine, name), "plain");
      fs::remove(host);
      c.swap(host);
      EXPECT_EQ(codeOf([&] { machine.fileOpen(name, fmOpenRead); }), c.code);
      fs::remove(host);
    }
  }
  EXPECT_EQ(hostRead(top / "secret.txt"), "outside");
}

// The drive's folder moved away and another put at its path: the drive
// shows the new folder's names, then and after.
TEST_F(HostDriveTest, AFolderPutInThePlaceOfTheRootIsSeen) {
  hostWrite(root() / "a.txt", "a");
  ASSERT_TRUE(waitPastLastChange(root()));
  ASSERT_EQ(readWholeFile(machine, "C:\\A.TXT"), "a");
  fs::rename(root(), top / "old");
  fs::create_directories(root());
  hostWrite(root() / "b.txt", "b");
  EXPECT_FALSE(machine.fileExists("C:\\A.TXT"));
  EXPECT_EQ(readWholeFile(machine, "C:\\B.TXT"), "b");
  ASSERT_TRUE(waitPastLastChange(root()));
  EXPECT_EQ(readWholeFile(machine, "C:\\B.TXT"), "b");
  hostWrite(root() / "c.txt", "c");
  EXPECT_EQ(readWholeFile(machine, "C:\\C.TXT"), "c");
  hostWrite(top / "old" / "d.txt", "d");
  EXPECT_FALSE(machine.fileExists("C:\\D.TXT"));
}

// Two programs creating one new file at once (two copy batches writing the
// same batch beside a project): DOS's create replaces a file that is there,
// so neither fails, whichever comes second.
TEST_F(HostDriveTest, TwoCreatesOfOneNewFileAtOnceBothSucceed) {
  auto other = std::make_shared<HostDrive>(root(), "vela disk");
  for (int round = 0; round < 300; ++round) {
    fs::remove(root() / "RACE.TXT");
    drive->list({});
    other->list({});  // both have looked: the file is not there
    std::atomic<int> ready{0};
    int codes[2] = {-1, -1};
    auto create = [&](HostDrive& d, int& code) {
      ++ready;
      while (ready < 2) {
      }
      code = codeOf([&] {
        auto f = d.create({"RACE.TXT"});
        f->write("x", 1);
        f->close();
      });
    };
    std::thread a(create, std::ref(*drive), std::ref(codes[0]));
    create(*other, codes[1]);
    a.join();
    ASSERT_EQ(codes[0], 0) << "round " << round;
    ASSERT_EQ(codes[1], 0) << "round " << round;
  }
  EXPECT_EQ(hostRead(root() / "RACE.TXT"), "x");
}

TEST_F(HostDriveTest, LabelChangesWhileRunning) {
  EXPECT_EQ(drive->label(), "VELA DISK");
  drive->setLabel("2");
  EXPECT_EQ(machine.volumeLabel('C'), "2");
  drive->setLabel("123456789012");
  EXPECT_EQ(drive->label(), "12345678901");
}

// A host folder so deep that a DOS name in it would lie beyond the host's
// longest path: such a name says so instead of "File not found" (which
// would send the user looking for a file), and a name that still fits works.
TEST_F(HostDriveTest, ANameBeyondTheHostsLongestPathSaysSo) {
  fs::path deep = top / "deep";
  const std::size_t want = PATH_MAX - 8;  // "/ABCDEFGH.TXT" then passes PATH_MAX, "/A.B" does not
  while (deep.native().size() < want) deep /= std::string(std::min<std::size_t>(200, want - deep.native().size() - 1), 'd');
  ASSERT_EQ(deep.native().size(), want);
  fs::create_directories(deep);
  machine.mount('D', std::make_shared<HostDrive>(deep, ""));
  for (const char* name : {"D:\\ABCDEFGH.TXT", "D:\\ABCDEFGH\\X"}) {
    SCOPED_TRACE(name);
    try {
      machine.fileCreate(name);
      ADD_FAILURE() << "created";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.errorCode, kHostPathTooLong);
      EXPECT_STREQ(e.what(), "Path too long for the host");
    }
    EXPECT_EQ(codeOf([&] { machine.fileOpen(name, fmOpenRead); }), kHostPathTooLong);
    EXPECT_FALSE(machine.fileExists(name));
  }
  auto f = machine.fileCreate("D:\\A.B");
  f->write("fits", 4);
  f->close();
  EXPECT_EQ(hostRead(deep / "A.B"), "fits");
}

TEST_F(HostDriveTest, RefusesMissingOrUnusableFolder) {
  EXPECT_THROW(HostDrive(top / "none", ""), EMachineError);
  EXPECT_THROW(HostDrive(top / "secret.txt", ""), EMachineError);
}

TEST_F(HostDriveTest, DirectoriesOnTheHost) {
  machine.mkDir("C:\\NEWDIR");
  EXPECT_TRUE(fs::is_directory(root() / "NEWDIR"));
  writeWholeFile(machine, "C:\\newdir\\f.txt", "f");
  EXPECT_EQ(hostRead(root() / "NEWDIR" / "F.TXT"), "f");
  EXPECT_EQ(codeOf([&] { drive->list({"NONE"}); }), kPathNotFound);
  EXPECT_EQ(drive->hostPathOf({"NEWDIR", "F.TXT"}), root() / "NEWDIR" / "F.TXT");
}

}  // namespace
}  // namespace dos
