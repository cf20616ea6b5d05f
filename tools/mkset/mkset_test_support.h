#pragma once
// A small product for mkset's tests: a machine profile in a fresh folder
// (drive C: a host folder with C:\WINDOWS and C:\DIST) and a saved project
// C:\DIST\SAMPLE.DPK of four files on two 1.44M disks:
//   disk 1: install.exe (N), viewer.exe (Y)
//   disk 2: viewer.hlp (N), manual.wri (Y)
// Every source file has a fixed modification time, manual.wri the newest.

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/testing/temp_folder.h"
#include "tools/common/tool_test_support.h"

namespace mkset::testing {

// 2001-02-03 04:05:06 UTC, and so on: times well before any SOURCE_DATE_EPOCH used.
inline constexpr std::time_t kInstallTime = 981173106;
inline constexpr std::time_t kNewestTime = 981259506;  // 2001-02-04 04:05:06 UTC

using tools::testing::pattern;

inline void putHost(const std::filesystem::path& p, const std::string& bytes, std::time_t mtime) {
  std::ofstream(p, std::ios::binary) << bytes;
  const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

struct SampleProduct {
  explicit SampleProduct(const std::string& machineSection = "") {
    std::filesystem::create_directories(tmp / "c" / "WINDOWS");
    std::filesystem::create_directories(tmp / "c" / "DIST");
    std::ofstream(tmp / "machine.ini") << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n"
                                       << machineSection << "[Drive C]\r\nKind=folder\r\nPath=c\r\n";
    putHost(dist() / "install.exe", pattern(3000, 1), kInstallTime);
    putHost(dist() / "viewer.exe", pattern(900000, 2), kInstallTime + 60);
    putHost(dist() / "viewer.hlp", pattern(700000, 3), kInstallTime + 120);
    putHost(dist() / "manual.wri", "the manual\r\n", kNewestTime);
    saveProject("SAMPLE", {"C:\\DIST\\install.exe", "C:\\DIST\\viewer.exe", "C:\\DIST\\viewer.hlp",
                           "C:\\DIST\\manual.wri"},
                {"N", "Y", "N", "Y"});
  }

  std::filesystem::path dist() const { return tmp / "c" / "DIST"; }
  std::filesystem::path profile() const { return tmp / "machine.ini"; }

  // The three files of C:\DIST\<name>.DPK as the builder saves them.
  void saveProject(const std::string& name, const std::vector<std::string>& paths,
                   const std::vector<std::string>& flags) const {
    std::ofstream(dist() / (name + ".DPK"), std::ios::binary) << "Sample Viewer\r\n3.5\"  - 1.44M\r\n-1";
    std::ofstream bl1(dist() / (name + ".BL1"), std::ios::binary);
    for (const std::string& p : paths) bl1 << p << "\r\n";
    std::ofstream bl2(dist() / (name + ".BL2"), std::ios::binary);
    for (const std::string& f : flags) bl2 << f << "\r\n";
  }

  dos::TempFolder tmp;
};

}  // namespace mkset::testing
