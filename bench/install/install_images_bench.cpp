// The installer as the user runs it, whole processes in one run: a 3-disk
// set made by the builder's copy batch (dosbatch onto floppy images, with
// the built installer on disk 1) is installed by the installer started on
// its own (offscreen), drive A: a floppy drive of the images, the Install
// click and the answers to its disk prompts scripted by its hooks
// (VELA_UI_CLICK, VELA_UI_DISKS, VELA_UI_DUMP); against a bare Qt window's
// start-up (the start-up bench's bare_window, of the installer's size) plus
// one mcopy per image of the same files into a host folder.
// Target: at most 1.5 times the peer.
//
// Each round runs both sides one after the other so that they see the same
// load; the medians of the rounds give the ratio. Every run is checked: the
// installer's gauge at 100, its prompt for each further disk, and every file
// of the set (but the installer) in the destination, byte for byte as in the
// product folder; the peer's copies the same. The exit status is 1 when the
// target is missed, 2 when a run fails.
//
//   install_images_bench [--rounds N]   (default 7)
//   install_images_bench --smoke        (one round, checks only, no target:
//                                        the test run's check that it works)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/process_timing.h"
#include "bench/bench_stats.h"
#include "bench/ui_dump.h"
#include "diskpack/copy_batch.h"

namespace fs = std::filesystem;

namespace {

using vela::bench::median;
using vela::bench::medianRatio;

constexpr int kDisks = 3;
constexpr int kCapacity = 2847;  // blocks of a 1.44M disk

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

unsigned next(unsigned& x) { return (x = x * 1103515245u + 12345u) >> 8; }


struct SetFile {
  std::string name;  // DOS name, upper case
  std::string data;
  int disk;
};

struct Bench {
  fs::path root, images, target, peerOut;
  std::vector<SetFile> files;  // but the installer
  std::string destination;     // the installer's default, a DOS path on C:

  fs::path profile() const { return root / "install.ini"; }
  fs::path dump() const { return root / "dump.txt"; }

  // The product on C:\PRODUCT, its batch written as the builder writes it
  // and run by dosbatch onto blank images.
  void makeSet() {
    const fs::path c = root / "c";
    const fs::path product = c / "PRODUCT";
    fs::create_directories(product);
    fs::create_directories(c / "WINDOWS");
    fs::create_directories(c / "DIST");
    fs::create_directories(images);
    writeText(root / "batch.ini", "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\n[Drive C]\r\nKind=folder\r\nPath=" +
                                      c.string() + "\r\n[Drive A]\r\nKind=floppy\r\nPath=" + images.string() + "\r\n");
    fs::copy_file(INSTALL_EXE, product / "INSTALL.EXE", fs::copy_options::overwrite_existing);
    const auto installerBytes = static_cast<std::int64_t>(fs::file_size(product / "INSTALL.EXE"));

    diskpack::BatchProject project;
    diskpack::BatchFiles sizes;
    std::int64_t total = 0;
    auto addRow = [&](const std::string& name, std::int64_t bytes, int disk) {
      const std::int64_t blocks = bytes / 512 + 1;
      project.disks.push_back(std::to_string(disk));
      project.paths.push_back("C:\\PRODUCT\\" + name);
      project.sizes.push_back(std::to_string(blocks));
      project.flags.push_back("N");
      sizes.bytes.push_back(bytes);
      total += blocks;
    };
    addRow("INSTALL.EXE", installerBytes, 1);
    unsigned seed = 11;
    for (int d = 1; d <= kDisks; ++d) {
      // Rows that fill each disk exactly (a row lies on the disk where its
      // last block falls), four on disk 1 beside the installer, five after.
      int left = kCapacity - (d == 1 ? static_cast<int>(installerBytes / 512 + 1) : 0);
      const int rows = d == 1 ? 4 : 5;
      for (int i = 0; i < rows; ++i) {
        const int blocks = i + 1 == rows ? left : left / (rows - i) - 40 + static_cast<int>(next(seed) % 80);
        left -= blocks;
        const std::size_t bytes = static_cast<std::size_t>(blocks - 1) * 512 + 1 + next(seed) % 511;
        SetFile f{"F" + std::to_string(d) + std::to_string(i) + ".DAT", std::string(bytes, '\0'), d};
        for (char& ch : f.data) ch = static_cast<char>(next(seed));
        writeText(product / f.name, f.data);
        addRow(f.name, static_cast<std::int64_t>(bytes), d);
        files.push_back(std::move(f));
      }
    }
    project.diskCountText = std::to_string(kDisks);
    project.totalBlocksText = std::to_string(total);
    const diskpack::BatchPlan plan = diskpack::planBatch(project);
    if (auto refusal = diskpack::checkBatch(project, plan, sizes)) throw std::runtime_error("set refused: " + refusal->text);
    writeText(c / "DIST" / "SET.BAT", diskpack::batchText(project, plan, true));
    // A key for every PAUSE, then N at "Make more disks".
    writeText(root / "set.keys", std::string(kDisks, ' ') + "n");
    vela::bench::timeProcess({DOSBATCH_EXE, "--profile", (root / "batch.ini").string(), "C:\\DIST\\SET.BAT"}, {},
                             (root / "set.keys").string());
    for (int d = 1; d <= kDisks; ++d) {
      if (!fs::exists(images / diskImage(d))) throw std::runtime_error("dosbatch wrote no " + diskImage(d));
    }
    writeText(profile(), "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\nProgramManager=no\r\n[Drive C]\r\nKind=folder\r\nPath=" +
                             target.string() + "\r\n[Drive A]\r\nKind=floppy\r\nPath=" + images.string() + "\r\n");
  }

