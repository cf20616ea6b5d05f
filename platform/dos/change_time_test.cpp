#include "platform/dos/change_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dos/testing/temp_folder.h"

namespace dos {
namespace {

// Where the host is said to stamp every change after a look with a time of
// its own, it does so every time, however quickly the changes follow; a
// folder that cannot be written tells nothing.
TEST(ChangeTimeTest, ExactTimesShowEveryChangeAfterALook) {
  TempFolder folder;
  EXPECT_FALSE(changesAlwaysShow(folder / "missing"));
  if (!changesAlwaysShow(folder.path())) GTEST_SKIP() << "this host's change times are coarse";
  const std::string file = (folder / "f").native();
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  struct stat before {}, after {};
  ASSERT_EQ(::fstat(fd, &before), 0);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ASSERT_EQ(::fstat(fd, &after), 0);
    EXPECT_FALSE(after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec)
        << "change " << i;
    before = after;
  }
  ::close(fd);
}

}  // namespace
}  // namespace dos
