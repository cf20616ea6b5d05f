// Floppy images against mtools, in one run:
//   write: format a blank 1.44M image, then copy host files onto it
//          (50 small files; 3 files of about 480,000 bytes);
//          ours in-process, mtools as "mformat -C" plus one "mcopy" call;
//   read:  copy every file of such an image out to a host folder;
//          ours in-process, mtools as one "mcopy" call.
// After the runs the ratios ours / mtools are printed; the write ratios must
// be at most 1.0 (exit status 1 otherwise).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/fat12/fat12_image.h"

namespace fs = std::filesystem;

namespace {

// The function-local static makes the folder on the first call, and later calls return the same
// path. The process id keeps parallel runs apart, and remove_all clears what an earlier process
// with the same id left behind.
fs::path workDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vela_floppy_bench_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A linear congruential generator that wraps in 32 bits, so the same seed yields the same bytes in
// every run. The bytes come from bits 16 to 23 because the low bits of such a generator repeat
// after short periods.
std::string bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed;
  for (auto& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
  return s;
}

// The host files of one set: 50 small files or 3 large ones.
const std::vector<fs::path>& sourceFiles(bool large) {
  // Each set is written once and then reused. References into a std::map survive later insertions,
  // so a list returned for one set stays valid when the other is made.
  static std::map<bool, std::vector<fs::path>> sets;
  auto& files = sets[large];
  if (files.empty()) {
    fs::path dir = workDir() / (large ? "large" : "small");
    fs::create_directories(dir);
    int count = large ? 3 : 50;
    for (int i = 0; i < count; ++i) {
      fs::path p = dir / ("FILE" + std::to_string(i) + ".DAT");
      // Small files run from 1000 bytes to 1000 + 97 * 49 = 5753. A large one takes 938 sectors of
      // 512 bytes, so three take 2814 of the 2847 data sectors on a 1.44M disk.
      std::ofstream(p, std::ios::binary) << bytes(large ? 480000 : 1000 + 97 * i, i + 1);
      files.push_back(p);
    }
  }
  return files;
}

std::string readHost(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void oursWrite(const fs::path& img, const std::vector<fs::path>& files) {
  dos::formatFloppyImage(img);
  dos::Fat12ImageDrive drive(img);
  for (const fs::path& f : files) {
    std::string data = readHost(f);
    auto out = drive.create({f.filename().string()});
    // A short write ends the run, so a partly filled image is never timed as a full one.
    if (out->write(data.data(), data.size()) != data.size()) std::abort();
    out->close();
  }
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The time includes the shell and both tools' start-up. The && lets mcopy run only after mformat
// has succeeded, and a failure of either aborts.
void mtoolsWrite(const fs::path& img, const std::vector<fs::path>& files) {
  std::string cmd = "mformat -f 1440 -C -i " + quoted(img) + " :: && mcopy -i " + quoted(img);
  for (const fs::path& f : files) cmd += " " + quoted(f);
  cmd += " ::";
  if (std::system(cmd.c_str()) != 0) std::abort();
}

void oursRead(const fs::path& img, const fs::path& outDir) {
  dos::Fat12ImageDrive drive(img);
  std::string buffer;
  for (const dos::DirEntry& e : drive.list({})) {
    if (e.attr & (dos::faVolumeID | dos::faDirectory)) continue;
    auto in = drive.open({e.name}, dos::OpenAccess::Read);
    buffer.resize(in->size());
    // The second resize cuts the buffer to what was really read, and the one string serves all
    // files.
    buffer.resize(in->read(buffer.data(), buffer.size()));
    std::ofstream(outDir / e.name, std::ios::binary).write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  }
}

void mtoolsRead(const fs::path& img, const fs::path& outDir) {
  // The quotes around ::* keep the shell from expanding the star, so mcopy matches it inside the
  // image.
  std::string cmd = "mcopy -n -i " + quoted(img) + " '::*' " + quoted(outDir);
  if (std::system(cmd.c_str()) != 0) std::abort();
}

void BM_Write(benchmark::State& state, bool large, bool ours) {
  fs::path img = workDir() / (ours ? "ours.img" : "mtools.img");
  const auto& files = sourceFiles(large);
  for (auto _ : state) {
    // Both sides start without an image file; the removal is timed for both alike.
    fs::remove(img);
    ours ? oursWrite(img, files) : mtoolsWrite(img, files);
  }
}

void BM_Read(benchmark::State& state, bool large, bool ours) {
  fs::path img = workDir() / (large ? "read_large.img" : "read_small.img");
  // Built before the timed loop and by our writer for both sides, so the two read the very same
  // image.
  if (!fs::exists(img)) oursWrite(img, sourceFiles(large));
  fs::path out = workDir() / (ours ? "out_ours" : "out_mtools");
  for (auto _ : state) {
    state.PauseTiming();
    // Emptying the folder is not timed, and every iteration creates its output files anew.
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    ours ? oursRead(img, out) : mtoolsRead(img, out);
  }
}

// Keeps each benchmark's time per iteration (the median when repeated),
// for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      // A plain run is stored only until a median exists for that name, while mean, stddev and
      // other aggregates are passed over. Without repetitions the plain time stays.
      if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !medians.count(name)) {
        // Wall-clock time, since the mtools work happens in child processes that this process's
        // CPU time would leave out.
        seconds[name] = r.GetAdjustedRealTime();
        if (r.run_type == Run::RT_Aggregate) medians.insert(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
  std::set<std::string> medians;
};

}  // namespace

// The two flags are large and ours. The names must end in _ours and _mtools, as main pairs the
// results by them.
BENCHMARK_CAPTURE(BM_Write, small_ours, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, small_mtools, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, large_ours, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, large_mtools, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, small_ours, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, small_mtools, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, large_ours, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, large_mtools, true, false)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int status = 0;
  for (const char* what : {"BM_Write/small", "BM_Write/large", "BM_Read/small", "BM_Read/large"}) {
    std::string base = what;
    auto ours = reporter.seconds.find(base + "_ours");
    auto peer = reporter.seconds.find(base + "_mtools");
    // A filter on the command line can leave out either side, and such a pair is neither printed
    // nor judged.
    if (ours == reporter.seconds.end() || peer == reporter.seconds.end()) continue;
    double ratio = ours->second / peer->second;
    bool isWrite = base.rfind("BM_Write", 0) == 0;
    std::printf("%-16s ours / mtools = %.3f%s\n", what, ratio, isWrite ? "  (target at most 1.0)" : "");
    // Read ratios are printed only and never change the exit status.
    if (isWrite && ratio > 1.0) status = 1;
  }
  fs::remove_all(workDir());
  return status;
}
