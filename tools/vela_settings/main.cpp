// vela-settings: shows and adjusts the settings block of a copy of the
// installer. See usage() for the command line and the exit statuses.

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>
#include <stdexcept>
#include <string>

#include "tools/common/command_line.h"
#include "tools/common/tool_support.h"
#include "tools/vela_settings/replace_file.h"
#include "tools/vela_settings/settings_edit.h"

namespace {

const char* kTool = "vela-settings";

// No installer comes near this; the bound keeps a wrong file from being
// read whole into memory.
constexpr std::uintmax_t kLargestFile = 64u << 20;

// The limits named here, such as 15 characters for the directory, are plain text, while the checks
// take theirs from the widths of the install fields. A changed width or rule has to be carried
// over into this text by hand.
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
      "  --quiet, -q                no warnings\n"
      "  --help, --version\n"
      "\n"
      "Warnings (a destination drive other than C:) go to standard error and leave\n"
      "the exit status as it is.\n"
      "Exit status: 0 done; 1 refused: a value as above, or a file in which the block's\n"
      "heading does not occur exactly once (show: also a block holding such a value);\n"
      "2 usage error; 3 a file cannot be read or written.\n",
      to);
}


// Text taken from the block goes through printable, so a control byte in a damaged block appears
// as \x1B or the like and does not act on the terminal.
void printValues(const vela_settings::SettingsValues& v) {
  using vela_settings::printable;
  std::printf("Source drive:          %s\n", printable(std::string(1, v.sourceDrive)).c_str());
  std::printf("Destination drive:     %s\n", printable(std::string(1, v.destinationDrive)).c_str());
  std::printf("Destination directory: %s\n", printable(v.directory).c_str());
  std::printf("Group:                 %s\n", printable(v.group).c_str());
  std::printf("Tiling:                %s (stored only; the installer does not read it)\n",
              printable(v.tiling).c_str());
  // The delay is empty when the block's text did not convert to a number; delayError then holds
  // the message of that failure.
  if (v.delay) {
    std::printf("Screen-saver delay:    %u\n", static_cast<unsigned>(*v.delay));
  } else {
    std::printf("Screen-saver delay:    none: the installer stops at start with \"%s.\"\n",
                printable(v.delayError).c_str());
  }
  std::printf("Window colour:         %u,%u,%u\n", v.red, v.green, v.blue);
}

// A view and not a copy: the string must outlive the span and must not be resized while the span
// is in use.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The block's doubts on standard error (none with --quiet); they change no
// exit status.
void warn(const std::string& file, install::SettingsBlock block, bool quiet) {
  // Quiet drops only the warnings. The problems that show finds, and refusals, are still printed.
  if (quiet) return;
  for (const std::string& w : vela_settings::blockWarnings(block))
    std::fprintf(stderr, "%s: %s: warning: %s\n", kTool, file.c_str(), w.c_str());
}

// The values are printed even when the block has problems, so that they can be looked at. Only the
// problems decide the exit status; a warning alone leaves it at done.
int show(const std::string& file, bool quiet) {
  const std::string image = vela_settings::readWholeHostFile(file, kLargestFile);
  const std::size_t at = vela_settings::locateBlock(bytesOf(image));
  // Taking a whole block from this offset relies on locateBlock, which has refused a file that
  // ends inside the block.
  install::SettingsBlock block(bytesOf(image).subspan(at).first<install::kSettingsBlockSize>());
  printValues(vela_settings::readValues(block));
  // Standard output may be buffered while standard error is not. The flush puts the values ahead
  // of the problem lines when both go to the same place.
  std::fflush(stdout);
  const std::vector<std::string> problems = vela_settings::blockProblems(block);
  for (const std::string& p : problems) std::fprintf(stderr, "%s: %s: %s\n", kTool, file.c_str(), p.c_str());
  warn(file, block, quiet);
  return problems.empty() ? tools::kExitDone : tools::kExitNotDone;
}

