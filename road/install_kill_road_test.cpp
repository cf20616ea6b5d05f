// The installer as built, killed while it installs a new version of a
// product over an older one, at each rename and unlink it makes and at
// writes spread over the run (strace's fault injection sends the kill at
// the chosen call). After every kill a user finds each installed file, INI
// file and group file whole, the old version or the new one, and the next
// install of the set runs to its end and leaves what an install that was
// never killed leaves.
//
// The sets are three floppy images each, made here; the installer runs
// offscreen with its hooks clicking Install and answering each disk prompt
// with the next image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "diskset/disk_set.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"
#include "platform/progman/program_manager.h"
#include "platform/win/ini_text.h"
#include "tools/common/tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using tools::testing::readHostFile;
using tools::testing::runShell;
using tools::testing::shellQuote;

std::string bytesOf(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  return s;
}

struct SetFile {
  std::string name;
  std::size_t size;
  int disk;
  bool readOnly;  // installable: the group gets an item for it
};

// The product in both versions: the same names but one, other bytes.
const std::vector<SetFile> kOld = {{"A.TXT", 3000, 1, true},     {"B.EXE", 90000, 1, true},
                                   {"C.DAT", 300000, 2, false},  {"LOGO.BMP", 20000, 2, true},
                                   {"D.DAT", 200000, 3, false},  {"OLDONLY.DAT", 5000, 3, false}};
const std::vector<SetFile> kNew = {{"A.TXT", 3500, 1, true},     {"B.EXE", 95000, 1, true},
                                   {"C.DAT", 310000, 2, false},  {"LOGO.BMP", 20001, 2, true},
                                   {"D.DAT", 190000, 3, false},  {"NEWONLY.DAT", 7000, 3, true}};

// A host folder's files, by name, with their bytes and whether they are
// read-only; folders apart.
using Tree = std::map<std::string, std::pair<std::string, bool>>;

Tree treeOf(const fs::path& folder) {
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    const bool readOnly = (fs::status(e.path()).permissions() & fs::perms::owner_write) == fs::perms::none;
    tree[fs::relative(e.path(), folder).string()] = {readHostFile(e.path()), readOnly};
  }
  return tree;
}

class InstallKillRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "target" / "WINDOWS");
    std::ofstream(root / "target" / "WINDOWS" / "WIN.INI", std::ios::binary)
        << "[windows]\r\nBeep=yes\r\nScreenSaveActive=0\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n";
    std::ofstream(root / "target" / "WINDOWS" / "SYSTEM.INI", std::ios::binary) << "[boot]\r\nshell=progman.exe\r\n";
    makeSet(root / "old", kOld, 1, oldBytes);
    makeSet(root / "new", kNew, 2, newBytes);
  }

  // The three images of a version of the product, its files' bytes from
  // seed, kept in `bytes` by name.
  void makeSet(const fs::path& images, const std::vector<SetFile>& files, unsigned seed,
               std::map<std::string, std::string>& bytes) {
    fs::create_directories(images);
    dos::Machine machine;
    auto floppy = std::make_shared<dos::FloppyDrive>(images);
    machine.mount('A', floppy);
    std::int32_t total = 0;
    for (const SetFile& f : files) total += static_cast<std::int32_t>((f.size / 512 + 1) * 512);
    for (int disk = 1; disk <= 3; ++disk) {
      floppy->insertBlank("DISK0" + std::to_string(disk) + ".IMG");
      floppy->setLabel(disk == 1 ? diskset::firstDiskLabel(total, 3, "3") : std::to_string(disk));
      if (disk == 1) dos::writeWholeFile(machine, "A:\\INSTALL.EXE", "MZ");
      for (const SetFile& f : files) {
        if (f.disk != disk) continue;
        bytes[f.name] = bytesOf(f.size, seed + static_cast<unsigned>(f.size));
        dos::writeWholeFile(machine, "A:\\" + f.name, bytes[f.name]);
        if (f.readOnly) machine.fileSetAttr("A:\\" + f.name, dos::faReadOnly | dos::faArchive);
      }
    }
  }

  // The installer over the images of `set` into the target, Install clicked,
  // every disk prompt answered; `strace` goes before it. Its exit status.
  int install(const fs::path& set, const std::string& strace = "") {
    std::ofstream(root / "machine.ini", std::ios::binary)
        << "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n[Drive C]\r\nKind=folder\r\nPath=" << (root / "target").string()
        << "\r\n[Drive A]\r\nKind=floppy\r\nPath=" << set.string() << "\r\n";
    fs::remove(root / "dump.txt");
    // (The leak checker of a sanitizer build cannot run under strace.)
    const std::string leaks = strace.empty() ? "" : "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
    return runShell(root.path(), "cd " + shellQuote(root.path()) + " && " + leaks +
                                     "QT_QPA_PLATFORM=offscreen VELA_MACHINE=machine.ini VELA_UI_DUMP=dump.txt " +
                                     "VELA_UI_CLICK=Button1 VELA_UI_DISKS=DISK02.IMG,DISK03.IMG " + strace + " " +
                                     shellQuote(std::string(INSTALL_EXE)))
        .status;
  }

  dos::TempFolder root;
  std::map<std::string, std::string> oldBytes, newBytes;
};

