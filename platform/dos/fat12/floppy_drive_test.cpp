#include "platform/dos/fat12/floppy_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/drive_kinds.h"
#include "platform/dos/fat12/testing/fat12_test_support.h"
#include "platform/dos/write_locks.h"

namespace dos {
namespace {

using testing::FolderWatch;
using testing::hostBytes;
using testing::namesIn;
using testing::putHostBytes;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

TEST(FloppyDriveTest, EmptyDriveIsNotReady) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  EXPECT_FALSE(a.ready());
  EXPECT_EQ(a.inserted(), "");
  try {
    a.list({});
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorCode, kNotReady);
  }
}

TEST(FloppyDriveTest, BlankDisksAreNumberedInOrderWithoutOverwriting) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  EXPECT_EQ(a.insertNextBlank(), "DISK01.IMG");
  a.setLabel("100002");
  writeFile(a, {"ONE.TXT"}, "1");
  EXPECT_EQ(a.insertNextBlank(), "DISK02.IMG");
  EXPECT_TRUE(a.ready());
  EXPECT_TRUE(a.list({}).empty());
  a.setLabel("2");
  // A second set made into the same folder continues the numbering.
  FloppyDrive again(dir.path());
  EXPECT_EQ(again.insertNextBlank(), "DISK03.IMG");
  EXPECT_EQ(a.images(), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG", "DISK03.IMG"}));
  a.insert("DISK01.IMG");
  EXPECT_EQ(a.label(), "100002");
  EXPECT_EQ(readFile(a, {"ONE.TXT"}), "1");
}

// Drives over one folder making blanks at the same time (programs of their
// own, as far as the host can tell) each get images of their own: none
// takes a name another one made, so no image is replaced under its maker.
TEST(FloppyDriveTest, BlankDisksMadeAtOnceInOneFolderAreEachMakersOwn) {
  ScratchDir dir;
  constexpr int kDrives = 6, kDisks = 4;
  std::vector<std::vector<std::string>> made(kDrives);
  std::vector<std::thread> makers;
  for (int t = 0; t < kDrives; ++t) {
    makers.emplace_back([&, t] {
      FloppyDrive a(dir.path());
      for (int k = 0; k < kDisks; ++k) {
        made[t].push_back(a.insertNextBlank());
        a.setLabel("T" + std::to_string(t) + "K" + std::to_string(k));
      }
    });
  }
  for (auto& m : makers) m.join();
  std::set<std::string> names;
  for (int t = 0; t < kDrives; ++t) {
    for (int k = 0; k < kDisks; ++k) {
      names.insert(made[t][k]);
      EXPECT_EQ(Fat12ImageDrive(dir / made[t][k]).label(), "T" + std::to_string(t) + "K" + std::to_string(k));
    }
  }
  EXPECT_EQ(names.size(), std::size_t{kDrives * kDisks});
  EXPECT_EQ(FloppyDrive(dir.path()).images().size(), std::size_t{kDrives * kDisks});
}

