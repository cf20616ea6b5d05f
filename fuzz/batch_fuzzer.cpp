// The batch interpreter on a sandboxed machine: C: a host folder with a
// small product, A: a floppy drive over a folder of images (the PAUSE hook
// puts blank disks in, as when a set is written), B: one image file. A
// batch from outside may do anything DOS lets it do to those drives, but
// nothing outside their folders may change, no exception may escape the
// interpreter, and every image it leaves must still open.
//
// Input: the batch text; the bytes after its first end-of-file byte (1Ah)
// are the keys typed at its prompts (FFh lets a CHOICE timeout run out).

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "fuzz/fuzz_support.h"
#include "platform/batch/command_interpreter.h"
#include "platform/batch/script_console.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/fat12/floppy_drive.h"
#include "platform/dos/host_drive.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes(std::filesystem::file_size(p), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::string& blankImage() {
  static const std::string bytes = [] {
    dos::formatFloppyImage(fuzz::scratch() / "blank.img", "BLANK");
    return slurp(fuzz::scratch() / "blank.img");
  }();
  return bytes;
}

// Everything under a folder: relative path -> content ("/" for a folder,
// "->target" for a link), links not followed.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink())
      out[rel] = "->" + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "/";
    else
      out[rel] = slurp(it->path());
  }
  return out;
}

void makeWritable(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

// Ends a batch that loops without ever asking for a key.
class Watchdog {
 public:
  Watchdog(batch::CommandInterpreter& interpreter, std::chrono::milliseconds limit)
      : thread_([this, &interpreter, limit] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) interpreter.requestStop();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  auto eof = input.find('\x1A');
  std::string keys = eof == std::string::npos ? "" : input.substr(eof + 1, 64);

  // The sandbox, fresh for every input: run/ holds the drives' folders and
  // a folder beside them that no drive reaches.
  const fs::path run = fuzz::scratch() / "run";
  makeWritable(run);
  fs::remove_all(run);
  fs::create_directories(run / "c" / "DIST");
  fs::create_directories(run / "c" / "WINDOWS");
  fs::create_directories(run / "a");
  fs::create_directories(run / "outside");
  spill(run / "c" / "DIST" / "INSTALL.EXE", std::string(3000, 'I'));
  spill(run / "c" / "DIST" / "VIEWER.HLP", "help");
  spill(run / "c" / "DIST" / "EMPTY.TXT", "");
  spill(run / "outside" / "VICTIM.TXT", "must stay");
  spill(run / "a" / "DISK01.IMG", blankImage());
  spill(run / "b.img", blankImage());
  const auto outsideBefore = tree(run / "outside");

  {
    dos::Machine machine;
    machine.mount('C', std::make_shared<dos::HostDrive>(run / "c", "FUZZ"));
    auto floppy = std::make_shared<dos::FloppyDrive>(run / "a");
    floppy->insert("DISK01.IMG");
    machine.mount('A', floppy);
    machine.mount('B', std::make_shared<dos::Fat12ImageDrive>(run / "b.img"));
    machine.setCurrentDrive('C');

    batch::testing::ManualClock clock;
    batch::testing::ScriptConsole console(clock);
    for (char k : keys) {
      if (static_cast<unsigned char>(k) == 0xFF)
        console.waitOut();
      else
        console.key(static_cast<unsigned char>(k));
    }
    batch::CommandInterpreter interpreter(machine, console, clock);
    int blanks = 0;
    interpreter.setBeforePauseReturns([&] {
      if (++blanks <= 2) floppy->insertNextBlank();
    });
    Watchdog watchdog(interpreter, std::chrono::milliseconds(25));
    interpreter.runText(input);
  }

  // Nothing outside the drives' folders has changed or appeared.
  FUZZ_CHECK(tree(run / "outside") == outsideBefore, "the folder beside the drives has changed");
  for (const auto& e : fs::directory_iterator(run)) {
    std::string name = e.path().filename().string();
    FUZZ_CHECK(name == "c" || name == "a" || name == "b.img" || name == "outside", "a batch made " + name + " beside the drives");
  }
  for (const auto& e : fs::directory_iterator(fuzz::scratch())) {
    std::string name = e.path().filename().string();
    FUZZ_CHECK(name == "run" || name == "blank.img", "a batch made " + name + " outside its sandbox");
  }
  for (const fs::path& folder : {run / "c", run / "a"}) {
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
      FUZZ_CHECK(!it->is_symlink(), "a batch made a link " + it->path().string());
  }
  // Every image it leaves still opens.
  std::vector<fs::path> images{run / "b.img"};
  for (const auto& e : fs::directory_iterator(run / "a")) images.push_back(e.path());
  for (const auto& image : images) {
    try {
      dos::Fat12ImageDrive check(image);
    } catch (const dos::EMachineError& e) {
      fuzz::fail(__FILE__, __LINE__, std::string("an image the batch wrote does not open: ") + e.what());
    }
  }
  return 0;
}
