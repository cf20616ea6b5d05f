#pragma once
// The 14-disk set the batch benches run: 546 files in one host folder
// (lower-case host names), the copy batch the builder writes for them, a
// machine profile with C: over a folder and A: a floppy drive of images,
// and the same disks made by mtools as processes. Each run is a whole
// process; a tracer may be put in front of every command line.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "diskpack/copy_batch.h"

extern char** environ;

namespace benchset {

namespace fs = std::filesystem;

constexpr int kDisks = 14;
constexpr int kFilesPerDisk = 39;  // 546 files
constexpr int kCapacity = 2847;    // blocks of a 1.44M disk

// Runs a program with stdin from a file (or /dev/null) and stdout/stderr to
// /dev/null; returns its exit status, or -1 when it did not exit normally.
// Throws std::runtime_error when it cannot be started.
inline int run(const std::vector<std::string>& args, const std::string& stdinFile = "/dev/null") {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + args[0]);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void expectStatus(int got, int wanted, const std::string& what) {
  if (got != wanted) throw std::runtime_error(what + " exited with " + std::to_string(got));
}

inline unsigned next(unsigned& x) { return (x = x * 1103515245u + 12345u) >> 8; }

inline void writeFile(const fs::path& p, std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(next(seed));
  std::ofstream(p, std::ios::binary) << s;
}

inline void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A machine with drive C: over `c` and drive A: a floppy drive over `a`.
inline void writeProfile(const fs::path& profile, const fs::path& c, const fs::path& a) {
  fs::create_directories(c / "WINDOWS");
  fs::create_directories(a);
  writeText(profile, "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n[Drive C]\r\nKind=folder\r\nPath=" + c.string() +
                         "\r\n[Drive A]\r\nKind=floppy\r\nPath=" + a.string() + "\r\n");
}

inline void clearFolder(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

// --- the 14-disk set ---

struct SetFile {
  std::string dosPath;  // as the project list holds it
  fs::path host;
  std::string name;     // the DOS name
  int disk;
  bool installable;
};

struct DiskSet {
  std::vector<SetFile> files;
  std::string firstLabel;
  fs::path profile, floppies, batchKeys;
};

// Sizes such that the rows of each disk fill it exactly (the builder puts a
// row on the disk where its last block falls), so every disk takes its files.
inline DiskSet makeSet(const fs::path& root) {
  DiskSet set;
  fs::path c = root / "c";
  set.floppies = root / "floppies";
  set.profile = root / "machine.ini";
  writeProfile(set.profile, c, set.floppies);
  fs::path src = c / "product";
  fs::create_directories(src);
  fs::create_directories(c / "DIST");
  const char* exts[] = {"dat", "exe", "dll", "hlp", "bmp", "txt"};
  unsigned seed = 7;
  diskpack::BatchProject project;
  diskpack::BatchFiles sizes;
  std::int64_t total = 0;
  for (int d = 1; d <= kDisks; ++d) {
    std::vector<int> weights;
    int weightSum = 0;
    for (int i = 0; i < kFilesPerDisk; ++i) weightSum += weights.emplace_back(20 + static_cast<int>(next(seed) % 200));
    int left = kCapacity;
    for (int i = 0; i < kFilesPerDisk; ++i) {
      int blocks = i + 1 == kFilesPerDisk ? left : std::max(1, weights[i] * kCapacity / weightSum);
      left -= blocks;
      int n = (d - 1) * kFilesPerDisk + i;
      char name[16];
      std::snprintf(name, sizeof name, "f%04d.%s", n, exts[n % 6]);
      SetFile f;
      f.host = src / name;
      f.name = name;
      std::transform(f.name.begin(), f.name.end(), f.name.begin(), [](char ch) { return static_cast<char>(std::toupper(ch)); });
      f.dosPath = "C:\\PRODUCT\\" + f.name;
      f.disk = d;
      f.installable = n % 7 == 3;
      // s div 512 + 1 blocks, and as many clusters: the last block is partly used.
      std::size_t bytes = static_cast<std::size_t>(blocks - 1) * 512 + 1 + next(seed) % 511;
      writeFile(f.host, bytes, static_cast<unsigned>(n));
      sizes.bytes.push_back(static_cast<std::int64_t>(bytes));
      total += blocks;
      project.disks.push_back(std::to_string(d));
      project.paths.push_back(f.dosPath);
      project.sizes.push_back(std::to_string(blocks));
      project.flags.push_back(f.installable ? "Y" : "N");
      set.files.push_back(f);
    }
  }
  project.diskCountText = std::to_string(kDisks);
  project.totalBlocksText = std::to_string(total);
  diskpack::BatchPlan plan = diskpack::planBatch(project);
  if (auto refusal = diskpack::checkBatch(project, plan, sizes)) throw std::runtime_error("set refused: " + refusal->text);
  set.firstLabel = plan.label;
  writeText(c / "DIST" / "SET.BAT", diskpack::batchText(project, plan, true));
  // A key for every PAUSE, then N at "Make more disks".
  set.batchKeys = root / "set.keys";
  writeText(set.batchKeys, std::string(kDisks, ' ') + "n");
  return set;
}

// Runs the set's batch by `dosbatch` (after `tracer`, when given) onto an
// empty floppy folder; throws unless it ends well with every disk written.
inline void runOurSet(const DiskSet& set, const std::string& dosbatch, std::vector<std::string> tracer = {}) {
  clearFolder(set.floppies);
  tracer.insert(tracer.end(), {dosbatch, "--profile", set.profile.string(), "C:\\DIST\\SET.BAT"});
  expectStatus(run(tracer, set.batchKeys.string()), 0, "dosbatch (the set)");
  int images = 0;
  for (const auto& e : fs::directory_iterator(set.floppies)) images += e.path().extension() == ".IMG";
  if (images != kDisks) throw std::runtime_error("dosbatch wrote " + std::to_string(images) + " images");
}

// The same disks by mtools into `out`, per disk "mformat -C -f 1440 -v
// LABEL", one "mcopy" of its files and one "mattrib +r" of its installable
// ones, each after `tracer` when given.
inline void runMtoolsSet(const DiskSet& set, const fs::path& out, const std::vector<std::string>& tracer = {}) {
  clearFolder(out);
  auto traced = [&](std::vector<std::string> args) {
    args.insert(args.begin(), tracer.begin(), tracer.end());
    return args;
  };
  for (int d = 1; d <= kDisks; ++d) {
    char img[32];
    std::snprintf(img, sizeof img, "DISK%02d.IMG", d);
    std::string image = (out / img).string();
    std::string label = d == 1 ? set.firstLabel : std::to_string(d);
    expectStatus(run(traced({"mformat", "-C", "-f", "1440", "-v", label, "-i", image, "::"})), 0, "mformat");
    std::vector<std::string> copy{"mcopy", "-i", image};
    std::vector<std::string> attrib{"mattrib", "-i", image, "+r"};
    for (const SetFile& f : set.files) {
      if (f.disk != d) continue;
      copy.push_back(f.host.string());
      if (f.installable) attrib.push_back("::" + f.name);
    }
    copy.push_back("::");
    expectStatus(run(traced(copy)), 0, "mcopy");
    if (attrib.size() > 4) expectStatus(run(traced(attrib)), 0, "mattrib");
  }
}

}  // namespace benchset