// A blank is written into one hidden temporary, which becomes the image
// by a rename: the image list never shows a part, and nothing is left.
// It is the image formatFloppyImage makes, with the mode it gives.
TEST(FloppyDriveTest, ABlankIsWrittenUnderOneTemporaryThatBecomesTheImage) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "set");
  std::filesystem::create_directories(dir / "ref");
  const std::uint32_t serial = 0x2468ACE0u;
  formatFloppyImage(dir / "ref" / "REF.IMG", "", serial);
  const std::string reference = hostBytes(dir / "ref" / "REF.IMG");
  struct stat refStat {};
  ASSERT_EQ(::stat((dir / "ref" / "REF.IMG").c_str(), &refStat), 0);
  formatFloppyImage(dir / "set" / "OLD.IMG", "OLD");
  std::filesystem::create_symlink("../ref/REF.IMG", dir / "set" / "LINK.IMG");

  FloppyDrive a(dir / "set");
  a.setBlankSerial(serial);
  struct Case {
    const char* what;
    std::function<std::string()> make;  // returns the image's name
  } cases[] = {
      {"next blank", [&] { return a.insertNextBlank(); }},
      {"named blank", [&] { a.insertBlank("NEW.IMG"); return std::string("NEW.IMG"); }},
      {"over an image", [&] { a.insertBlank("OLD.IMG"); return std::string("OLD.IMG"); }},
      {"over a link", [&] { a.insertBlank("LINK.IMG"); return std::string("LINK.IMG"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderWatch watch(dir / "set");
    ASSERT_TRUE(watch.ok());
    const std::string image = c.make();
    std::vector<std::string> hidden;
    for (const std::string& name : watch.created())
      if (name[0] == '.') hidden.push_back(name);
    ASSERT_EQ(hidden.size(), 1u) << ::testing::PrintToString(watch.created());
    const std::string& temp = hidden[0];
    EXPECT_EQ(temp.substr(0, image.size() + 2), "." + image + ".");
    EXPECT_EQ(temp.size(), image.size() + 8) << temp;
    // Whole when it comes under its name: moved there, not written there.
    auto events = watch.eventsOn(image);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], std::uint32_t{IN_MOVED_TO});
    EXPECT_EQ(std::count(events.begin(), events.end(), std::uint32_t{IN_MODIFY}), 0);
    for (const std::string& name : namesIn(dir / "set")) EXPECT_NE(name[0], '.') << name;
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "set" / image).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, refStat.st_mode & 07777);
    EXPECT_TRUE(hostBytes(dir / "set" / image) == reference) << "not the image formatFloppyImage makes";
    EXPECT_EQ(a.inserted(), image);
  }
  EXPECT_TRUE(hostBytes(dir / "ref" / "REF.IMG") == reference) << "written through the link";
}

// A host that refuses to store a blank: the error names the image, and
// neither the image nor its temporary is there.
TEST(FloppyDriveTest, ABlankTheHostRefusesLeavesNothing) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string said;
  try {
    a.insertNextBlank();
  } catch (const EMachineError& e) {
    said = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(said, "Cannot write floppy image " + (dir / "DISK01.IMG").native() + ": " + std::strerror(EFBIG));
  EXPECT_TRUE(namesIn(dir.path()).empty()) << ::testing::PrintToString(namesIn(dir.path()));
  EXPECT_FALSE(a.ready());
}

