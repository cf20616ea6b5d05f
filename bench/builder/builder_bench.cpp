// Whole-process benchmarks of the builder's window on the road its user
// runs, each against its peer in the same run (offscreen, alternating runs
// so that both see the same load), ratios printed; exits 1 when a target is
// missed. Not part of the test run: the ratios are noisy.
//
//   load      diskpack started, Load of a 1,000- and a 10,000-row project,
//             until the window is painted with the final totals, then quit;
//             against bare_lists: a bare Qt window that stats the same files
//             and shows four QListWidgets of as many rows.
//             Target at 10,000 rows: <= 3x (moonshot 1.5x).
//   add       picking one file in the file list (click to the end of the next
//             paint) with 10,000 rows in the project, against the same with
//             10 rows, medians of 15 alternating runs (the step takes well
//             under a millisecond, so that a few runs move the ratio by a
//             tenth). Target <= 1.2x (what is left is Qt's table
//             re-placing every row of each list after the insert and the
//             scroll's repaint; the name check asks a per-row hash array).
//             Printed beside it, without a target:
//             bare_lists adding a row to its four lists at both sizes.
//   scroll    one line down on MyScroll (to the next paint) at 1,000, 10,000
//             and 100,000 rows, against bare_lists scrolling its four lists
//             to the same top row. Target <= 1.5x at each size.
//   repack    the re-pack inside the window (Delete with no row selected:
//             every file measured again, the columns and totals rebuilt) at
//             10,000 rows, against the model re-pack: the same form without
//             a window, in a process of its own (this program, run with
//             --model-repack). Target <= 2x.
//
// The project's files are real files, 100 to a folder under C:\FILES (the
// window lists C:\ as it starts), in a temporary machine (VELA_MACHINE) of
// one folder drive C:. Steps inside a process are
// timed by the builder's hooks (programs/diskpack/timed_steps.h); the Load figures
// are whole processes. Each run checks what the window ends with: the file
// count, and after the scroll steps the top row every column shows.
//
// Usage: builder_bench [--rows-max N]   (the largest scroll size, default
//                                        100000)
//        builder_bench --smoke          (every route once at a few dozen
//                                        rows, checks only, no targets: the
//                                        test run's check that it works)

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/process_timing.h"
#include "bench/bench_stats.h"
#include "bench/ui_dump.h"

#include "diskpack/form1.h"
#include "platform/dos/host_drive.h"
#include "platform/ui/ui.h"
#include "platform/win/win_system.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using vela::bench::median;


std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The milliseconds of the steps a times file lists whose name starts with prefix.
std::vector<double> stepTimes(const fs::path& path, const std::string& prefix) {
  std::vector<double> ms;
  std::istringstream in(readAll(path));
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.compare(0, prefix.size(), prefix) != 0) continue;
    if (line.substr(tab + 1) == "failed") throw std::runtime_error("step failed: " + line);
    ms.push_back(std::stod(line.substr(tab + 1)));
  }
  if (ms.empty()) throw std::runtime_error("no times for " + prefix + " in " + path.string());
  return ms;
}

// The top row a list widget showed at the end of the steps.
int shownTop(const fs::path& path, const std::string& list) {
  std::istringstream in(readAll(path));
  const std::string prefix = "top\t" + list + "\t";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stoi(line.substr(prefix.size()));
  }
  throw std::runtime_error("no top row of " + list + " in " + path.string());
}

// The machine, its files and one project per row count.
struct Machine {
  fs::path root;
  std::vector<int> rowCounts;

