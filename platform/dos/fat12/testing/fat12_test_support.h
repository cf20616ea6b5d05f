#pragma once
// Helpers shared by the floppy image tests: a scratch folder per test,
// whole-file reads and writes through a drive, a FAT entry set by hand, and
// a run of another tool (mtools, dosfstools) over an image.

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/drive.h"

namespace dos::testing {

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vela_fat12_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets entry c of FAT copy `copy` (0 or 1) of a 1.44M image's bytes to v,
// to damage an image the way a faulty tool or medium would.
inline void setFatEntry(std::string& image, int copy, unsigned c, unsigned v) {
  const std::size_t at = 512 + static_cast<std::size_t>(copy) * 9 * 512 + c + c / 2;
  auto* p = reinterpret_cast<unsigned char*>(&image[at]);
  if (c & 1) {
    p[0] = static_cast<unsigned char>((p[0] & 0x0F) | ((v << 4) & 0xF0));
    p[1] = static_cast<unsigned char>(v >> 4);
  } else {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>((p[1] & 0xF0) | ((v >> 8) & 0x0F));
  }
}

// A command line's exit status (-1 when it did not exit) and everything it
// printed, standard error included.
struct CommandRun {
  int status;
  std::string out;
};
inline CommandRun runCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline std::string pattern(std::size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

inline std::size_t writeFile(Drive& d, const DrivePath& p, const std::string& data) {
  auto f = d.create(p);
  std::size_t n = f->write(data.data(), data.size());
  f->close();
  return n;
}

inline std::string readFile(Drive& d, const DrivePath& p) {
  auto f = d.open(p, OpenAccess::Read);
  std::string out(f->size(), '\0');
  std::size_t n = f->read(out.data(), out.size());
  out.resize(n);
  return out;
}

inline std::string hostBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void putHostBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names of a folder's entries, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// What happens to a folder's entries, as inotify tells it.
class FolderWatch {
 public:
  explicit FolderWatch(const std::filesystem::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  // The events so far on one name, in order.
  std::vector<std::uint32_t> eventsOn(const std::string& name) {
    std::vector<std::uint32_t> out;
    for (const auto& [n, mask] : events())
      if (n == name) out.push_back(mask);
    return out;
  }
  // The names created so far, in order.
  std::vector<std::string> created() {
    std::vector<std::string> out;
    for (const auto& [n, mask] : events())
      if (mask & IN_CREATE) out.push_back(n);
    return out;
  }
  bool ok() const { return fd_ >= 0; }

 private:
  const std::vector<std::pair<std::string, std::uint32_t>>& events() {
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        if (ev->len > 0) events_.emplace_back(ev->name, ev->mask);
        p += sizeof(inotify_event) + ev->len;
      }
    return events_;
  }

  int fd_;
  std::vector<std::pair<std::string, std::uint32_t>> events_;
};

}  // namespace dos::testing