// What a blank's maker killed while writing leaves (a hidden temporary
// whose lock no one holds) goes at the next blank, once it is older than
// the moment between a temporary's creation and its lock. Nothing else is
// removed: not a temporary still locked by its maker, nor a fresh one, nor
// a file of another name, size or kind.
TEST(FloppyDriveTest, TemporariesOfKilledBlankMakersGoAtTheNextBlank) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "set");
  std::filesystem::create_directories(dir / "outside");
  putHostBytes(dir / "outside" / "TARGET", std::string(kFloppyImageBytes, 'x'));
  enum Kind { kFile, kLocked, kLink, kFolder };
  const std::size_t image = kFloppyImageBytes;
  struct Case {
    const char* name;
    Kind kind;
    std::size_t size;
    int age;  // seconds since it last changed
    bool goes;
  } cases[] = {
      {".DISK03.IMG.Ab12Cd", kFile, image, 120, true},
      {".DISK04.IMG.zzzzzz", kFile, 0, 3600, true},  // killed right after its creation
      {".GOOD.IMG.a1B2c3", kFile, image, 120, true},  // a named blank's
      {".DISK05.IMG.Qw3rty", kLocked, image, 120, false},
      {".DISK06.IMG.fresh1", kFile, image, 0, false},
      {".DISK07.IMG.Ab12Cd", kFile, 12, 120, false},
      {".DISK08.IMG.Ab12Cd", kLink, 0, 120, false},
      {".DISK09.IMG.Ab12Cd", kFolder, 0, 120, false},
      {".DISK10.IMG.Ab12C", kFile, image, 120, false},
      {".DISK11.IMG.Ab12Cd.tmp", kFile, image, 120, false},
      {".DISK12.IMG.Ab-2Cd", kFile, image, 120, false},
      {".DISK13.BIN.Ab12Cd", kFile, image, 120, false},
      {"..DISK14.IMG.Ab12Cd", kFile, image, 120, false},
      {".backup", kFile, image, 120, false},
      // formatFloppyImage's, by the same rule.
      {".DISK15.IMG.4242.0.tmp", kFile, image, 120, true},
      {".DISK16.IMG.4242.1.tmp", kFile, 0, 120, true},
      {".DISK17.IMG.4243.0.tmp", kLocked, image, 120, false},
      {".DISK18.IMG.4244.0.tmp", kFile, image, 0, false},
      {".DISK19.IMG.42x4.0.tmp", kFile, image, 120, false},
      {".DISK20.IMG.4244..tmp", kFile, image, 120, false},
      {"..4244.0.tmp", kFile, image, 120, false},
      {".DISK21.BIN.4244.0.tmp", kFile, image, 120, false},
  };
  std::vector<int> held;
  for (const Case& c : cases) {
    auto path = dir / "set" / c.name;
    if (c.kind == kLink) {
      std::filesystem::create_symlink("../outside/TARGET", path);
    } else if (c.kind == kFolder) {
      std::filesystem::create_directory(path);
    } else {
      putHostBytes(path, std::string(c.size, '\0'));
    }
    if (c.kind == kLocked) {
      held.push_back(::open(path.c_str(), O_RDWR | O_CLOEXEC));
      ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
    }
    timespec times[2] = {{std::time(nullptr) - c.age, 0}, {std::time(nullptr) - c.age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << c.name;
  }
  auto there = [&](const Case& c) { return std::filesystem::exists(std::filesystem::symlink_status(dir / "set" / c.name)); };

  FloppyDrive a(dir / "set");
  EXPECT_EQ(a.insertNextBlank(), "DISK01.IMG");
  for (const Case& c : cases) EXPECT_EQ(there(c), !c.goes) << c.name;
  EXPECT_EQ(hostBytes(dir / "outside" / "TARGET"), std::string(kFloppyImageBytes, 'x'));
  EXPECT_EQ(a.images(), std::vector<std::string>{"DISK01.IMG"});

  // Their makers gone, the temporaries that were locked go too.
  for (int fd : held) ::close(fd);
  EXPECT_EQ(a.insertNextBlank(), "DISK02.IMG");
  for (const Case& c : cases) EXPECT_EQ(there(c), !c.goes && c.kind != kLocked) << c.name;
}

// formatFloppyImage holds its temporary's lock while it writes: of two
// writers stopped in it at the host's refusal of the image's size, the one
// killed leaves a temporary that the next blank removes, the one still
// running keeps its own until it is gone too.
TEST(FloppyDriveTest, TemporariesOfKilledFormatsGoAtTheNextBlank) {
  ScratchDir dir;
  // A child that formats an image under a file size limit: the host
  // refuses the image's size with SIGXFSZ, which kills it or, caught,
  // stops it there until it is killed (told through pipe).
  static int pipeEnd = -1;
  auto formatter = [&](const char* image, bool stays) {
    pid_t pid = ::fork();
    if (pid == 0) {
      rlimit none{0, 0}, small{4096, 4096};
      ::setrlimit(RLIMIT_CORE, &none);
      if (stays) {
        std::signal(SIGXFSZ, +[](int) {
          (void)!::write(pipeEnd, "x", 1);
          for (;;) ::pause();
        });
      } else {
        std::signal(SIGXFSZ, SIG_DFL);
      }
      ::setrlimit(RLIMIT_FSIZE, &small);
      try {
        formatFloppyImage(dir / image);
      } catch (...) {
      }
      ::_exit(0);
    }
    return pid;
  };
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pipeEnd = fds[1];
  const pid_t killed = formatter("DISK07.IMG", false);
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  struct Reaped {
    pid_t pid;
    ~Reaped() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } running{formatter("DISK08.IMG", true)};
  ::close(fds[1]);
  char told;
  const ssize_t heard = ::read(fds[0], &told, 1);
  ::close(fds[0]);
  ASSERT_EQ(heard, 1);

  // The two temporaries, as old as any that a blank may remove.
  const std::string dead = ".DISK07.IMG." + std::to_string(killed) + ".0.tmp";
  const std::string live = ".DISK08.IMG." + std::to_string(running.pid) + ".0.tmp";
  ASSERT_EQ(namesIn(dir.path()), (std::vector<std::string>{dead, live}));
  for (const std::string& name : {dead, live}) {
    timespec times[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0) << name;
  }
  FloppyDrive a(dir.path());
  EXPECT_EQ(a.insertNextBlank(), "DISK01.IMG");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{live, "DISK01.IMG"}));

  ::kill(running.pid, SIGKILL);
  ASSERT_EQ(::waitpid(running.pid, &status, 0), running.pid);
  EXPECT_EQ(a.insertNextBlank(), "DISK02.IMG");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"DISK01.IMG", "DISK02.IMG"}));
}

