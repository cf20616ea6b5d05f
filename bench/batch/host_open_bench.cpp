// One open of a file on the DOS machine, over a host folder whose files have
// lower-case names (how files come from most hosts), against the raw host
// calls it stands for: open, fstat, close. Folders of 50 and 1,000 files.
//
// Ours: Machine::fileOpen (read, deny write) of "C:\Fnnnn.DAT", size(),
// close(). Raw: open(2), fstat(2), close(2) of the host file. The two are
// timed in turns, a batch of opens each, round after round, so that a
// machine that grows slower or faster meanwhile (another guest on the host)
// weighs on both alike; the ratio is the median of the rounds' ratios.
// Each must be at most 2.0 (exit status 1 otherwise).
//
//   host_open_bench [--rounds N]   (41 rounds unless told)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"

namespace fs = std::filesystem;

namespace {

using vela::bench::median;
using vela::bench::medianRatio;

constexpr double kTarget = 2.0;
constexpr int kOpensPerBatch = 2000;

// A folder of `count` files f0000.dat ... with lower-case names.
fs::path folderOf(const fs::path& work, int count) {
  fs::path dir = work / std::to_string(count);
  fs::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.dat", i);
    std::ofstream(dir / name, std::ios::binary) << std::string(100 + i % 50, 'x');
  }
  return dir;
}

// Nanoseconds per call of f over `count` calls.
template <typename F>
double perCall(int count, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) f(i);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 41;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      rounds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: host_open_bench [--rounds N]\n");
      return 2;
    }
  }
  std::string pattern = (fs::temp_directory_path() / "vela-open-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path work(pattern);
  int status = 0;
  for (int count : {50, 1000}) {
    const fs::path dir = folderOf(work, count);
    dos::Machine machine;
    machine.mount('C', std::make_shared<dos::HostDrive>(dir, ""));
    std::vector<std::string> dosNames, hostNames;
    for (int i = 0; i < count; ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "C:\\F%04d.DAT", i);
      dosNames.push_back(name);
      std::snprintf(name, sizeof name, "f%04d.dat", i);
      hostNames.push_back((dir / name).string());
    }
    std::size_t sizes = 0;
    auto ours = [&](int i) {
      auto f = machine.fileOpen(dosNames[i % count], dos::fmOpenRead | dos::fmShareDenyWrite);
      sizes += f->size();
      f->close();
    };
    auto raw = [&](int i) {
      int fd = ::open(hostNames[i % count].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::abort();
      struct stat st {};
      if (::fstat(fd, &st) != 0) std::abort();
      sizes += static_cast<std::size_t>(st.st_size);
      ::close(fd);
    };
    // A warm-up of both (the files were just written), then the rounds.
    perCall(kOpensPerBatch, ours);
    perCall(kOpensPerBatch, raw);
    std::vector<double> oursNs, rawNs;
    for (int r = 0; r < rounds; ++r) {
      oursNs.push_back(perCall(kOpensPerBatch, ours));
      rawNs.push_back(perCall(kOpensPerBatch, raw));
    }
    const double ratio = medianRatio(oursNs, rawNs);
    std::printf("open in a folder of %4d files: ours %6.0f ns, raw %6.0f ns (medians of %d rounds of %d); "
                "ours / raw = %.2f  (target at most %.1f)%s\n",
                count, median(oursNs), median(rawNs), rounds, kOpensPerBatch, ratio, kTarget,
                ratio > kTarget ? "  MISSED" : "");
    if (ratio > kTarget) status = 1;
    if (sizes == 0) std::abort();  // the sizes were read
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return status;
}
