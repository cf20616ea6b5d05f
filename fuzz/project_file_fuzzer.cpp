// The project reader: a project file and a path list from outside are read,
// saved and read again, and both readings must agree (the save writes what
// the reader found, so a project survives being opened and saved). A
// project file that is no project may only fail with its input/output error.

#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>

#include "diskpack/project_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/text_file.h"
#include "platform/ui/strings.h"

namespace {

dos::Machine& machine() {
  static dos::Machine* m = [] {
    auto* machine = new dos::Machine;
    std::filesystem::create_directories(fuzz::scratch() / "c" / "DIST");
    machine->mount('C', std::make_shared<dos::HostDrive>(fuzz::scratch() / "c", "FUZZ"));
    machine->setCurrentDrive('C');
    return machine;
  }();
  return *m;
}

bool sameHeader(const diskpack::ProjectHeader& a, const diskpack::ProjectHeader& b) {
  return a.title == b.title && a.formatText == b.formatText && a.formatIndex == b.formatIndex;
}

void checkProjectFile(const std::string& bytes) {
  diskpack::ProjectHeader first;
  try {
    first = diskpack::parseProjectFile(bytes);
  } catch (const dos::EInOutError& e) {
    FUZZ_CHECK(e.errorCode == dos::kInvalidNumericInput, "a project file failed with " + std::to_string(e.errorCode));
    return;
  }
  FUZZ_CHECK(first.title.size() <= diskpack::kMaxTitle && first.formatText.size() <= diskpack::kMaxTitle,
             "a line longer than the reader keeps");
  std::string text = diskpack::projectFileText(first);
  diskpack::ProjectHeader second = diskpack::parseProjectFile(text);
  FUZZ_CHECK(sameHeader(first, second), "a saved project file reads back differently");
  FUZZ_CHECK(diskpack::projectFileText(second) == text, "saving twice gives other bytes");
}

void checkPathList(const std::string& dpk, const std::string& bytes) {
  dos::Machine& m = machine();
  dos::writeWholeFile(m, "C:\\DIST\\IN.BL1", bytes);
  ui::TStrings first;
  first.LoadFromFile(m, "C:\\DIST\\IN.BL1");
  for (const auto& line : first.items()) FUZZ_CHECK(line.size() <= 255, "a list line longer than 255 characters");

  // Saved as the builder saves, beside a project file, and read again.
  auto names = diskpack::projectNames("C:\\DIST\\FUZZ.DPK");
  dos::writeWholeFile(m, "C:\\DIST\\IN.BL2", bytes.substr(bytes.size() / 2));
  ui::TStrings flags;
  flags.LoadFromFile(m, "C:\\DIST\\IN.BL2");
  diskpack::saveProjectFiles(m, names, dpk, first.Text(), flags.Text());
  ui::TStrings second, secondFlags;
  second.LoadFromFile(m, names.pathList);
  secondFlags.LoadFromFile(m, names.flagList);
  FUZZ_CHECK(second.items() == first.items(), "a saved path list reads back differently");
  FUZZ_CHECK(dos::readWholeFile(m, names.project) == dpk, "the saved project file differs from its text");
  FUZZ_CHECK(secondFlags.items() == flags.items(), "a saved flag list reads back differently");
  // Nothing but the three files (and the two inputs) stays in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(fuzz::scratch() / "c" / "DIST")) ++files;
  FUZZ_CHECK(files == 5, "a save left " + std::to_string(files) + " files in the project's folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::string dpk = in.ConsumeRandomLengthString(1024);
  std::string list = in.ConsumeRemainingBytesAsString();
  checkProjectFile(dpk);
  checkPathList(dpk, list);
  return 0;
}