// Every access of a disk that cannot be read fails as DOS's general failure.
void expectUnreadable(Drive& d, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(d.ready());
  auto expectGeneralFailure = [](auto call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.errorCode, kGeneralFailure);
    }
  };
  expectGeneralFailure([&] { d.label(); });
  expectGeneralFailure([&] { d.setLabel("X"); });
  expectGeneralFailure([&] { d.list({}); });
  expectGeneralFailure([&] { d.create({"NEW.TXT"}); });
  if (FloppyDrive* floppy = dynamic_cast<FloppyDrive*>(&d)) {
    EXPECT_NE(floppy->damage().find(what), std::string::npos) << floppy->damage();
  }
}

TEST(FloppyDriveTest, BlanksTakeTheSerialNumberGivenUntilItIsTakenBack) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  a.setBlankSerial(0);
  a.insertNextBlank();
  EXPECT_EQ(a.asImage()->serialNumber(), 0u);
  a.setBlankSerial(0x1234u);
  a.insertNextBlank();
  EXPECT_EQ(a.asImage()->serialNumber(), 0x1234u);
  a.setBlankSerial(std::nullopt);
  a.insertNextBlank();
  EXPECT_NE(a.asImage()->serialNumber(), 0x1234u);
}

TEST(FloppyDriveTest, InsertRefusesNamesOutsideTheFolder) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "set");
  formatFloppyImage(dir / "OUTSIDE.IMG");
  FloppyDrive a(dir / "set");
  a.insertBlank("GOOD.IMG");
  for (std::string name : {"../OUTSIDE.IMG", "..", "/etc/passwd", ""}) {
    EXPECT_THROW(a.insert(name), EMachineError) << name;
    EXPECT_EQ(a.inserted(), "GOOD.IMG") << name;  // a name refused changes nothing
  }
  EXPECT_THROW(a.insert("MISSING.IMG"), EMachineError);
  EXPECT_FALSE(a.ready());
  EXPECT_THROW(FloppyDrive(dir / "nowhere"), EMachineError);
}

TEST(FloppyDriveTest, DamagedImageIsADiskThatCannotBeRead) {
  ScratchDir dir;
  putHostBytes(dir / "BROKEN.IMG", "not an image");
  formatFloppyImage(dir / "GOOD.IMG", "GOOD");
  FloppyDrive a(dir.path());
  EXPECT_EQ(a.info("GOOD.IMG").label, "GOOD");
  EXPECT_EQ(a.info("GOOD.IMG").damage, "");
  EXPECT_EQ(a.info("BROKEN.IMG").damage, "its size is 12 bytes, not the size of a floppy image");
  a.insert("BROKEN.IMG");
  EXPECT_EQ(a.inserted(), "BROKEN.IMG");
  expectUnreadable(a, "its size is 12 bytes");
  EXPECT_EQ(a.damage().find(dir.path().native()), std::string::npos);  // no host path
  EXPECT_EQ(hostBytes(dir / "BROKEN.IMG"), "not an image");
  // Repaired in place, the disk reads at the next access, as Retry expects.
  formatFloppyImage(dir / "BROKEN.IMG", "MENDED");
  EXPECT_EQ(a.label(), "MENDED");
  EXPECT_EQ(a.damage(), "");
  a.insert("GOOD.IMG");
  EXPECT_EQ(a.label(), "GOOD");
}

