// "Arrange for fewest disks" on made-up projects (project_shapes.h): for
// each shape and the seeds 0..99, how often the arranged list needs exactly
// the bound's disks (fewestDisksBound; no order needs fewer), and that it
// never needs more than the list as made (installer first, files in their
// order). Projects whose bound exceeds 99 disks, more than a set may have,
// are left out. The same for 100 seeds drawn at run time (their rate is
// shown, not held to the target; none may be worse). Then the time of
// the arrangement from the measured sizes at 10,000 rows of each shape,
// beside the re-pack of the same rows (every file measured on the DOS
// machine over a host folder of sparse files, and packed).
//
// Targets: at least 95% of each shape's projects at the bound, none worse
// than as made, at most 50 ms at 10,000 rows. Exit 1 when one is missed.
// --smoke: a few seeds and 300 rows, the checks without the targets.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/arrange/project_shapes.h"
#include "bench/bench_stats.h"
#include "diskpack/allocation.h"
#include "diskpack/arrange.h"
#include "diskpack/floppy_format.h"
#include "diskset/disk_set.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"

namespace {

using vela::bench::ProjectShape;
using Blocks = std::vector<std::optional<std::int32_t>>;

constexpr std::int32_t kCapacity = diskpack::kDefaultCapacity;
constexpr int kRoot = diskpack::kFloppyRootFiles;
constexpr double kRateTarget = 0.95;
constexpr double kTimeTargetMs = 50.0;

Blocks blocksOf(const std::vector<vela::bench::ProjectFile>& files) {
  Blocks b;
  b.reserve(files.size());
  for (const auto& f : files) b.push_back(vela::bench::projectFileBlocks(f.bytes));
  return b;
}

bool isPermutation(std::vector<int> order, std::size_t n) {
  if (order.size() != n) return false;
  std::sort(order.begin(), order.end());
  for (std::size_t i = 0; i < n; ++i)
    if (order[i] != static_cast<int>(i)) return false;
  return true;
}

struct Tally {
  int projects = 0, atBound = 0, worse = 0, skipped = 0, broken = 0;
  std::int64_t overBound = 0;  // disks over the bound, summed
  double rate() const { return projects ? static_cast<double>(atBound) / projects : 1.0; }
};

void arrangeOne(const ProjectShape& shape, std::uint64_t seed, Tally& t) {
  const Blocks blocks = blocksOf(vela::bench::makeProject(shape, seed));
  const std::int32_t bound = diskpack::fewestDisksBound(blocks, 0, kCapacity, kRoot);
  if (bound > diskset::kMaxDisks) {
    ++t.skipped;
    return;
  }
  std::vector<int> asMade(blocks.size());
  std::iota(asMade.begin(), asMade.end(), 0);
  const std::int32_t before = diskpack::packedDiskCount(blocks, asMade, kCapacity, kRoot);
  const std::vector<int> order = diskpack::arrangeForFewestDisks(blocks, 0, kCapacity, kRoot);
  ++t.projects;
  if (!isPermutation(order, blocks.size()) || order.front() != 0) {
    ++t.broken;
    return;
  }
  const std::int32_t after = diskpack::packedDiskCount(blocks, order, kCapacity, kRoot);
  if (after == bound) ++t.atBound;
  if (after > before) ++t.worse;
  t.overBound += after - bound;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The arrangement's and the re-pack's median times at `rows` rows.
struct Times {
  double arrangeMs = 0, repackMs = 0;
};

Times timeAt(const ProjectShape& shape, int rows, int rounds) {
  const auto project = vela::bench::makeProject(shape, 1, rows - 1);
  const Blocks blocks = blocksOf(project);
  dos::TempFolder temp;
  auto c = temp.path() / "c";
  ui::TStrings paths;
  for (std::size_t i = 0; i < project.size(); ++i) {
    // 100 files a folder, as a product lays its files out.
    const std::string dir = "D" + std::to_string(i / 100);
    std::filesystem::create_directories(c / dir);
    std::ofstream(c / dir / project[i].name, std::ios::binary).close();
    std::filesystem::resize_file(c / dir / project[i].name, static_cast<std::uintmax_t>(project[i].bytes));
    paths.Add("C:\\" + dir + "\\" + project[i].name);
  }
  dos::Machine machine;
  machine.mount('C', std::make_shared<dos::HostDrive>(c, ""));

  std::vector<double> arrange, repack;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the caches
    auto start = std::chrono::steady_clock::now();
    const std::vector<int> order = diskpack::arrangeForFewestDisks(blocks, 0, kCapacity, kRoot);
    const double a = msSince(start);
    if (order.size() != blocks.size()) std::fprintf(stderr, "arrange_bench: a short order\n");

    ui::TStrings sizes, disks, used, free;
    std::int32_t total = 0, last = 0;
    std::string diskCount;
    std::vector<int> diskFiles;
    start = std::chrono::steady_clock::now();
    const auto outcome = diskpack::repack(machine, diskset::kFloppy144,
                                          diskpack::ProjectColumns{.paths = paths,
                                                                   .sizes = sizes,
                                                                   .disks = disks,
                                                                   .used = used,
                                                                   .free = free,
                                                                   .totalBlocks = total,
                                                                   .lastFileBlocks = last,
                                                                   .diskCountText = diskCount,
                                                                   .diskFiles = diskFiles});
    const double r = msSince(start);
    if (outcome.unmeasured) std::fprintf(stderr, "arrange_bench: the re-pack missed a file\n");
    if (round == 0) continue;
    arrange.push_back(a);
    repack.push_back(r);
  }
  return {vela::bench::median(arrange), vela::bench::median(repack)};
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  if (argc > 1 && !smoke) {
    std::fprintf(stderr, "usage: arrange_bench [--smoke]\n");
    return 2;
  }
  const int seeds = smoke ? 3 : 100;
  const int rows = smoke ? 300 : 10000;
  const int rounds = smoke ? 1 : 9;
  bool ok = true;

  std::printf("Projects at the bound (no order needs fewer disks), seeds 0..%d:\n", seeds - 1);
  for (const ProjectShape& shape : vela::bench::kProjectShapes) {
    Tally t;
    for (int seed = 0; seed < seeds; ++seed) arrangeOne(shape, static_cast<std::uint64_t>(seed), t);
    std::printf("  %-20s %3d of %3d (%5.1f%%)  worse than as made: %d  disks over the bound: %lld"
                "  left out (bound > 99): %d\n",
                shape.name, t.atBound, t.projects, 100 * t.rate(), t.worse,
                static_cast<long long>(t.overBound), t.skipped);
    if (t.worse > 0 || t.broken > 0) ok = false;
    if (t.broken > 0) std::printf("  %d orders are not a permutation with the installer first\n", t.broken);
    if (!smoke && t.rate() < kRateTarget) ok = false;
  }

  std::random_device device;
  std::printf("The same for %d seeds drawn now:\n", seeds);
  for (const ProjectShape& shape : vela::bench::kProjectShapes) {
    Tally t;
    for (int i = 0; i < seeds; ++i) {
      const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) | device();
      arrangeOne(shape, seed, t);
    }
    std::printf("  %-20s %3d of %3d (%5.1f%%)  worse than as made: %d  left out: %d\n", shape.name,
                t.atBound, t.projects, 100 * t.rate(), t.worse, t.skipped);
    if (t.worse > 0 || t.broken > 0) ok = false;
  }

  std::printf("Time at %d rows, median of %d runs (target: at most %.0f ms):\n", rows, rounds,
              kTimeTargetMs);
  for (const ProjectShape& shape : vela::bench::kProjectShapes) {
    const Times t = timeAt(shape, rows, rounds);
    std::printf("  %-20s arrange %7.2f ms   re-pack %7.2f ms\n", shape.name, t.arrangeMs, t.repackMs);
    if (!smoke && t.arrangeMs > kTimeTargetMs) ok = false;
  }
  std::printf(ok ? "All targets met.\n" : "A target was missed.\n");
  return ok ? 0 : 1;
}
