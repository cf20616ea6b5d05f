// The copy batch as the user runs it, whole processes in one run:
//
//   set:    the batch the builder writes for a 14-disk set of 546 files in one
//           host folder (lower-case host names), run by dosbatch with a blank
//           image fed at every PAUSE; against mtools doing the same disks,
//           per disk "mformat -C -f 1440 -v LABEL", one "mcopy" of the disk's
//           files and one "mattrib +r" of its installable ones.
//           Target: at most 1.5 times mtools.
//   folder: a batch of 50 COPY lines out of a folder of 5,000 files, against
//           the same 50 lines out of a folder of 50 files, both by dosbatch.
//           Target: at most 1.5 times the small folder.
//
// Each round runs both sides one after the other so that they see the same
// load; the medians of the rounds give the ratios printed at the end. The
// exit status is 1 when a target is missed, 2 when a run fails.
//
//   copy_batch_bench [--rounds N]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "diskpack/copy_batch.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kDisks = 14;
constexpr int kFilesPerDisk = 39;  // 546 files
constexpr int kCapacity = 2847;    // blocks of a 1.44M disk

// Runs a program with stdin from a file (or /dev/null) and stdout/stderr to
// /dev/null; returns its exit status, or -1 when it did not exit normally.
int run(const std::vector<std::string>& args, const std::string& stdinFile = "/dev/null") {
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

void expectStatus(int got, int wanted, const std::string& what) {
  if (got != wanted) throw std::runtime_error(what + " exited with " + std::to_string(got));
}

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

unsigned next(unsigned& x) { return (x = x * 1103515245u + 12345u) >> 8; }

void writeFile(const fs::path& p, std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(next(seed));
  std::ofstream(p, std::ios::binary) << s;
}

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A machine with drive C: over `c` and drive A: a floppy drive over `a`.
void writeProfile(const fs::path& profile, const fs::path& c, const fs::path& a) {
  fs::create_directories(c / "WINDOWS");
  fs::create_directories(a);
  writeText(profile, "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n[Drive C]\r\nKind=folder\r\nPath=" + c.string() +
                         "\r\n[Drive A]\r\nKind=floppy\r\nPath=" + a.string() + "\r\n");
}

void clearFolder(const fs::path& dir) {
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
DiskSet makeSet(const fs::path& root) {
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

double oursSet(const DiskSet& set) {
  clearFolder(set.floppies);
  auto start = std::chrono::steady_clock::now();
  int status = run({DOSBATCH_EXE, "--profile", set.profile.string(), "C:\\DIST\\SET.BAT"}, set.batchKeys.string());
  double t = seconds(start);
  expectStatus(status, 0, "dosbatch (the set)");
  int images = 0;
  for (const auto& e : fs::directory_iterator(set.floppies)) images += e.path().extension() == ".IMG";
  if (images != kDisks) throw std::runtime_error("dosbatch wrote " + std::to_string(images) + " images");
  return t;
}

double mtoolsSet(const DiskSet& set, const fs::path& out) {
  clearFolder(out);
  auto start = std::chrono::steady_clock::now();
  for (int d = 1; d <= kDisks; ++d) {
    char img[32];
    std::snprintf(img, sizeof img, "DISK%02d.IMG", d);
    std::string image = (out / img).string();
    std::string label = d == 1 ? set.firstLabel : std::to_string(d);
    expectStatus(run({"mformat", "-C", "-f", "1440", "-v", label, "-i", image, "::"}), 0, "mformat");
    std::vector<std::string> copy{"mcopy", "-i", image};
    std::vector<std::string> attrib{"mattrib", "-i", image, "+r"};
    for (const SetFile& f : set.files) {
      if (f.disk != d) continue;
      copy.push_back(f.host.string());
      if (f.installable) attrib.push_back("::" + f.name);
    }
    copy.push_back("::");
    expectStatus(run(copy), 0, "mcopy");
    if (attrib.size() > 4) expectStatus(run(attrib), 0, "mattrib");
  }
  return seconds(start);
}

// --- 50 copies out of a small and a large folder ---

struct FolderCase {
  fs::path profile, out;
  std::string batch;  // DOS path
};

FolderCase makeFolderCase(const fs::path& root, int folderFiles) {
  FolderCase fc;
  fs::path c = root / "c";
  fc.profile = root / "machine.ini";
  writeProfile(fc.profile, c, root / "floppies");
  fs::path src = c / "src";
  fs::create_directories(src);
  fc.out = c / "OUT";
  std::string text = "@Echo Off\r\n";
  for (int i = 0; i < folderFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.dat", i);
    writeFile(src / name, 1000 + static_cast<std::size_t>(i % 97), static_cast<unsigned>(i));
  }
  // 50 names spread over the folder.
  for (int k = 0; k < 50; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.DAT", k * folderFiles / 50);
    text += std::string("Copy C:\\SRC\\") + name + " C:\\OUT\\" + name + " > Nul\r\n";
  }
  writeText(c / "COPY50.BAT", text);
  fc.batch = "C:\\COPY50.BAT";
  return fc;
}

double runFolderCase(const FolderCase& fc) {
  clearFolder(fc.out);
  auto start = std::chrono::steady_clock::now();
  int status = run({DOSBATCH_EXE, "--profile", fc.profile.string(), fc.batch});
  double t = seconds(start);
  expectStatus(status, 0, "dosbatch (50 copies)");
  int copied = static_cast<int>(std::distance(fs::directory_iterator(fc.out), fs::directory_iterator()));
  if (copied != 50) throw std::runtime_error("the batch copied " + std::to_string(copied) + " files");
  return t;
}

bool report(const char* what, double ours, double peer, const char* peerName, double target) {
  double ratio = ours / peer;
  bool ok = ratio <= target;
  std::printf("%-8s ours %8.3f s   %-12s %8.3f s   ratio %6.2f  (target at most %.1f)%s\n", what, ours, peerName, peer,
              ratio, target, ok ? "" : "  MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: copy_batch_bench [--rounds N]\n");
      return 2;
    }
  }
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  std::string folder = (fs::temp_directory_path() / "vela-batch-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 2;
  fs::path root = folder;
  int status = 0;
  try {
    DiskSet set = makeSet(root / "set");
    FolderCase large = makeFolderCase(root / "large", 5000);
    FolderCase small = makeFolderCase(root / "small", 50);
    // One untimed run of each warms the caches.
    oursSet(set);
    mtoolsSet(set, root / "mtools");
    runFolderCase(large);
    runFolderCase(small);
    std::vector<double> setOurs, setPeer, largeTimes, smallTimes;
    for (int r = 0; r < rounds; ++r) {
      setOurs.push_back(oursSet(set));
      setPeer.push_back(mtoolsSet(set, root / "mtools"));
      largeTimes.push_back(runFolderCase(large));
      smallTimes.push_back(runFolderCase(small));
    }
    std::printf("medians of %d rounds\n", rounds);
    if (!report("set", median(setOurs), median(setPeer), "mtools", 1.5)) status = 1;
    if (!report("folder", median(largeTimes), median(smallTimes), "50-file dir", 1.5)) status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "copy_batch_bench: %s\n", e.what());
    status = 2;
  }
  std::error_code ec;
  if (!std::getenv("VELA_BENCH_KEEP")) fs::remove_all(root, ec);
  else std::fprintf(stderr, "kept %s\n", root.c_str());
  return status;
}