TEST(FloppyDriveTest, DamagedImageFirstByNameStaysInTheDriveAtStart) {
  ScratchDir dir;
  putHostBytes(dir / "A_NOTES.IMG", "12345");
  formatFloppyImage(dir / "DISK01.IMG", "100002");
  auto kinds = floppyDriveKinds();
  auto floppy = kinds["floppy"](dir.path().string(), "", {});
  // Not DISK01.IMG: another disk must never pass for the first one.
  EXPECT_EQ(floppy->asFloppy()->inserted(), "A_NOTES.IMG");
  expectUnreadable(*floppy, "its size is 5 bytes");
  auto image = kinds["image"]((dir / "A_NOTES.IMG").string(), "", {});
  expectUnreadable(*image, "its size is 5 bytes");
  EXPECT_EQ(hostBytes(dir / "A_NOTES.IMG"), "12345");
}

// A link in the floppy folder is never followed, wherever it leads.
TEST(FloppyDriveTest, LinksInTheFolderAreNeverFollowed) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "floppies");
  std::filesystem::create_directories(dir / "outside");
  formatFloppyImage(dir / "outside" / "VICTIM.IMG", "VICTIM");
  const std::string victim = hostBytes(dir / "outside" / "VICTIM.IMG");
  std::filesystem::create_symlink("../outside/VICTIM.IMG", dir / "floppies" / "DISK01.IMG");
  std::filesystem::create_symlink("../outside/STOLEN.IMG", dir / "floppies" / "DISK02.IMG");
  formatFloppyImage(dir / "floppies" / "REAL.BIN", "INSIDE");
  std::filesystem::create_symlink("REAL.BIN", dir / "floppies" / "DISK03.IMG");

  // The link that sorts first is in the drive at start, and nothing is
  // read or written through it.
  auto floppy = floppyDriveKinds()["floppy"]((dir / "floppies").string(), "", {});
  FloppyDrive& a = *floppy->asFloppy();
  EXPECT_EQ(a.inserted(), "DISK01.IMG");
  expectUnreadable(a, "symbolic link");
  for (const char* name : {"DISK02.IMG", "DISK03.IMG"}) {
    EXPECT_NE(a.info(name).damage.find("symbolic link"), std::string::npos) << name;
    a.insert(name);
    expectUnreadable(a, "symbolic link");
  }

  // The next blank disk skips the numbers the links take and never creates
  // the dangling link's target.
  EXPECT_EQ(a.insertNextBlank(), "DISK04.IMG");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "floppies" / "DISK04.IMG")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "outside" / "STOLEN.IMG")));

  // Nor is a link put in place of an image after it went into the drive.
  formatFloppyImage(dir / "floppies" / "DISK05.IMG", "FIVE");
  a.insert("DISK05.IMG");
  std::filesystem::remove(dir / "floppies" / "DISK05.IMG");
  std::filesystem::create_symlink("../outside/VICTIM.IMG", dir / "floppies" / "DISK05.IMG");
  expectUnreadable(a, "symbolic link");

  // Nor one put in place of an image the drive has already read: that disk
  // can no longer be used, and says which image it is, until it is inserted
  // again.
  formatFloppyImage(dir / "floppies" / "DISK06.IMG", "SIX");
  a.insert("DISK06.IMG");
  EXPECT_EQ(a.label(), "SIX");
  std::filesystem::remove(dir / "floppies" / "DISK06.IMG");
  std::filesystem::create_symlink("../outside/VICTIM.IMG", dir / "floppies" / "DISK06.IMG");
  for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
           [&] { a.label(); }, [&] { a.setLabel("X"); }, [&] { a.create({"NEW.TXT"}); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("DISK06.IMG"), std::string::npos) << e.what();
    }
  }
  a.insert("DISK06.IMG");
  expectUnreadable(a, "symbolic link");

  // A blank made under a link's name replaces the link, not its target.
  a.insertBlank("DISK01.IMG");
  a.setLabel("NEW");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "floppies" / "DISK01.IMG"));
  EXPECT_EQ(hostBytes(dir / "outside" / "VICTIM.IMG"), victim);
  EXPECT_EQ(Fat12ImageDrive(dir / "floppies" / "REAL.BIN").label(), "INSIDE");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "outside"), {}), 1);  // VICTIM.IMG alone
  // No temporary image is left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir / "floppies"))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Two writers of one image, as two programs: the first write of one takes
