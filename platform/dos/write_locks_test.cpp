#include "platform/dos/write_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/dos/dos_error.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"

namespace dos {
namespace {

void poke(const std::filesystem::path& file, off_t at) {
  int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "x", 1, at), 1);
  ::close(fd);
}

// A holder's lock is its own until dropped; taken again, it tells whether
// the file must be read again: when it changed in its first sectors (or
// its identity, size or times) since the lock was dropped, not otherwise.
// Another program's locks wait and then refuse, naming the file.
TEST(WriteLocksTest, ALockTellsWhetherTheFileChangedSinceItWasHeld) {
  TempFolder dir;
  const std::filesystem::path file = dir.path() / "DISK01.IMG";
  std::ofstream(file, std::ios::binary) << std::string(40 * 512, '\0');
  HostDrive a(dir.path(), ""), b(dir.path(), "");
  HostWriteLocks locks(std::chrono::milliseconds(0)), other(std::chrono::milliseconds(20));

  EXPECT_TRUE(locks.lock(&a, file));  // never held: read it
  EXPECT_FALSE(locks.lock(&a, file));  // still held
  try {
    other.lock(&b, file);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorCode, kNotReady);
    EXPECT_STREQ(e.what(), "DISK01.IMG is in use by another program");
  }
  EXPECT_EQ(other.refused(), &b);
  locks.unlockAll();
  EXPECT_TRUE(other.lock(&b, file));
  EXPECT_EQ(other.refused(), nullptr);
  other.unlock(&b);

  EXPECT_FALSE(locks.lock(&a, file));  // nobody wrote it meanwhile
  locks.unlock(&a);
  poke(file, 20 * 512);  // a FAT or root sector
  EXPECT_TRUE(locks.lock(&a, file));
  locks.unlockAll();
  std::filesystem::resize_file(file, 41 * 512);
  EXPECT_TRUE(locks.lock(&a, file));
  locks.unlockAll();
  EXPECT_FALSE(locks.lock(&a, dir.path() / "NONE.IMG"));  // nothing to lock
}

}  // namespace
}  // namespace dos
