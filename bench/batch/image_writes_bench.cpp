// What the copy batch writes into the floppy images, whole processes in one
// run:
//
//   bytes:  the batch the builder writes for a 14-disk set of 546 files
//           (every disk full), run by dosbatch under strace; the bytes its
//           write calls on each image's file descriptors moved, against the
//           floor: the 33 sectors of the system area, the files' clusters,
//           and 3 sectors for each command that changes the disk (LABEL,
//           COPY, ATTRIB). mtools making the same disks is traced and
//           printed beside it. Target: every image at most 1.05 times its
//           floor.
//   reads:  the same batch traced again: the bytes its read calls on the
//           images' descriptors moved, against the images' own size (a
//           batch that read each image whole once would be at 1.0).
//           Target: at most 1.1 times.
//   blank:  the disk space of the blank image dosbatch puts into drive A:
//           at a PAUSE, against mkfs.fat and mformat making one.
//           Target: at most 64 KiB.
//
// The exit status is 1 when a target is missed, 2 when a run fails (strace,
// mtools or dosfstools missing among them).
//
//   image_writes_bench [--dosbatch PATH]   (another build's dosbatch)

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/batch/bench_disk_set.h"

namespace fs = std::filesystem;

namespace {

using namespace benchset;

constexpr std::uint64_t kSector = 512;

constexpr const char* kWrites = "write|pwrite64|writev|pwritev|pwritev2";
constexpr const char* kReads = "read|pread64|readv|preadv|preadv2";

// strace, tracing every call of `calls` ("a|b|c"), with the path of each
// descriptor; the log goes to `log` (appended to when `append`).
std::vector<std::string> tracer(const fs::path& log, bool append, const std::string& calls = kWrites) {
  std::string names = calls;
  std::replace(names.begin(), names.end(), '|', ',');
  std::vector<std::string> t{"strace", "-f", "-qq", "-y", "-s", "0", "-e", "trace=" + names, "-o", log.string()};
  if (append) t.insert(t.begin() + 1, "-A");
  return t;
}

// Bytes moved per image of `folder` by the calls `calls`, from a strace log.
// An image made under a hidden temporary name (".DISK01.IMG.<suffix>")
// counts for the name it is renamed to.
std::map<std::string, std::uint64_t> bytesPerImage(const fs::path& log, const fs::path& folder,
                                                   const std::string& calls = kWrites) {
  const std::regex line("^(?:\\d+\\s+)?(?:" + calls + ")\\(\\d+<([^>]*)>,.*=\\s+(\\d+)\\s*$");
  std::string dir = fs::canonical(folder).string() + "/";
  std::map<std::string, std::uint64_t> out;
  std::ifstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    std::string path = m[1];
    if (path.compare(0, dir.size(), dir) != 0) continue;
    std::string name = path.substr(dir.size());
    if (!name.empty() && name[0] == '.') {
      name.erase(0, name.find_first_not_of('.'));
      auto end = name.find(".IMG.");
      if (end != std::string::npos) name.resize(end + 4);
    }
    out[name] += std::stoull(m[2]);
  }
  return out;
}

// The floor of each disk, in sectors: system area, the clusters of its
// files, and 3 sectors for each LABEL, COPY and ATTRIB onto it.
std::vector<std::uint64_t> floors(const DiskSet& set, const fs::path& batchFile) {
  std::vector<std::uint64_t> floor(kDisks, 33);
  for (const SetFile& f : set.files) floor[f.disk - 1] += (fs::file_size(f.host) + kSector - 1) / kSector;
  std::ifstream in(batchFile);
  int disk = 0;
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text == "Pause") ++disk;
    bool changes = text.rfind("Label A:", 0) == 0 || (text.rfind("Copy ", 0) == 0 && text.find(" A:\\") != std::string::npos) ||
                   text.rfind("Attrib A:", 0) == 0;
    if (changes && disk >= 1 && disk <= kDisks) floor[disk - 1] += 3;
  }
  return floor;
}

std::uint64_t diskUse(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) throw std::runtime_error("no " + file.string());
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