// the image's lock, the other then waits and finds the drive not ready,
// told why; it reads meanwhile, and once the lock is dropped it writes on
// what the first one wrote.
TEST(FloppyDriveTest, WritersOfOneImageTakeTurnsReadersNeverWait) {
  ScratchDir dir;
  formatFloppyImage(dir / "DISK01.IMG", "ONE");
  HostWriteLocks firstLocks(std::chrono::milliseconds(50)), secondLocks(std::chrono::milliseconds(50));
  FloppyDrive first(dir.path()), second(dir.path());
  first.insert("DISK01.IMG");
  second.insert("DISK01.IMG");
  first.useWriteLocks(&firstLocks);
  second.useWriteLocks(&secondLocks);
  EXPECT_EQ(second.label(), "ONE");  // read before the first writes: no lock
  first.setLabel("FIRST");
  writeFile(first, {"A.TXT"}, "first");

  struct Write {
    const char* what;
    std::function<void()> call;
  } writes[] = {
      {"label", [&] { second.setLabel("SECOND"); }},
      {"create", [&] { second.create({"B.TXT"}); }},
      {"open for writing", [&] { second.open({"A.TXT"}, OpenAccess::ReadWrite); }},
      {"attributes", [&] { second.setAttr({"A.TXT"}, faReadOnly); }},
      {"remove", [&] { second.removeFile({"A.TXT"}); }},
      {"directory", [&] { second.makeDir({"SUB"}); }},
  };
  for (const Write& w : writes) {
    try {
      w.call();
      ADD_FAILURE() << w.what << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.errorCode, kNotReady) << w.what;
      EXPECT_STREQ(e.what(), "DISK01.IMG is in use by another program") << w.what;
    }
    EXPECT_EQ(secondLocks.refused(), &second) << w.what;
  }
  EXPECT_NO_THROW(second.list({}));  // reads go on
  EXPECT_EQ(readFile(second, {"A.TXT"}), "first");

  firstLocks.unlockAll();
  second.setLabel("SECOND");
  EXPECT_EQ(secondLocks.refused(), nullptr);
  writeFile(second, {"B.TXT"}, "second");
  EXPECT_EQ(readFile(second, {"A.TXT"}), "first");
  // The first one's next write waits for the second's lock, which eject drops.
  EXPECT_THROW(first.setLabel("AGAIN"), EInOutError);
  second.eject();
  first.setLabel("AGAIN");
  first.useWriteLocks(nullptr);
  Fat12ImageDrive image(dir / "DISK01.IMG");
  EXPECT_EQ(image.label(), "AGAIN");
  EXPECT_EQ(readFile(image, {"A.TXT"}), "first");
  EXPECT_EQ(readFile(image, {"B.TXT"}), "second");
}

// Blank disks are chosen and made under the folder's lock.
TEST(FloppyDriveTest, BlankDiskWaitsForTheFolderLock) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  a.setLockPatience(std::chrono::milliseconds(50));  // the wait itself is not what is tested
  int held = openLocked(dir.path(), O_RDONLY | O_DIRECTORY, std::chrono::milliseconds(0), "held");
  ASSERT_GE(held, 0);
  try {
    a.insertNextBlank();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorCode, kNotReady);
    EXPECT_EQ(std::string(e.what()), "Floppy image folder " + dir.path().native() + " is in use by another program");
  }
  EXPECT_TRUE(a.images().empty());
  ::close(held);
  EXPECT_EQ(a.insertNextBlank(), "DISK01.IMG");
}