  static std::string diskImage(int d) {
    char name[16];
    std::snprintf(name, sizeof name, "DISK%02d.IMG", d);
    return name;
  }

  void freshTarget() const {
    fs::remove_all(target);
    fs::create_directories(target / "WINDOWS");
  }

  // The host folder of the installer's destination on C:.
  fs::path destinationFolder() const {
    std::string rest = destination.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return target / rest;
  }

  // One installer process; the seconds it took and its dump.
  double runInstaller(const std::string& clicks, std::string& dumpText) const {
    std::string disks;
    for (int d = 2; d <= kDisks; ++d) disks += (d > 2 ? "," : "") + diskImage(d);
    fs::remove(dump());
    const double t = vela::bench::timeProcess({INSTALL_EXE}, {"VELA_MACHINE=" + profile().string(),
                                                              "VELA_UI_DUMP=" + dump().string(),
                                                              "VELA_UI_CLICK=" + clicks, "VELA_UI_DISKS=" + disks});
    dumpText = readAll(dump());
    return t;
  }

  double ours() const {
    freshTarget();
    std::string dump;
    // The Program Manager group off (the machine has none), then Install.
    const double t = runInstaller("GInstBox,Button1", dump);
    if (vela::bench::dumpedText(dump, "Gauge1") != "100") throw std::runtime_error("the gauge ended at " + vela::bench::dumpedText(dump, "Gauge1"));
    for (int d = 2; d <= kDisks; ++d) {
      const std::string prompt = "Insert Disk " + std::to_string(d) + " of " + std::to_string(kDisks);
      if (dump.find(prompt) == std::string::npos) throw std::runtime_error("no prompt \"" + prompt + "\"");
    }
    if (dump.find("Installation aborted.") != std::string::npos) throw std::runtime_error("the installation aborted");
    expectInstalled(destinationFolder());
    return t;
  }

  double peer() const {
    fs::remove_all(peerOut);
    fs::create_directories(peerOut);
    double t = vela::bench::timeProcess({BARE_WINDOW, "497", "284"}, {});
    for (int d = 1; d <= kDisks; ++d) {
      std::vector<std::string> args = {"mcopy", "-n", "-i", (images / diskImage(d)).string()};
      for (const SetFile& f : files) {
        if (f.disk == d) args.push_back("::" + f.name);
      }
      args.push_back(peerOut.string() + "/");
      t += vela::bench::timeProcess(args, {});
    }
    expectInstalled(peerOut);
    return t;
  }

  // Every file of the set in the folder, byte for byte, and nothing else
  // (the installer stays on its disk).
  void expectInstalled(const fs::path& folder) const {
    for (const SetFile& f : files) {
      if (readAll(folder / f.name) != f.data) throw std::runtime_error(f.name + " is not in " + folder.string() + " as it is on its disk");
    }
    const auto count = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    if (count != static_cast<std::ptrdiff_t>(files.size())) {
      throw std::runtime_error(folder.string() + " holds " + std::to_string(count) + " files, not " +
                               std::to_string(files.size()));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  bool judge = true;
  if (argc == 2 && std::string(argv[1]) == "--smoke") {
    rounds = 1;
    judge = false;
  } else if (argc == 3 && std::string(argv[1]) == "--rounds") {
    rounds = std::max(1, std::atoi(argv[2]));
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: install_images_bench [--rounds N | --smoke]\n");
    return 2;
  }
  std::string folder = (fs::temp_directory_path() / "vela-install-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 2;
  int code = 0;
  try {
    Bench b;
    b.root = folder;
    b.images = b.root / "floppies";
    b.target = b.root / "target";
    b.peerOut = b.root / "peer";
    b.makeSet();
    // Untimed: the installer's default destination, and a first start.
    b.freshTarget();
    std::string dump;
    b.runInstaller("", dump);
    b.destination = vela::bench::dumpedText(dump, "Edit1");
    if (b.destination.size() < 4 || b.destination.compare(0, 3, "C:\\") != 0) {
      throw std::runtime_error("the installer's destination is " + b.destination + ", not a folder on C:");
    }
    // Each round times both, one after the other.
    std::vector<double> ours, peer;
    for (int r = 0; r < rounds; ++r) {
      ours.push_back(b.ours());
      peer.push_back(b.peer());
    }
    const double ratio = medianRatio(ours, peer);
    std::printf("install of %d disks from images (process)  %.3f s   peer (bare window + mcopy) %.3f s   ratio %.2f"
                "  (target at most 1.5)%s\n",
                kDisks, median(ours), median(peer), ratio, !judge ? "" : ratio <= 1.5 ? "" : "  MISSED");
    for (int r = 0; r < rounds; ++r) std::printf("  round %d: %.3f s / %.3f s\n", r + 1, ours[r], peer[r]);
    code = !judge || ratio <= 1.5 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install_images_bench: %s\n", e.what());
    code = 2;
  }
  std::error_code ec;
  if (!std::getenv("VELA_BENCH_KEEP")) fs::remove_all(folder, ec);
  else std::fprintf(stderr, "kept %s\n", folder.c_str());
  return code;
}