// Works on a copy of the file in memory. A refusal from locateBlock or applyChange is thrown
// before replaceFile is reached, so nothing has been written by then.
int set(const std::string& file, const std::string& out, const vela_settings::SettingsChange& change, bool quiet) {
  std::string image = vela_settings::readWholeHostFile(file, kLargestFile);
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) throw std::runtime_error("cannot read " + file);
  const std::size_t at = vela_settings::locateBlock(bytesOf(image));
  // A writable view into `image`: applyChange alters the very bytes that replaceFile writes
  // afterwards.
  std::span<std::uint8_t, install::kSettingsBlockSize> block(reinterpret_cast<std::uint8_t*>(image.data()) + at,
                                                              install::kSettingsBlockSize);
  vela_settings::applyChange(block, change);
  // The mask drops the file type from st_mode and keeps the permission bits with set-user-ID,
  // set-group-ID and sticky. The mode is that of the file read, also when the result goes to
  // another file with --out.
  vela_settings::replaceFile(out, image, st.st_mode & 07777);
  warn(out, block, quiet);
  return tools::kExitDone;
}

// The fields set changes, by option.
const std::vector<std::pair<const char*, std::optional<std::string> vela_settings::SettingsChange::*>> kFields = {
    {"--source-drive", &vela_settings::SettingsChange::sourceDrive},
    {"--destination-drive", &vela_settings::SettingsChange::destinationDrive},
    {"--directory", &vela_settings::SettingsChange::directory},
    {"--group", &vela_settings::SettingsChange::group},
    {"--tiling", &vela_settings::SettingsChange::tiling},
    {"--delay", &vela_settings::SettingsChange::delay},
    {"--colour", &vela_settings::SettingsChange::colour}};

// Checks the command line in full before a file is opened. Usage errors are thrown outside the try
// block below, so its handlers do not turn them into another exit status.
int run(const tools::CommandLine& line) {
  const std::vector<std::string>& operands = line.operands();
  if (operands.empty()) throw tools::UsageError("show or set?");
  const std::string& command = operands[0];
  if (command != "show" && command != "set") throw tools::UsageError("unknown command " + command);
  if (operands.size() < 2) throw tools::UsageError("which installer?");
  if (operands.size() > 2) throw tools::UsageError("one installer at a time: " + operands[2]);
  const std::string& file = operands[1];
  vela_settings::SettingsChange change;
  // Goes through the table of member pointers. An option that was not given leaves its field
  // empty, which applyChange takes as "keep the stored value".
  for (const auto& [option, field] : kFields) change.*field = line.value(option);
  const std::optional<std::string> out = line.value("--out");
  const bool inPlace = line.has("--in-place");
  const bool quiet = line.has("--quiet");
  if (command == "show" && (!change.empty() || out || inPlace)) throw tools::UsageError("show takes no options");
  if (command == "set") {
    // The two sides are equal when both options are given and when neither is, so this one test
    // refuses both cases.
    if (out.has_value() == inPlace) throw tools::UsageError("set needs either --out FILE or --in-place");
    if (change.empty()) throw tools::UsageError("set needs at least one field to change");
  }
  try {
    // With --in-place the same path is read and replaced, which works because set holds the whole
    // file in memory before it writes. Otherwise `out` has a value, as the check above made sure
    // for set.
    return command == "show" ? show(file, quiet) : set(file, inPlace ? file : *out, change, quiet);
  } catch (const vela_settings::Refusal& e) {
    // This handler stands before the general one, so that a refused value or block ends with
    // status 1, while a failed read or write ends with 3.
    return tools::fail(kTool, file + ": " + e.what(), tools::kExitNotDone);
  } catch (const std::exception& e) {
    return tools::fail(kTool, e.what(), tools::kExitCannotRun);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<tools::OptionSpec> options = {{{"--out"}, true}, {{"--in-place"}}, {{"--quiet", "-q"}}};
  for (const auto& field : kFields) options.push_back({{field.first}, true});
  // The second spelling is attached to whichever option was added last, so --colour has to stay
  // the last entry of kFields. A field appended after it would receive the --color name instead.
  options.back().names.push_back("--color");
  return tools::runTool(kTool, usage, options, argc, argv, run);
}
