// mkset as the user runs it, whole processes in one run: the 14-disk set of
// the batch benches (546 files in one host folder) saved as a project and
// made by `mkset --no-installer PROJECT OUTDIR` into an empty folder;
// against mtools making the same images (per disk "mformat -C -f 1440 -v
// LABEL", one "mcopy" of its files, one "mattrib +r" of its installable
// ones) and `sha256sum` of the 14 images, the least a user does to have a
// set and its sums. Target: at most 1.5 times the peer. Each made set is
// checked: 14 images and a SHA256SUMS whose every line sha256sum accepts.
//
// Each round runs both sides one after the other so that they see the same
// load; the ratio is the median of the rounds' ratios. Exit status 1 when
// the target is missed, 2 when a run fails.
//
//   mkset_bench [--rounds N]   (9 rounds unless told)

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

using namespace benchset;

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The set's rows as the builder saves them: C:\DIST\SET.DPK, .BL1, .BL2.
std::string saveProject(const DiskSet& set, const fs::path& c) {
  writeText(c / "DIST" / "SET.DPK", "Bench Set\r\n3.5\"  - 1.44M\r\n-1");
  std::string paths, flags;
  for (const SetFile& f : set.files) {
    paths += f.dosPath + "\r\n";
    flags += std::string(f.installable ? "Y" : "N") + "\r\n";
  }
  writeText(c / "DIST" / "SET.BL1", paths);
  writeText(c / "DIST" / "SET.BL2", flags);
  return "C:\\DIST\\SET.DPK";
}

double ours(const DiskSet& set, const std::string& project, const fs::path& out) {
  fs::remove_all(out);
  const auto start = std::chrono::steady_clock::now();
  const int status = run({MKSET_EXE, "--quiet", "--no-installer", "--profile", set.profile.string(), project,
                          out.string()});
  const double t = seconds(start);
  expectStatus(status, 0, "mkset");
  int images = 0;
  for (const auto& e : fs::directory_iterator(out)) images += e.path().extension() == ".IMG";
  if (images != kDisks) throw std::runtime_error("mkset made " + std::to_string(images) + " images");
  const std::string check = "cd '" + out.string() + "' && sha256sum --quiet --strict -c SHA256SUMS";
  expectStatus(run({"sh", "-c", check}), 0, "sha256sum -c of mkset's sums");
  return t;
}

double peer(const DiskSet& set, const fs::path& out) {
  const auto start = std::chrono::steady_clock::now();
  runMtoolsSet(set, out);
  std::vector<std::string> sum{"sha256sum"};
  for (int d = 1; d <= kDisks; ++d) {
    char img[32];
    std::snprintf(img, sizeof img, "DISK%02d.IMG", d);
    sum.push_back((out / img).string());
  }
  expectStatus(run(sum), 0, "sha256sum");
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: mkset_bench [--rounds N]\n");
      return 2;
    }
  }
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  std::string folder = (fs::temp_directory_path() / "vela-mkset-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 2;
  const fs::path root = folder;
  int status = 0;
  try {
    const DiskSet set = makeSet(root / "set");
    const std::string project = saveProject(set, root / "set" / "c");
    // One untimed run of each warms the caches.
    ours(set, project, root / "ours");
    peer(set, root / "mtools");
    std::vector<double> oursTimes, peerTimes;
    for (int r = 0; r < rounds; ++r) {
      oursTimes.push_back(ours(set, project, root / "ours"));
      peerTimes.push_back(peer(set, root / "mtools"));
    }
    const double ratio = vela::bench::medianRatio(oursTimes, peerTimes);
    std::printf("mkset, %d disks (process)  %.3f s   peer (mformat + mcopy + mattrib, sha256sum) %.3f s   ratio %.2f"
                "  (target at most 1.5)%s\n",
                kDisks, vela::bench::median(oursTimes), vela::bench::median(peerTimes), ratio,
                ratio <= 1.5 ? "" : "  MISSED");
    status = ratio <= 1.5 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkset_bench: %s\n", e.what());
    status = 2;
  }
  std::error_code ec;
  if (!std::getenv("VELA_BENCH_KEEP")) fs::remove_all(root, ec);
  else std::fprintf(stderr, "kept %s\n", root.c_str());
  return status;
}