std::string diskName(int d) {
  char name[16];
  std::snprintf(name, sizeof name, "DISK%02d.IMG", d);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dosbatch = DOSBATCH_EXE;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dosbatch") == 0 && i + 1 < argc) {
      dosbatch = argv[++i];
    } else {
      std::fprintf(stderr, "usage: image_writes_bench [--dosbatch PATH]\n");
      return 2;
    }
  }
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  std::string folder = (fs::temp_directory_path() / "vela-writes-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 2;
  fs::path root = folder;
  int status = 0;
  try {
    for (const char* tool : {"strace", "mformat", "mkfs.fat"})
      if (run({"sh", "-c", std::string("command -v ") + tool}) != 0)
        throw std::runtime_error(std::string(tool) + " is needed (scripts/setup.sh installs it)");
    DiskSet set = makeSet(root / "set");
    auto floor = floors(set, root / "set" / "c" / "DIST" / "SET.BAT");

    fs::path ourLog = root / "ours.log", peerLog = root / "mtools.log";
    runOurSet(set, dosbatch, tracer(ourLog, false));
    auto ours = bytesPerImage(ourLog, set.floppies);
    fs::path peerFolder = root / "mtools";
    fs::create_directories(peerFolder);
    std::ofstream{peerLog};
    runMtoolsSet(set, peerFolder, tracer(peerLog, true));
    auto peer = bytesPerImage(peerLog, peerFolder);

    std::printf("bytes written per image (the floor: 33 system sectors, the files' clusters, 3 sectors per command)\n");
    std::printf("%-11s %10s %10s %7s %10s %7s\n", "image", "floor", "ours", "ratio", "mtools", "ratio");
    double worst = 0;
    std::uint64_t floorSum = 0, oursSum = 0, peerSum = 0;
    for (int d = 1; d <= kDisks; ++d) {
      std::string name = diskName(d);
      std::uint64_t f = floor[d - 1] * kSector, o = ours[name], p = peer[name];
      double ratio = static_cast<double>(o) / static_cast<double>(f);
      worst = std::max(worst, ratio);
      floorSum += f, oursSum += o, peerSum += p;
      std::printf("%-11s %10llu %10llu %7.3f %10llu %7.3f\n", name.c_str(), static_cast<unsigned long long>(f),
                  static_cast<unsigned long long>(o), ratio, static_cast<unsigned long long>(p),
                  static_cast<double>(p) / static_cast<double>(f));
    }
    std::printf("%-11s %10llu %10llu %7.3f %10llu %7.3f\n", "all", static_cast<unsigned long long>(floorSum),
                static_cast<unsigned long long>(oursSum), static_cast<double>(oursSum) / static_cast<double>(floorSum),
                static_cast<unsigned long long>(peerSum), static_cast<double>(peerSum) / static_cast<double>(floorSum));
    bool bytesOk = worst <= 1.05;
    std::printf("bytes    worst image %.3f times its floor  (target at most 1.05)%s\n", worst, bytesOk ? "" : "  MISSED");
    if (!bytesOk) status = 1;

    fs::path readLog = root / "reads.log";
    runOurSet(set, dosbatch, tracer(readLog, false, kReads));
    std::uint64_t read = 0;
    for (const auto& [name, bytes] : bytesPerImage(readLog, set.floppies, kReads)) read += bytes;
    const std::uint64_t images = static_cast<std::uint64_t>(kDisks) * 1474560;
    const double readRatio = static_cast<double>(read) / static_cast<double>(images);
    std::printf("reads    %llu bytes read from %llu bytes of images: %.3f times  (target at most 1.1)%s\n",
                static_cast<unsigned long long>(read), static_cast<unsigned long long>(images), readRatio,
                readRatio <= 1.1 ? "" : "  MISSED");
    if (readRatio > 1.1) status = 1;

    // One PAUSE: dosbatch puts a blank image into drive A: and ends.
    writeText(root / "set" / "c" / "DIST" / "BLANK.BAT", "@Echo Off\r\nPause\r\n");
    writeText(root / "blank.keys", " ");
    clearFolder(set.floppies);
    expectStatus(run({dosbatch, "--profile", set.profile.string(), "C:\\DIST\\BLANK.BAT"}, (root / "blank.keys").string()),
                 0, "dosbatch (a blank disk)");
    std::uint64_t blank = diskUse(set.floppies / "DISK01.IMG");
    fs::path mkfsImage = root / "mkfs.img", mformatImage = root / "mformat.img";
    expectStatus(run({"mkfs.fat", "-C", mkfsImage.string(), "1440"}), 0, "mkfs.fat");
    expectStatus(run({"mformat", "-C", "-f", "1440", "-i", mformatImage.string(), "::"}), 0, "mformat");
    std::uint64_t mkfs = diskUse(mkfsImage), mformat = diskUse(mformatImage);
    bool blankOk = blank <= 64 * 1024;
    std::printf("blank    ours %llu KiB   mkfs.fat %llu KiB   mformat %llu KiB   ratio to mkfs.fat %.2f  (target at most "
                "64 KiB)%s\n",
                static_cast<unsigned long long>(blank / 1024), static_cast<unsigned long long>(mkfs / 1024),
                static_cast<unsigned long long>(mformat / 1024), static_cast<double>(blank) / static_cast<double>(mkfs),
                blankOk ? "" : "  MISSED");
    if (!blankOk) status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "image_writes_bench: %s\n", e.what());
    status = 2;
  }
  std::error_code ec;
  if (!std::getenv("VELA_BENCH_KEEP")) fs::remove_all(root, ec);
  else std::fprintf(stderr, "kept %s\n", root.c_str());
  return status;
}
