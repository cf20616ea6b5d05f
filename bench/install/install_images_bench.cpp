// The installer as the user runs it, whole processes in one run: sets of
// full disks (3, 14, 30 and 99 of them) made by the builder's copy batch
// (dosbatch onto floppy images, the built installer on disk 1, 38 files
// beside it and 39 on each later disk, as a set of many small files has)
// are installed by the
// installer started on its own (offscreen), drive A: a floppy drive of the
// images, the Install click and the answers to its disk prompts scripted by
// its hooks (VELA_UI_CLICK, VELA_UI_DISKS, VELA_UI_DUMP); against a bare Qt
// window's start-up (the start-up bench's bare_window, of the installer's
// size) plus one mcopy per image of the same files into a host folder.
// Targets: at most 1.2 times the peer at each size, and the cost per file at
// the largest set at most 1.2 times that at the smallest (an installer whose
// cost per file grows with the files already in the folder shows here).
//
// Each round runs both sides one after the other so that they see the same
// load; the median of the rounds' ratios gives the ratio. Every run is
// checked: the installer's gauge at 100, its prompt for each further disk,
// and every file of the set (but the installer) in the destination, byte for
// byte as in the product folder; the peer's copies the same. The exit status
// is 1 when a target is missed, 2 when a run fails.
//
//   install_images_bench [--rounds N] [--disks N,N,...]   (7 rounds; 3,14,30,99)
//   install_images_bench --smoke        (one round of 3 disks, checks only, no
//                                        target: the test run's check that it works)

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
  int disks = 3;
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
    for (int d = 1; d <= disks; ++d) {
      // Rows that fill each disk exactly (a row lies on the disk where its
      // last block falls).
      int left = kCapacity - (d == 1 ? static_cast<int>(installerBytes / 512 + 1) : 0);
      const int rows = d == 1 ? 38 : 39;
      for (int i = 0; i < rows; ++i) {
        const int blocks = i + 1 == rows ? left : left / (rows - i) - 20 + static_cast<int>(next(seed) % 40);
        left -= blocks;
        const std::size_t bytes = static_cast<std::size_t>(blocks - 1) * 512 + 1 + next(seed) % 511;
        char name[32];
        std::snprintf(name, sizeof name, "F%03d%02d.DAT", d, i);
        SetFile f{name, std::string(bytes, '\0'), d};
        for (std::size_t k = 0; k < bytes; k += 4) {
          const unsigned x = next(seed);
          f.data.replace(k, std::min<std::size_t>(4, bytes - k), reinterpret_cast<const char*>(&x), std::min<std::size_t>(4, bytes - k));
        }
        writeText(product / f.name, f.data);
        addRow(f.name, static_cast<std::int64_t>(bytes), d);
        files.push_back(std::move(f));
      }
    }
    project.diskCountText = std::to_string(disks);
    project.totalBlocksText = std::to_string(total);
    const diskpack::BatchPlan plan = diskpack::planBatch(project);
    if (auto refusal = diskpack::checkBatch(project, plan, sizes)) throw std::runtime_error("set refused: " + refusal->text);
    writeText(c / "DIST" / "SET.BAT", diskpack::batchText(project, plan, true));
    // A key for every PAUSE, then N at "Make more disks".
    writeText(root / "set.keys", std::string(disks, ' ') + "n");
    vela::bench::timeProcess({DOSBATCH_EXE, "--profile", (root / "batch.ini").string(), "C:\\DIST\\SET.BAT"}, {},
                             (root / "set.keys").string());
    for (int d = 1; d <= disks; ++d) {
      if (!fs::exists(images / diskImage(d))) throw std::runtime_error("dosbatch wrote no " + diskImage(d));
    }
    writeText(profile(), "[Machine]\r\nWindowsDir=C:\\WINDOWS\r\nProgramManager=no\r\n[Drive C]\r\nKind=folder\r\nPath=" +
                             target.string() + "\r\n[Drive A]\r\nKind=floppy\r\nPath=" + images.string() + "\r\n");
  }

  static std::string diskImage(int d) {
    char name[32];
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
    std::string later;
    for (int d = 2; d <= disks; ++d) later += (d > 2 ? "," : "") + diskImage(d);
    fs::remove(dump());
    const double t = vela::bench::timeProcess({INSTALL_EXE}, {"VELA_MACHINE=" + profile().string(),
                                                              "VELA_UI_DUMP=" + dump().string(),
                                                              "VELA_UI_CLICK=" + clicks, "VELA_UI_DISKS=" + later});
    dumpText = readAll(dump());
    return t;
  }

  double ours() const {
    freshTarget();
    std::string dump;
    // The Program Manager group off (the machine has none), then Install.
    const double t = runInstaller("GInstBox,Button1", dump);
    if (vela::bench::dumpedText(dump, "Gauge1") != "100") throw std::runtime_error("the gauge ended at " + vela::bench::dumpedText(dump, "Gauge1"));
    for (int d = 2; d <= disks; ++d) {
      const std::string prompt = "Insert Disk " + std::to_string(d) + " of " + std::to_string(disks);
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
    for (int d = 1; d <= disks; ++d) {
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

// One set of a number of disks, made and timed in its own folder, and its
// figures.
struct Figures {
  int disks = 0;
  std::size_t files = 0;
  double ours = 0, peer = 0, ratio = 0;
};

Figures runSet(int disks, int rounds) {
  std::string folder = (fs::temp_directory_path() / "vela-install-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) throw std::runtime_error("no scratch folder");
  struct Scratch {
    std::string path;
    ~Scratch() {
      std::error_code ec;
      if (!std::getenv("VELA_BENCH_KEEP")) fs::remove_all(path, ec);
      else std::fprintf(stderr, "kept %s\n", path.c_str());
    }
  } scratch{folder};
  Bench b;
  b.disks = disks;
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
  Figures f;
  f.disks = disks;
  f.files = b.files.size();
  f.ours = median(ours);
  f.peer = median(peer);
  f.ratio = medianRatio(ours, peer);
  return f;
}

std::vector<int> sizesOf(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const int n = std::atoi(item.c_str());
    if (n < 1 || n > 99) throw std::runtime_error("a set has 1 to 99 disks, not " + item);
    out.push_back(n);
  }
  if (out.empty()) throw std::runtime_error("no set sizes");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  bool judge = true;
  std::string sizes = "3,14,30,99";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--smoke") {
      rounds = 1;
      judge = false;
      sizes = "3";
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--disks" && i + 1 < argc) {
      sizes = argv[++i];
    } else {
      std::fprintf(stderr, "usage: install_images_bench [--rounds N] [--disks N,N,...] | --smoke\n");
      return 2;
    }
  }
  constexpr double kTarget = 1.2;
  int code = 0;
  try {
    std::vector<Figures> all;
    for (int disks : sizesOf(sizes)) {
      const Figures f = runSet(disks, rounds);
      all.push_back(f);
      const bool missed = judge && f.ratio > kTarget;
      std::printf("install of %2d disks, %4zu files (process)  %.3f s (%.1f us a file)   peer (bare window + mcopy) "
                  "%.3f s (%.1f us a file)   ratio %.2f  (target at most %.1f)%s\n",
                  f.disks, f.files, f.ours, 1e6 * f.ours / f.files, f.peer, 1e6 * f.peer / f.files, f.ratio, kTarget,
                  missed ? "  MISSED" : "");
      std::fflush(stdout);
      if (missed) code = 1;
    }
    if (all.size() > 1) {
      const double growth = (all.back().ours / all.back().files) / (all.front().ours / all.front().files);
      const bool missed = judge && growth > kTarget;
      std::printf("cost per file at %d disks over that at %d: %.2f  (target at most %.1f)%s\n", all.back().disks,
                  all.front().disks, growth, kTarget, missed ? "  MISSED" : "");
      if (missed) code = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install_images_bench: %s\n", e.what());
    code = 2;
  }
  return code;
}