  Machine(const fs::path& folder, std::vector<int> counts) : root(folder), rowCounts(std::move(counts)) {
    const fs::path c = root / "c";
    fs::create_directories(c / "WINDOWS");
    fs::create_directories(c / "PROJ");
    std::ofstream(root / "machine.ini") << "[Machine]\nWindowsDir=C:\\WINDOWS\n\n[Drive C]\nKind=folder\nPath=c\n";
    std::ofstream(c / "new.dat", std::ios::binary) << std::string(3000, 'n');
    const int most = *std::max_element(rowCounts.begin(), rowCounts.end());
    std::string dosList, hostList, flags;
    std::size_t at = 0;
    std::sort(rowCounts.begin(), rowCounts.end());
    for (int i = 0; i < most; ++i) {
      const std::string dir = "d" + std::to_string(i / 100), name = "f" + std::to_string(i) + ".dat";
      const fs::path folder = c / "FILES" / dir;
      if (i % 100 == 0) fs::create_directories(folder);
      std::ofstream(folder / name, std::ios::binary) << std::string(static_cast<std::size_t>(i % 3000), 'x');
      dosList += "C:\\FILES\\" + dir + "\\" + name + "\r\n";
      hostList += (folder / name).string() + "\n";
      flags += "N\r\n";
      if (at < rowCounts.size() && i + 1 == rowCounts[at]) {
        const std::string n = std::to_string(rowCounts[at++]);
        std::ofstream(c / "PROJ" / ("P" + n + ".DPK"), std::ios::binary) << "Bench\r\n3.5\"  - 1.44M\r\n3";
        std::ofstream(c / "PROJ" / ("P" + n + ".BL1"), std::ios::binary) << dosList;
        std::ofstream(c / "PROJ" / ("P" + n + ".BL2"), std::ios::binary) << flags;
        std::ofstream(root / ("host" + n + ".txt"), std::ios::binary) << hostList;
      }
    }
  }
  std::string project(int rows) const { return "C:\\PROJ\\P" + std::to_string(rows) + ".DPK"; }
  fs::path hostList(int rows) const { return root / ("host" + std::to_string(rows) + ".txt"); }
  fs::path dump() const { return root / "dump.txt"; }
  fs::path times() const { return root / "times.txt"; }

  std::vector<std::string> env(int rows, const std::string& steps) const {
    std::vector<std::string> e = {"VELA_MACHINE=" + (root / "machine.ini").string(),
                                  "VELA_UI_OPEN=" + project(rows), "VELA_UI_DUMP=" + dump().string()};
    if (steps.empty()) {
      e.push_back("VELA_UI_CLICK=LoadBtn");
    } else {
      e.push_back("VELA_UI_STEPS=LoadBtn," + steps);
      e.push_back("VELA_UI_TIMES=" + times().string());
    }
    return e;
  }
  // A diskpack run; checks the files row count it ends with (the builder
  // counts in 16 bits).
  double diskpack(int rows, const std::string& steps, int expectFiles) const {
    fs::remove(dump());
    const double s = vela::bench::timeProcess({DISKPACK_EXE}, env(rows, steps));
    const std::string files = vela::bench::dumpedText(readAll(dump()), "NoFileBox");
    const std::string expected = std::to_string(static_cast<std::int16_t>(expectFiles));
    if (files != expected) throw std::runtime_error("diskpack showed " + files + " files, not " + expected);
    return s;
  }
};

// --- the model re-pack: the builder's form without a window ---

class QuietDialogs : public ui::IDialogs {
 public:
  std::string openName;
  int MessageBox(const std::string&, const std::string&, unsigned) override { return ui::IDOK; }
  ui::TModalResult MessageDlg(const std::string&, ui::TMsgDlgType, ui::TMsgDlgButtons, const std::string&) override {
    return ui::mrOk;
  }
  void MessageBeep(unsigned) override {}
  bool executeOpen(ui::TOpenDialog& d) override {
    d.setResult(openName);
    return true;
  }
  bool executeSave(ui::TSaveDialog&) override { return false; }
  void showModal(ui::TForm& f) override { f.setModalResult(ui::mrCancel); }
};

