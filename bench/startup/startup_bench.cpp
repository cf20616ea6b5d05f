// Startup of the two desktop programs against a bare Qt window of the same
// size, measured in the same run under the offscreen platform. Each process
// is started, shows its window, and quits once the first show has been
// processed (the programs through their VELA_UI_DUMP hook). The "ratio"
// counter is the program's time over the bare window's. The programs run on
// a machine of their own in a temporary folder (VELA_MACHINE), set up by an
// untimed first start.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "../process_timing.h"

extern char** environ;

namespace {


// Alternates the program and its peer so that both see the same machine load.
void compare(benchmark::State& state, const std::string& program, int width, int height) {
  const std::string dump = "VELA_UI_DUMP=/dev/null";
  vela::bench::timeProcess({program}, {dump});
  double programTotal = 0, bareTotal = 0;
  for (auto _ : state) {
    double t = vela::bench::timeProcess({program}, {dump});
    double b = vela::bench::timeProcess({BARE_WINDOW, std::to_string(width), std::to_string(height)}, {});
    programTotal += t;
    bareTotal += b;
    state.SetIterationTime(t);
  }
  state.counters["bare_s"] = bareTotal / state.iterations();
  state.counters["ratio"] = programTotal / bareTotal;
}

void BM_DiskpackStartup(benchmark::State& state) { compare(state, DISKPACK_EXE, 721, 452); }
void BM_InstallStartup(benchmark::State& state) { compare(state, INSTALL_EXE, 497, 284); }

BENCHMARK(BM_DiskpackStartup)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstallStartup)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (std::filesystem::temp_directory_path() / "vela-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  setenv("VELA_MACHINE", (std::filesystem::path(folder) / "machine.ini").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
