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
// load; the median of the rounds' ratios is the ratio printed at the end. The
// exit status is 1 when a target is missed, 2 when a run fails.
//
//   copy_batch_bench [--rounds N]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/batch/bench_disk_set.h"
#include "bench/bench_stats.h"

namespace fs = std::filesystem;

namespace {

using vela::bench::median;
using vela::bench::medianRatio;

using namespace benchset;

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double oursSet(const DiskSet& set) {
  auto start = std::chrono::steady_clock::now();
  runOurSet(set, DOSBATCH_EXE);
  return seconds(start);
}

double mtoolsSet(const DiskSet& set, const fs::path& out) {
  auto start = std::chrono::steady_clock::now();
  runMtoolsSet(set, out);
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

// The medians of both sides, and the median of the rounds' ratios.
bool report(const char* what, const std::vector<double>& oursTimes, const std::vector<double>& peerTimes,
            const char* peerName, double target) {
  const double ours = median(oursTimes), peer = median(peerTimes), ratio = medianRatio(oursTimes, peerTimes);
  bool ok = ratio <= target;
  std::printf("%-8s ours %8.3f s   %-12s %8.3f s   ratio %6.2f  (target at most %.1f)%s\n", what, ours, peerName, peer,
              ratio, target, ok ? "" : "  MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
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
    if (!report("set", setOurs, setPeer, "mtools", 1.5)) status = 1;
    if (!report("folder", largeTimes, smallTimes, "50-file dir", 1.5)) status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "copy_batch_bench: %s\n", e.what());
    status = 2;
  }
  std::error_code ec;
  if (!std::getenv("VELA_BENCH_KEEP")) fs::remove_all(root, ec);
  else std::fprintf(stderr, "kept %s\n", root.c_str());
  return status;
}