TEST_F(InstallKillRoadTest, EveryFileIsOldOrNewAfterAKillAndTheNextInstallSucceeds) {
  // The older version installed, kept for each round.
  ASSERT_EQ(install(root / "old"), 0);
  ASSERT_TRUE(fs::exists(root / "target" / "VELA" / "OLDONLY.DAT"));
  const Tree before = treeOf(root / "target");
  fs::copy(root / "target", root / "before", fs::copy_options::recursive);
  auto restore = [&] {
    for (const auto& e : fs::recursive_directory_iterator(root / "target"))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root / "target");
    fs::copy(root / "before", root / "target", fs::copy_options::recursive);
  };

  // The new version over it, not killed: what every round must end with.
  const std::string calls = "rename,renameat,renameat2,unlink,unlinkat,write,pwrite64";
  ASSERT_EQ(install(root / "new", "strace -f -c -U calls,name -o counts.txt -e trace=" + calls), 0);
  const Tree after = treeOf(root / "target");
  std::map<std::string, int> count;
  {
    std::istringstream table(readHostFile(root / "counts.txt"));
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      int n = 0;
      std::string name;
      if (fields >> n >> name && name != "total") count[name] += n;
    }
  }
  ASSERT_GT(count["rename"] + count["renameat"] + count["renameat2"], 10) << readHostFile(root / "counts.txt");
  std::vector<std::pair<std::string, int>> points;
  for (const char* name : {"rename", "renameat", "renameat2", "unlink", "unlinkat"})
    for (int k = 1; k <= count[name]; ++k) points.push_back({name, k});
  for (const char* name : {"write", "pwrite64"})
    for (int k = 1; k <= count[name]; k += std::max(1, count[name] / 12)) points.push_back({name, k});

  int killed = 0;
  for (const auto& [name, k] : points) {
    SCOPED_TRACE(name + " " + std::to_string(k));
    restore();
    const int status = install(root / "new", "strace -f -qq -o /dev/null -e trace=" + name + " -e inject=" + name +
                                                 ":signal=KILL:when=" + std::to_string(k));
    if (status == 0) continue;  // this run made fewer such calls
    ++killed;
    // Every file of the target is the old one or the new one, whole; a file
    // of neither version is only this run's replacement, beside its file.
    for (const auto& [file, content] : treeOf(root / "target")) {
      if (fs::path(file).filename().string()[0] == '~') continue;
      const auto old = before.find(file), fresh = after.find(file);
      const std::string leaf = fs::path(file).filename().string();
      const bool isOld = (old != before.end() && old->second.first == content.first) ||
                         (oldBytes.count(leaf) && oldBytes.at(leaf) == content.first);
      const bool isNew = (fresh != after.end() && fresh->second.first == content.first) ||
                         (newBytes.count(leaf) && newBytes.at(leaf) == content.first);
      if (fs::path(file).extension() == ".GRP" || fs::path(file).extension() == ".INI") {
        // Changed a step at a time: every step's file is whole, so each
        // key the old file had is still there.
        for (const char* key : {"Beep", "shell", "Wallpaper", "Name", "Group1"}) {
          if (old != before.end() && old->second.first.find(key) != std::string::npos) {
            EXPECT_NE(content.first.find(key), std::string::npos) << file << " lost " << key;
          }
        }
        EXPECT_TRUE(content.first.empty() || content.first.substr(content.first.size() - 2) == "\r\n") << file;
        continue;
      }
      EXPECT_TRUE(isOld || isNew) << file << " is neither the old file nor the new one";
    }
    // Program Manager reads its group whole: the old items, then a part of
    // the new ones.
    {
      dos::Machine m;
      m.mount('C', std::make_shared<dos::HostDrive>(root / "target", ""));
      progman::ProgramManager pm(m, "C:\\WINDOWS");
      auto group = pm.group("Vela");
      ASSERT_TRUE(group);
      EXPECT_GE(group->items.size(), 3u);
    }
    // The next install runs to its end, and the files are the new ones with
    // the attributes of an install that was never killed.
    ASSERT_EQ(install(root / "new"), 0);
    EXPECT_NE(readHostFile(root / "dump.txt").find("Gauge1"), std::string::npos);
    EXPECT_EQ(readHostFile(root / "dump.txt").find("Cannot create file"), std::string::npos) << readHostFile(root / "dump.txt");
    const Tree next = treeOf(root / "target" / "VELA");
    for (const auto& [file, content] : treeOf(root / "target" / "VELA")) {
      const auto fresh = after.find("VELA/" + file);
      if (fresh == after.end()) continue;
      EXPECT_EQ(content, fresh->second) << file;
    }
    for (const auto& [file, content] : after) {
      if (file.rfind("VELA/", 0) == 0) {
        EXPECT_TRUE(next.count(file.substr(5))) << file << " missing";
      }
    }
    EXPECT_EQ(std::count_if(next.begin(), next.end(), [](const auto& f) { return f.first[0] == '~'; }), 0);
  }
  std::printf("%d kills of %zu points (calls of the whole run:", killed, points.size());
  for (const auto& [name, n] : count) std::printf(" %s %d", name.c_str(), n);
  std::printf(")\n");
  EXPECT_GE(killed, 20);
}

}  // namespace
