// One open of a file on the DOS machine, over a host folder whose files have
// lower-case names (how files come from most hosts), against the raw host
// calls it stands for: open, fstat, close. Folders of 50 and 1,000 files.
//
// Ours: Machine::fileOpen (read, deny write) of "C:\Fnnnn.DAT", size(),
// close(). Raw: open(2), fstat(2), close(2) of the host file. The ratios
// ours / raw are printed at the end; each must be at most 2.0 (exit status 1
// otherwise).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTarget = 2.0;

fs::path workDir() {
  static fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "vela-open-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

// A folder of `count` files f0000.dat ... with lower-case names.
fs::path folderOf(int count) {
  fs::path dir = workDir() / std::to_string(count);
  if (!fs::exists(dir)) {
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%04d.dat", i);
      std::ofstream(dir / name, std::ios::binary) << std::string(100 + i % 50, 'x');
    }
  }
  return dir;
}

std::vector<std::string> names(int count, bool dos) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, dos ? "C:\\F%04d.DAT" : "f%04d.dat", i);
    out.push_back(name);
  }
  return out;
}

void BM_MachineOpen(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  dos::Machine machine;
  machine.mount('C', std::make_shared<dos::HostDrive>(folderOf(count), ""));
  auto files = names(count, true);
  std::size_t i = 0;
  for (auto _ : state) {
    auto f = machine.fileOpen(files[i], dos::fmOpenRead | dos::fmShareDenyWrite);
    benchmark::DoNotOptimize(f->size());
    f->close();
    if (++i == files.size()) i = 0;
  }
}

void BM_RawOpen(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  fs::path dir = folderOf(count);
  std::vector<std::string> files;
  for (const auto& n : names(count, false)) files.push_back((dir / n).string());
  std::size_t i = 0;
  for (auto _ : state) {
    int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    struct stat st {};
    benchmark::DoNotOptimize(::fstat(fd, &st));
    ::close(fd);
    if (++i == files.size()) i = 0;
  }
}

// Keeps each run's time per iteration (the median when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.run_name.function_name + "/" + r.run_name.args;
      if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !seconds.count(name))
        seconds[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

BENCHMARK(BM_MachineOpen)->Arg(50)->Arg(1000);
BENCHMARK(BM_RawOpen)->Arg(50)->Arg(1000);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int status = 0;
  for (const char* size : {"50", "1000"}) {
    auto ours = reporter.seconds.find(std::string("BM_MachineOpen/") + size);
    auto raw = reporter.seconds.find(std::string("BM_RawOpen/") + size);
    if (ours == reporter.seconds.end() || raw == reporter.seconds.end()) continue;
    double ratio = ours->second / raw->second;
    std::printf("open in a folder of %4s files: ours / raw = %.2f  (target at most %.1f)%s\n", size, ratio, kTarget,
                ratio > kTarget ? "  MISSED" : "");
    if (ratio > kTarget) status = 1;
  }
  std::error_code ec;
  fs::remove_all(workDir(), ec);
  return status;
}
