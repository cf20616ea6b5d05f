// Startup of the two desktop programs, measured in the same run under the
// offscreen platform, against two peers: a plain Qt window with the same
// kinds and numbers of widgets as the program's first window, at the same
// places (same_widgets_window, built from the program's own dump of that
// window; target: at most 1.2 times), and a bare Qt window of the same size.
// Each process is started, shows its window, and quits once the first show
// has been processed (the programs through their VELA_UI_DUMP hook). The
// "ratio" counter is the program's time over the same-widgets window's,
// "bare_ratio" over the bare window's. The programs run on a machine of
// their own in a temporary folder (VELA_MACHINE), set up by an untimed first
// start, which also writes the dump the peer builds its window from.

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


std::string scratch;  // the temporary folder of main()

// Alternates the program and its peers so that all see the same machine load.
void compare(benchmark::State& state, const std::string& program, const std::string& name, int width, int height) {
  const std::string windowDump = scratch + "/" + name + ".dump";
  vela::bench::timeProcess({program}, {"VELA_UI_DUMP=" + windowDump});
  const std::string dump = "VELA_UI_DUMP=/dev/null";
  double programTotal = 0, sameTotal = 0, bareTotal = 0;
  for (auto _ : state) {
    double t = vela::bench::timeProcess({program}, {dump});
    double same = vela::bench::timeProcess({SAME_WIDGETS_WINDOW, windowDump}, {});
    double b = vela::bench::timeProcess({BARE_WINDOW, std::to_string(width), std::to_string(height)}, {});
    programTotal += t;
    sameTotal += same;
    bareTotal += b;
    state.SetIterationTime(t);
  }
  state.counters["same_widgets_s"] = sameTotal / state.iterations();
  state.counters["bare_s"] = bareTotal / state.iterations();
  state.counters["ratio"] = programTotal / sameTotal;
  state.counters["bare_ratio"] = programTotal / bareTotal;
}

void BM_DiskpackStartup(benchmark::State& state) { compare(state, DISKPACK_EXE, "diskpack", 721, 452); }
void BM_InstallStartup(benchmark::State& state) { compare(state, INSTALL_EXE, "install", 497, 284); }

BENCHMARK(BM_DiskpackStartup)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstallStartup)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (std::filesystem::temp_directory_path() / "vela-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  scratch = folder;
  setenv("VELA_MACHINE", (std::filesystem::path(folder) / "machine.ini").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
