// vela-settings: shows and adjusts the settings block of a copy of the
// installer. See usage() for the command line and the exit statuses.

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/common/tool_support.h"
#include "tools/vela_settings/replace_file.h"
#include "tools/vela_settings/settings_edit.h"

namespace {

const char* kTool = "vela-settings";

// No installer comes near this; the bound keeps a wrong file from being
// read whole into memory.
constexpr std::uintmax_t kLargestFile = 64u << 20;

void usage(std::FILE* to) {
  std::fputs(
      "Usage: vela-settings show INSTALL.EXE\n"
      "       vela-settings set INSTALL.EXE (--out ADJUSTED.EXE | --in-place) [OPTION]...\n"
      "Shows or adjusts the settings block of a copy of the installer: the defaults its\n"
      "window opens with. Only the block's value bytes change; the file keeps its size.\n"
      "\n"
      "show prints the values as the installer reads them, in the form set takes.\n"
      "set changes the fields named, keeps the others, and refuses (writing nothing) a\n"
      "value that does not fit its field or that the installer would refuse or misread:\n"
      "  --source-drive A          the drive the set's disks are read from\n"
      "  --destination-drive C     the drive the destination browser opens on; the\n"
      "                            directory must be on it (another drive than C: is\n"
      "                            taken with a warning: a machine may lack it)\n"
      "  --directory 'C:\\QUILL'    the destination directory: a full path of DOS names,\n"
      "                            none a device (CON, NUL, PRN ...), at most 15\n"
      "                            characters, not on the source drive\n"
      "  --group 'Quill'           the Program Manager group, at most 12 characters,\n"
      "                            none of [ ] ( ) , \"\n"
      "  --tiling true|false       the tiling field (stored; the installer does not read it)\n"
      "  --delay SECONDS           the screen-saver delay, 0 to 65535\n"
      "  --colour R,G,B            the window colour; each component 1, 128 or 255\n"
      "                            (also --color)\n"
      "  --out FILE                write the adjusted copy to FILE (replacing it)\n"
      "  --in-place                replace INSTALL.EXE itself: a new file in the same\n"
      "                            folder, renamed over it, with its mode\n"
      "  --help, --version\n"
      "\n"
      "Warnings (a destination drive other than C:) go to standard error and leave\n"
      "the exit status as it is.\n"
      "Exit status: 0 done; 1 refused: a value as above, or a file in which the block's\n"
      "heading does not occur exactly once (show: also a block holding such a value);\n"
      "2 usage error; 3 a file cannot be read or written.\n",
      to);
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
  usage(stderr);
  return tools::kExitUsage;
}

void printValues(const vela_settings::SettingsValues& v) {
  using vela_settings::printable;
  std::printf("Source drive:          %s\n", printable(std::string(1, v.sourceDrive)).c_str());
  std::printf("Destination drive:     %s\n", printable(std::string(1, v.destinationDrive)).c_str());
  std::printf("Destination directory: %s\n", printable(v.directory).c_str());
  std::printf("Group:                 %s\n", printable(v.group).c_str());
  std::printf("Tiling:                %s (stored only; the installer does not read it)\n",
              printable(v.tiling).c_str());
  if (v.delay) {
    std::printf("Screen-saver delay:    %u\n", static_cast<unsigned>(*v.delay));
  } else {
    std::printf("Screen-saver delay:    none: the installer stops at start with \"%s.\"\n",
                printable(v.delayError).c_str());
  }
  std::printf("Window colour:         %u,%u,%u\n", v.red, v.green, v.blue);
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The block's doubts on standard error; they change no exit status.
void warn(const std::string& file, install::SettingsBlock block) {
  for (const std::string& w : vela_settings::blockWarnings(block))
    std::fprintf(stderr, "%s: %s: warning: %s\n", kTool, file.c_str(), w.c_str());
}

int show(const std::string& file) {
  const std::string image = vela_settings::readWholeHostFile(file, kLargestFile);
  const std::size_t at = vela_settings::locateBlock(bytesOf(image));
  install::SettingsBlock block(bytesOf(image).subspan(at).first<install::kSettingsBlockSize>());
  printValues(vela_settings::readValues(block));
  std::fflush(stdout);
  const std::vector<std::string> problems = vela_settings::blockProblems(block);
  for (const std::string& p : problems) std::fprintf(stderr, "%s: %s: %s\n", kTool, file.c_str(), p.c_str());
  warn(file, block);
  return problems.empty() ? tools::kExitDone : tools::kExitNotDone;
}

int set(const std::string& file, const std::string& out, const vela_settings::SettingsChange& change) {
  std::string image = vela_settings::readWholeHostFile(file, kLargestFile);
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) throw std::runtime_error("cannot read " + file);
  const std::size_t at = vela_settings::locateBlock(bytesOf(image));
  std::span<std::uint8_t, install::kSettingsBlockSize> block(reinterpret_cast<std::uint8_t*>(image.data()) + at,
                                                              install::kSettingsBlockSize);
  vela_settings::applyChange(block, change);
  vela_settings::replaceFile(out, image, st.st_mode & 07777);
  warn(out, block);
  return tools::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command, file, out;
  bool inPlace = false;
  vela_settings::SettingsChange change;
  const std::map<std::string, std::optional<std::string>*> valueOptions = {
      {"--source-drive", &change.sourceDrive}, {"--destination-drive", &change.destinationDrive},
      {"--directory", &change.directory},       {"--group", &change.group},
      {"--tiling", &change.tiling},             {"--delay", &change.delay},
      {"--colour", &change.colour},             {"--color", &change.colour}};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return tools::kExitDone;
    }
    if (arg == "--version") return tools::printVersion(kTool);
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      inlineValue = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
    }
    auto takeValue = [&](std::optional<std::string>& into) -> bool {
      if (into) return false;  // given twice
      if (inlineValue) {
        into = *inlineValue;
      } else if (i + 1 < argc) {
        into = argv[++i];
      } else {
        return false;
      }
      return true;
    };
    if (auto option = valueOptions.find(arg); option != valueOptions.end()) {
      if (!takeValue(*option->second)) return usageError(arg + " needs one value, given once");
    } else if (arg == "--out") {
      std::optional<std::string> value;
      if (!out.empty() || !takeValue(value) || value->empty()) return usageError("--out needs one file, given once");
      out = *value;
    } else if (arg == "--in-place" && !inlineValue) {
      inPlace = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else if (command.empty()) {
      command = arg;
    } else if (file.empty()) {
      file = arg;
    } else {
      return usageError("one installer at a time");
    }
  }
  if (command != "show" && command != "set") return usageError(command.empty() ? "show or set?" : "unknown command " + command);
  if (file.empty()) return usageError("which installer?");
  if (command == "show" && (!change.empty() || !out.empty() || inPlace))
    return usageError("show takes no options");
  if (command == "set") {
    if (out.empty() == !inPlace) return usageError("set needs either --out FILE or --in-place");
    if (change.empty()) return usageError("set needs at least one field to change");
  }
  try {
    return command == "show" ? show(file) : set(file, inPlace ? file : out, change);
  } catch (const vela_settings::Refusal& e) {
    return tools::fail(kTool, file + ": " + e.what(), tools::kExitNotDone);
  } catch (const std::exception& e) {
    return tools::fail(kTool, e.what(), tools::kExitCannotRun);
  }
}