TEST(FloppyDriveTest, OpenFileStaysWithItsDiskAfterEject) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  a.insertNextBlank();
  auto f = a.create({"LATE.TXT"});
  a.insertNextBlank();
  f->write("late", 4);
  f->close();
  EXPECT_FALSE(a.stat({"LATE.TXT"}));
  a.insert("DISK01.IMG");
  EXPECT_EQ(readFile(a, {"LATE.TXT"}), "late");
}

// An image's data is read when a file first reaches it: a file opened
// before an eject reads its own disk's bytes after it, also once the image
// is gone from the folder.
TEST(FloppyDriveTest, AnOpenFileReadsItsDisksDataAfterEject) {
  ScratchDir dir;
  FloppyDrive a(dir.path());
  a.insertNextBlank();
  const std::string data = testing::pattern(100000, 5);  // more than a read takes ahead
  writeFile(a, {"DATA.BIN"}, data);
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "image removed" : "image in the folder");
    a.insert("DISK01.IMG");
    auto f = a.open({"DATA.BIN"}, OpenAccess::Read);
    std::string got(data.size(), '\0');
    ASSERT_EQ(f->read(got.data(), 100), 100u);  // the first clusters only
    a.insertNextBlank();
    writeFile(a, {"DATA.BIN"}, testing::pattern(100000, 6));  // another disk, the name taken there
    if (removed) {
      std::filesystem::rename(dir.path() / "DISK01.IMG", dir.path() / "KEPT.BIN");
    }
    ASSERT_EQ(f->read(got.data() + 100, got.size() - 100), got.size() - 100);
    EXPECT_EQ(got, data);
    f->close();
    if (removed) std::filesystem::rename(dir.path() / "KEPT.BIN", dir.path() / "DISK01.IMG");
  }
}

TEST(FloppyDriveTest, ProfileKindsMakeFloppyAndImageDrives) {
  ScratchDir dir;
  auto kinds = floppyDriveKinds();
  ASSERT_TRUE(kinds.count("floppy") && kinds.count("image"));
  auto empty = kinds["floppy"](dir.path().string(), "IGNORED", {});
  EXPECT_FALSE(empty->ready());
  formatFloppyImage(dir / "DISK02.IMG", "2");
  formatFloppyImage(dir / "DISK01.IMG", "100002");
  auto floppy = kinds["floppy"](dir.path().string(), "", {});
  EXPECT_EQ(floppy->label(), "100002");  // the first image by name is in the drive
  auto image = kinds["image"]((dir / "DISK02.IMG").string(), "", {});
  EXPECT_EQ(image->label(), "2");
}

// A profile's drive that cannot be made names what is wrong with its path.
TEST(FloppyDriveTest, ProfileKindsNameWhatIsWrongWithTheirPath) {
  ScratchDir dir;
  formatFloppyImage(dir / "DISK01.IMG");
  struct Case {
    const char* kind;
    std::string path;
    const char* says;
  } cases[] = {
      {"image", (dir / "NONE.IMG").string(), " does not exist"},
      {"image", dir.path().string(), " is not an image file but a folder or device"},
      {"image", "/dev/null", " is not an image file but a folder or device"},
      {"floppy", (dir / "none").string(), " does not exist"},
      {"floppy", (dir / "DISK01.IMG").string(), " is not a folder"},
  };
  auto kinds = floppyDriveKinds();
  for (const Case& c : cases) {
    try {
      kinds[c.kind](c.path, "", {});
      ADD_FAILURE() << c.kind << " " << c.path;
    } catch (const EMachineError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.kind[0] == 'i' ? "Floppy image " : "Floppy image folder ") + c.path + c.says);
    }
  }
}

}  // namespace
}  // namespace dos