int modelRepack(const fs::path& root, int rows, const fs::path& times) {
  dos::Machine machine;
  machine.mount('C', std::make_shared<dos::HostDrive>(root / "c", ""));
  machine.setCurrentDrive('C');
  QuietDialogs dialogs;
  dialogs.openName = "C:\\PROJ\\P" + std::to_string(rows) + ".DPK";
  ui::TestClock clock;
  ui::TApplication app(machine, dialogs, clock);
  win::RecordingStarter starter;
  win::WinSystem win(machine, "C:\\WINDOWS", 0x0616, starter);
  auto& form = app.CreateForm<diskpack::TForm1>(win);
  form.LoadBtn.userClick();
  if (form.fileCount() != rows) return 3;
  const auto start = std::chrono::steady_clock::now();
  form.DeletBtn.userClick();
  const auto end = std::chrono::steady_clock::now();
  if (form.fileCount() != rows) return 3;
  std::ofstream(times) << "DeletBtn\t" << std::chrono::duration<double, std::milli>(end - start).count() << "\n";
  return 0;
}

struct Verdict {
  bool ok = true;
  void report(const std::string& what, double ours, double peer, double target, const char* unit) {
    const double ratio = ours / peer;
    const bool met = target <= 0 || ratio <= target;
    std::printf("%-34s %10.3f %s  peer %10.3f %s  ratio %6.2f", what.c_str(), ours, unit, peer, unit, ratio);
    if (target > 0) std::printf("  target <= %.1f %s", target, met ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
    ok = ok && met;
  }
};

// The sizes and repetitions of one run of the routes.
struct Plan {
  std::vector<int> loadRows{1000, 10000};
  int judgedLoad = 10000;
  int addSmall = 10, addLarge = 10000;
  std::vector<int> scrollRows{1000, 10000, 100000};
  int repackRows = 10000;
  int runs = 5, addRuns = 15, stepRuns = 3, scrollSteps = 20;
  bool judge = true;
};

int runRoutes(const Plan& plan, const char* self, const std::string& folder) {
  std::vector<int> counts = plan.loadRows;
  counts.insert(counts.end(), plan.scrollRows.begin(), plan.scrollRows.end());
  counts.push_back(plan.addSmall);
  counts.push_back(plan.addLarge);
  counts.push_back(plan.repackRows);
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  std::printf("setting up %d files in %s\n", counts.back(), folder.c_str());
  std::fflush(stdout);
  Machine m(folder, counts);
  Verdict verdict;
  auto target = [&](double t) { return plan.judge ? t : 0.0; };
  m.diskpack(plan.addSmall, "", plan.addSmall);  // untimed: the first start after the build

  for (int rows : plan.loadRows) {
    std::vector<double> ours, peer;
    for (int r = 0; r < plan.runs; ++r) {
      ours.push_back(m.diskpack(rows, "", rows));
      peer.push_back(vela::bench::timeProcess({BARE_LISTS, m.hostList(rows).string()}, {}));
    }
    const bool judged = rows == plan.judgedLoad;
    verdict.report("load " + std::to_string(rows) + " rows (process)", median(ours), median(peer),
                   judged ? target(3.0) : 0, "s ");
    if (judged && plan.judge) {
      std::printf("%-34s moonshot <= 1.5: %s\n", "", median(ours) / median(peer) <= 1.5 ? "met" : "not met");
    }
  }
  {
    std::vector<double> large, small;
    for (int r = 0; r < plan.addRuns; ++r) {
      m.diskpack(plan.addLarge, "FileListBox1=0", plan.addLarge + 1);
      large.push_back(stepTimes(m.times(), "FileListBox1")[0]);
      m.diskpack(plan.addSmall, "FileListBox1=0", plan.addSmall + 1);
      small.push_back(stepTimes(m.times(), "FileListBox1")[0]);
    }
    verdict.report("add a file at " + std::to_string(plan.addLarge) + " vs " + std::to_string(plan.addSmall) + " rows",
                   median(large), median(small), target(1.2), "ms");
    // For comparison only: four bare QListWidgets doing the same, where Qt
    // lays every row of a list out again after an insert.
    std::vector<double> qtLarge, qtSmall;
    for (int r = 0; r < plan.runs; ++r) {
      vela::bench::timeProcess({BARE_LISTS, m.hostList(plan.addLarge).string(), "add", m.times().string()}, {});
      qtLarge.push_back(stepTimes(m.times(), "add")[0]);
      vela::bench::timeProcess({BARE_LISTS, m.hostList(plan.addSmall).string(), "add", m.times().string()}, {});
      qtSmall.push_back(stepTimes(m.times(), "add")[0]);
    }
    verdict.report("  bare QListWidgets, the same", median(qtLarge), median(qtSmall), 0, "ms");
  }
  std::string scrolls;
  for (int i = 0; i < plan.scrollSteps; ++i) scrolls += std::string(i ? "," : "") + "MyScroll+";
  for (int rows : plan.scrollRows) {
    std::vector<double> ours, peer;
    for (int r = 0; r < plan.stepRuns; ++r) {
      m.diskpack(rows, scrolls, rows);
      // The four columns all show the row the scroll bar went to.
      for (const char* column : {"DiskNoBox", "FileNameBox", "FileSizeBox", "InstYNBox"}) {
        if (shownTop(m.times(), column) != plan.scrollSteps) {
          throw std::runtime_error(std::string(column) + " does not show row " + std::to_string(plan.scrollSteps) +
                                   " at the top");
        }
      }
      ours.push_back(median(stepTimes(m.times(), "MyScroll")));
      vela::bench::timeProcess({BARE_LISTS, m.hostList(rows).string(), std::to_string(plan.scrollSteps), m.times().string()}, {});
      peer.push_back(median(stepTimes(m.times(), "scroll")));
    }
    verdict.report("scroll step at " + std::to_string(rows) + " rows", median(ours), median(peer), target(1.5), "ms");
  }
  {
    std::vector<double> ours, model;
    for (int r = 0; r < plan.stepRuns; ++r) {
      m.diskpack(plan.repackRows, "DeletBtn", plan.repackRows);
      ours.push_back(stepTimes(m.times(), "DeletBtn")[0]);
      vela::bench::timeProcess({self, "--model-repack", folder, std::to_string(plan.repackRows), m.times().string()}, {});
      model.push_back(stepTimes(m.times(), "DeletBtn")[0]);
    }
    verdict.report("re-pack " + std::to_string(plan.repackRows) + " rows in the window", median(ours), median(model),
                   target(2.0), "ms");
  }
  return verdict.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--model-repack") return modelRepack(argv[2], std::atoi(argv[3]), argv[4]);
  Plan plan;
  if (argc == 2 && std::string(argv[1]) == "--smoke") {
    plan.loadRows = {20, 40};
    plan.judgedLoad = 40;
    plan.addLarge = 40;
    plan.scrollRows = {40};
    plan.repackRows = 40;
    plan.runs = plan.addRuns = plan.stepRuns = 1;
    plan.scrollSteps = 3;
    plan.judge = false;
  } else if (argc == 3 && std::string(argv[1]) == "--rows-max") {
    const int most = std::atoi(argv[2]);
    std::erase_if(plan.scrollRows, [most](int rows) { return rows > most; });
    if (plan.scrollRows.empty() || plan.scrollRows.back() < most) plan.scrollRows.push_back(most);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: builder_bench [--rows-max N | --smoke]\n");
    return 2;
  }
  std::string folder = (fs::temp_directory_path() / "vela-builder-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 2;
  int code = 0;
  try {
    code = runRoutes(plan, argv[0], folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "builder_bench: %s\n", e.what());
    code = 2;
  }
  std::error_code ec;
  if (!std::getenv("VELA_BENCH_KEEP")) fs::remove_all(folder, ec);
  else std::fprintf(stderr, "kept %s\n", folder.c_str());
  return code;
}
