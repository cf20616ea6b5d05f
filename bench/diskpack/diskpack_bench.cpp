// The builder's re-pack measures every file of the project list again, so
// its cost should be that of opening, sizing and closing those files plus
// little: AllocateFileToDisk over 5,000 rows of real files is measured
// against that floor in the same run (the ratio is reported as a counter).
// Adding a file scans the list once for its name, so its cost grows
// linearly with the rows already there.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "diskpack/form1.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/ui/ui.h"
#include "platform/win/win_system.h"

namespace {

// Answers every question at once: file dialogs with a preset name, message
// boxes with OK.
class QuietDialogs : public ui::IDialogs {
 public:
  std::string openName;
  int boxes = 0;
  int MessageBox(const std::string&, const std::string&, unsigned) override {
    ++boxes;
    return ui::IDOK;
  }
  ui::TModalResult MessageDlg(const std::string&, ui::TMsgDlgType, ui::TMsgDlgButtons, const std::string&) override {
    return ui::mrOk;
  }
  void MessageBeep(unsigned) override {}
  bool executeOpen(ui::TOpenDialog& d) override {
    d.setResult(openName);
    return true;
  }
  bool executeSave(ui::TSaveDialog& d) override {
    d.setResult(openName);
    return true;
  }
  void showModal(ui::TForm& f) override { f.setModalResult(ui::mrCancel); }
};

// A machine over a temporary folder, the builder's window on it, and a
// project of `rows` rows loaded into it. With realFiles, the rows are files
// spread over directories of 50 (a folder drive reads a directory at every
// lookup, as DOS does); otherwise paths that name no file.
struct Bench {
  dos::TempFolder temp;
  dos::Machine machine;
  QuietDialogs dialogs;
  ui::TestClock clock;
  ui::TApplication app{machine, dialogs, clock};
  win::RecordingStarter starter;
  std::unique_ptr<win::WinSystem> win;
  diskpack::TForm1* form = nullptr;
  std::vector<std::string> paths;

  Bench(int rows, bool realFiles) {
    auto c = temp.path() / "c";
    std::filesystem::create_directories(c / "WINDOWS");
    std::filesystem::create_directories(c / "PROJ");
    std::string list, flags;
    for (int i = 0; i < rows; ++i) {
      std::string dir = "D" + std::to_string(i / 50);
      std::string name = "F" + std::to_string(i) + ".DAT";
      if (realFiles) {
        std::filesystem::create_directories(c / dir);
        std::ofstream(c / dir / name, std::ios::binary) << std::string(static_cast<std::size_t>(i % 3000), 'x');
      }
      paths.push_back("C:\\" + dir + "\\" + name);
      list += paths.back() + "\r\n";
      flags += "N\r\n";
    }
    std::ofstream(c / "PROJ" / "P.DPK", std::ios::binary) << "Bench\r\n3.5\"  - 1.44M\r\n3";
    std::ofstream(c / "PROJ" / "P.BL1", std::ios::binary) << list;
    std::ofstream(c / "PROJ" / "P.BL2", std::ios::binary) << flags;
    machine.mount('C', std::make_shared<dos::HostDrive>(c, "SYSTEM"));
    machine.setCurrentDrive('C');
    win = std::make_unique<win::WinSystem>(machine, "C:\\WINDOWS", 0x0616, starter);
    form = &app.CreateForm<diskpack::TForm1>(*win);
    dialogs.openName = "C:\\PROJ\\P.DPK";
    form->LoadBtn.userClick();
  }

  // The floor: open, size and close every file of the list.
  void openSizeClose() {
    std::uint64_t sum = 0;
    for (const std::string& p : paths) {
      auto f = machine.fileOpen(p, dos::fmOpenRead);
      sum += f->size();
      f->close();
    }
    benchmark::DoNotOptimize(sum);
  }
};

constexpr int kRows = 5000;

void BM_OpenSizeClose(benchmark::State& state) {
  Bench b(kRows, true);
  for (auto _ : state) b.openSizeClose();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OpenSizeClose)->Unit(benchmark::kMillisecond);

void BM_AllocateFileToDisk(benchmark::State& state) {
  Bench b(kRows, true);
  for (auto _ : state) b.form->AllocateFileToDisk();
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["boxes"] = b.dialogs.boxes;
}
BENCHMARK(BM_AllocateFileToDisk)->Unit(benchmark::kMillisecond);

// Both in turns within one benchmark, so that both see the same machine
// state and the same load on the host; the ratio is the figure to watch.
void BM_RepackOverFloor(benchmark::State& state) {
  Bench b(kRows, true);
  using Clock = std::chrono::steady_clock;
  Clock::duration floor{}, repack{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    b.openSizeClose();
    auto t1 = Clock::now();
    b.form->AllocateFileToDisk();
    auto t2 = Clock::now();
    floor += t1 - t0;
    repack += t2 - t1;
  }
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  state.counters["floor_ms"] = ms(floor) / static_cast<double>(state.iterations());
  state.counters["repack_ms"] = ms(repack) / static_cast<double>(state.iterations());
  state.counters["ratio"] = ms(repack) / ms(floor);
}
BENCHMARK(BM_RepackOverFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Adding one picked file to a list of N rows; the row is taken out again
// outside the timing.
void BM_AddFile(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Bench b(rows, false);
  auto c = b.temp.path() / "c";
  std::filesystem::create_directories(c / "NEW");
  std::ofstream(c / "NEW" / "A.DAT") << "a";
  std::ofstream(c / "NEW" / "B.DAT") << "b";
  b.form->DirectoryListBox1.setDirectory("C:\\NEW");
  int next = 0;
  for (auto _ : state) {
    b.form->FileListBox1.userSelect(next);
    state.PauseTiming();
    for (ui::TListBox* list : {&b.form->DiskNoBox, &b.form->FileNameBox, &b.form->FileSizeBox, &b.form->InstYNBox}) {
      list->Items().Delete(rows);
    }
    next = 1 - next;
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_AddFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
