// The install run's copying against cp, in one run: the files of three
// 1.44M disks (23 files, 4.2 MB in all) copied from
// one host folder to another. Ours goes the way the install run goes: a
// directory search of the source root, the copy routine with its 8192-byte
// buffer per file, the attribute word carried over; cp is one "cp" call for
// all the files. Each iteration copies into a fresh, empty destination
// directory, as an install does.
// After the runs the throughput ratio ours / cp is printed; it must be at
// least 0.8 (exit status 1 otherwise).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "install/file_copy.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRequiredRatio = 0.8;

struct Set {
  fs::path root, source, ours, theirs;
  std::int64_t bytes = 0;
};

const Set& theSet() {
  static Set set = [] {
    Set s;
    s.root = fs::temp_directory_path() / ("vela_install_bench_" + std::to_string(::getpid()));
    fs::remove_all(s.root);
    s.source = s.root / "a";
    s.ours = s.root / "c" / "OURS";
    s.theirs = s.root / "theirs";
    for (const auto& d : {s.source, s.ours, s.theirs}) fs::create_directories(d);
    // Three disks' worth (4.2 MB), shaped like a product: a few small text
    // files, a dozen programs and libraries, a handful of large data files.
    unsigned x = 7;
    auto write = [&](const std::string& name, std::size_t size) {
      std::string bytes(size, '\0');
      for (auto& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
      std::ofstream(s.source / name, std::ios::binary) << bytes;
      s.bytes += static_cast<std::int64_t>(size);
    };
    for (int i = 0; i < 6; ++i) write("NOTE" + std::to_string(i) + ".TXT", 800 + 1711 * i);
    for (int i = 0; i < 12; ++i) write("PROG" + std::to_string(i) + ".EXE", 60000 + 13001 * i);
    for (int i = 0; i < 5; ++i) write("DATA" + std::to_string(i) + ".DAT", 500000 + 33333 * i);
    return s;
  }();
  return set;
}

std::map<std::string, double> rates;

void BM_InstallCopy(benchmark::State& state) {
  const Set& set = theSet();
  dos::Machine machine;
  machine.mount('A', std::make_shared<dos::HostDrive>(set.source, "61440003"));
  machine.mount('C', std::make_shared<dos::HostDrive>(set.root / "c", "VELA"));
  machine.chDir("A:\\");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(set.ours);
    fs::create_directories(set.ours);
    state.ResumeTiming();
    dos::SearchRec rec;
    for (int found = machine.findFirst("*.*", dos::faArchive, rec); found == 0; found = machine.findNext(rec)) {
      install::copyFile(machine, rec.name, "C:\\OURS");
      machine.fileSetAttr("C:\\OURS\\" + rec.name, machine.fileGetAttr(rec.name));
    }
    machine.findClose(rec);
  }
  state.SetBytesProcessed(state.iterations() * set.bytes);
}

void BM_Cp(benchmark::State& state) {
  const Set& set = theSet();
  const std::string command = "cp " + (set.source / "*").string() + " " + set.theirs.string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(set.theirs);
    fs::create_directories(set.theirs);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  }
  state.SetBytesProcessed(state.iterations() * set.bytes);
}

// Wall-clock time: cp does its work in a child process.
// Wall-clock medians of five repetitions, so one disturbed repetition on a
// shared machine does not decide the ratio.
BENCHMARK(BM_InstallCopy)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Collects each run's throughput as it is reported.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end() || run.aggregate_name != "median") continue;
      std::string name = run.benchmark_name();
      rates[name.substr(0, name.find('/'))] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(theSet().root);
  double ours = rates["BM_InstallCopy"], cp = rates["BM_Cp"];
  if (ours <= 0 || cp <= 0) return 0;  // filtered runs: nothing to compare
  double ratio = ours / cp;
  std::printf("install copy / cp throughput: %.2f (required at least %.2f)\n", ratio, kRequiredRatio);
  return ratio >= kRequiredRatio ? 0 : 1;
}
