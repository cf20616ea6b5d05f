/*
 * Turns a machine profile into a ready MachineSetup. loadMachine finds the profile, has a default
 * machine made when there is none, and then loads it like any other. loadMachineProfile mounts the
 * drives first, because the current drive and the Windows directory are checked against them.
 * Faults end in fail(), with a message that names the drive, key or file, so a setup is returned
 * only when the checks have passed. Copying the sample installer is a separate last step that
 * needs the finished setup.
 */
#include "platform/win/machine_profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/text_file.h"
#include "platform/win/default_machine.h"
#include "platform/win/host_file.h"
#include "platform/win/ini_text.h"

namespace fs = std::filesystem;

namespace win {

namespace {

using dos::EMachineError;

// Every refusal of a profile is one message put together from its parts.
[[noreturn]] void fail(std::initializer_list<std::string_view> parts) { dos::throwMachineError(parts); }

// True only for a regular file. The optional result tells a missing path from one that is there
// but is something else, such as a folder.
bool isFile(const std::string& p, bool* exists = nullptr) {
  struct stat st;
  const bool there = ::stat(p.c_str(), &st) == 0;
  if (exists) *exists = there;
  return there && S_ISREG(st.st_mode);
}

std::string readHostFile(const std::string& p) {
  bool exists = false;
  // A missing file passes this check on purpose: the read below then fails and reports the
  // system's reason.
  if (!isFile(p, &exists) && exists) fail({"The machine profile ", p, " is not a file"});
  std::string text;
  // (readHostBytes leaves the system's reason in errno.)
  if (!readHostBytes(p, text)) fail({"The machine profile ", p, " cannot be read: ", std::strerror(errno)});
  return text;
}

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A value of the profile without its comment: a ";" at its start or after a
// blank or tab starts one; a ";" inside a value (a path may hold one) does
// not. (The Windows INI files keep such text: this is the profile's rule.)
std::optional<std::string> profileValue(const IniText& profile, const std::string& section, const char* key) {
  // Nothing means the key is missing. A value that is only a comment comes back as "", so callers
  // test for both.
  std::optional<std::string> value = profile.lookup(section, key);
  if (value) {
    const std::string& v = *value;
    // For "folder  ; a folder" the scan stops at the ";" and end stays at 6, which drops the
    // blanks before the comment as well. "a;b" keeps all three characters.
    std::size_t end = 0;  // one past the value's last character that is not blank
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] == ';' && (i == 0 || v[i - 1] == ' ' || v[i - 1] == '\t')) break;
      if (v[i] != ' ' && v[i] != '\t') end = i + 1;
    }
    value->resize(end);
  }
  return value;
}

// Host paths are text here: a profile names a few folders and images, and
// the system's calls take text.
std::string joinedHostPath(const std::string& dir, const std::string& name) {
  // The folder must not be empty, since its last character is read. Callers put "." or another
  // folder in place of an empty one.
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// An absolute path is used as it stands and other text is taken from the profile's folder, not the
// current one. "~/" means the home folder only when HOME is set; otherwise such text counts as
// relative.
std::string resolveHostPath(const std::string& text, const std::string& profileDir) {
  if (text.rfind("~/", 0) == 0) {
    std::string home = envOrEmpty("HOME");
    if (!home.empty()) return joinedHostPath(home, text.substr(2));
  }
  if (!text.empty() && text[0] == '/') return text;
  return joinedHostPath(profileDir, text);
}

// The folder a host file lies in, made absolute against the current folder.
std::string absoluteFolderOf(const std::string& file) {
  std::string full = file;
  if (full.empty() || full[0] != '/') {
    char buffer[4096];
    // When the current folder cannot be had, "." stands in for it and the result stays relative.
    full = std::string(::getcwd(buffer, sizeof buffer) ? buffer : ".") + "/" + full;
  }
  const std::size_t slash = full.rfind('/');
  // A file directly in the root, such as "/machine.ini", has its slash at 0, and cutting there
  // would leave an empty folder.
  return slash == 0 ? "/" : full.substr(0, slash);
}

std::optional<bool> parseYesNo(const std::string& text) {
  std::string t = dos::lowerCase(text);
  if (t == "yes" || t == "1" || t == "true" || t == "on") return true;
  if (t == "no" || t == "0" || t == "false" || t == "off") return false;
  // Nothing means neither yes nor no, which the caller reports with the text it was given.
  return std::nullopt;
}

// Copies the built installer into the machine where the profile says,
// unless a copy at least as new is already there.
void refreshInstaller(dos::Machine& machine, const std::string& target, const fs::path& installer,
                      const std::map<char, fs::path>& hostPaths) {
  std::error_code ec;
  // The error_code form gives false for a path that cannot be examined, so a missing installer
  // means no copy and no error.
  if (installer.empty() || !fs::is_regular_file(installer, ec)) return;
  std::string full = machine.expandFileName(target);
  if (machine.fileExists(full)) {
    // A drive without a host path has no file time to compare, so the copy already there is kept.
    if (hostPaths.count(full[0]) == 0) return;
    dos::Drive& drive = machine.drive(full[0]);
    dos::DrivePath path;
    std::string part;
    // Skips "C:\" and splits the rest at each backslash. The one added at the end completes the
    // last part: "C:\SAMPLE\INSTALL.EXE" gives SAMPLE and INSTALL.EXE.
    for (char c : full.substr(3) + "\\") {
      if (c != '\\') {
        part += c;
      } else if (!part.empty()) {
        path.push_back(part);
        part.clear();
      }
    }
    fs::path copy = drive.hostPathOf(path);
    // An equal time counts as up to date. An empty host path also leaves the existing copy alone.
    if (copy.empty() || fs::last_write_time(copy, ec) >= fs::last_write_time(installer, ec)) return;
  }
  // A machine that the installer set up has no sample product yet: its
  // folder is made and filled first (files already there are kept).
  const std::string folder = dos::extractFilePath(full);
  // A folder of three characters is a drive's root, such as "C:\", which needs no making.
  if (folder.size() > 3 && !machine.directoryExists(folder)) {
    machine.mkDir(folder);
    for (const auto& [name, sample] : sampleProductFiles()) {
      if (!machine.fileExists(folder + name)) dos::writeWholeFile(machine, folder + name, sample);
    }
  }
  std::string bytes;
  readHostBytes(installer.native(), bytes);
  dos::writeWholeFile(machine, full, bytes);
}

}  // namespace

std::optional<std::uint16_t> parseDosVersion(const std::string& text) {
  std::size_t dot = text.find('.');
  std::string major = text.substr(0, dot);
  std::string minor = dot == std::string::npos ? "0" : text.substr(dot + 1);
  // The limit of two digits keeps the minor version at 99 or below, so it fits the low byte. An
  // empty part is refused, so "6." and ".2" are not versions.
  auto digits = [](const std::string& s, std::size_t most) {
    if (s.empty() || s.size() > most) return false;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  if (!digits(major, 2) || !digits(minor, 2)) return std::nullopt;
  auto number = [](const std::string& s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
  };
  int ma = number(major);
  int mi = number(minor) * (minor.size() == 1 ? 10 : 1);  // "6.2" is 6.20
  if (ma < 1 || ma > 99) return std::nullopt;
  // "6.22" gives 6 << 8 | 22, which is 0x0616.
  return static_cast<std::uint16_t>(ma << 8 | mi);
}

fs::path defaultProfilePath() {
  std::string named = envOrEmpty("VELA_MACHINE");
  // Used as given, even when relative; loadMachineProfile later makes its folder absolute.
  if (!named.empty()) return named;
  std::string data = envOrEmpty("XDG_DATA_HOME");
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (data.empty() || data[0] != '/') {
    std::string home = envOrEmpty("HOME");
    // Without HOME the data folder lies under the current folder.
    data = joinedHostPath(home.empty() ? "." : home, ".local/share");
  }
  return joinedHostPath(data, "vela/machine.ini");
}

MachineSetup loadMachine(const DriveKinds& kinds) { return loadMachine(kinds, createDefaultMachine); }

MachineSetup loadMachine(const DriveKinds& kinds, MachineMaker make) {
  fs::path profile = defaultProfilePath();
  struct stat st;
  if (::stat(profile.c_str(), &st) != 0) {
    const std::size_t slash = profile.native().rfind('/');
    // A bare file name lies in the current folder, and a name directly under the root keeps "/" as
    // its folder.
    const std::string folder =
        slash == std::string::npos ? "." : slash == 0 ? "/" : profile.native().substr(0, slash);
    make(folder, profile);
  }
  // A profile just written by make passes the same checks as one the user wrote.
  return loadMachineProfile(profile, kinds);
}

MachineSetup loadMachine(const DriveKinds& kinds, const fs::path& installerHostPath) {
  MachineSetup setup = loadMachine(kinds);
  refreshSampleInstaller(setup, installerHostPath);
  return setup;
}

MachineSetup loadMachineProfile(const fs::path& profile, const DriveKinds& kinds, const fs::path& installerHostPath) {
  MachineSetup setup = loadMachineProfile(profile, kinds);
  refreshSampleInstaller(setup, installerHostPath);
  return setup;
}

void refreshSampleInstaller(MachineSetup& setup, const fs::path& installerHostPath) {
  // A profile without SampleInstaller asks for no copy.
  if (setup.sampleInstaller.empty()) return;
  try {
    refreshInstaller(*setup.machine, setup.sampleInstaller, installerHostPath, setup.hostPaths);
  } catch (const dos::Exception& e) {
    // Puts the key in front of a DOS error, which by itself would not tell which line of the
    // profile led to it.
    fail({"SampleInstaller ", setup.sampleInstaller, ": ", e.what()});
  }
}

// Kept out of line: inlined into its one caller in the installer, its
// clean-ups and the caller's together take more room.
[[gnu::noinline]] MachineSetup loadMachineProfile(const fs::path& profile, const DriveKinds& kinds) {
  // Split once and kept for the whole function, because the lambdas below look keys up in it by
  // reference.
  const IniText text(readHostFile(profile.native()));
  const std::string profileDir = absoluteFolderOf(profile.native());
  auto get = [&](const std::string& section, const char* key) { return profileValue(text, section, key); };
  auto machineKey = [&](const char* key) { return profileValue(text, "Machine", key); };

  MachineSetup setup;
  setup.profilePath = profile;
  setup.machine = std::make_unique<dos::Machine>();

  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string section = std::string("Drive ") + letter;
    auto kind = get(section, "Kind");
    auto path = get(section, "Path");
    // A section with neither key counts as no drive. Path alone means a folder; Kind alone goes on
    // and is refused for having no path.
    if (!kind && !path) continue;
    std::string name = std::string("Drive ") + letter + ":";
    // Kinds are looked up in lower case, so the keys of the factory map must be in lower case too.
    std::string k = dos::lowerCase(kind.value_or("folder"));
    if (!path || path->empty()) fail({name, " has no host path in ", profile.native()});
    const std::string host = resolveHostPath(*path, profileDir);
    bool exists = false;
    // Only the exists result matters here: a folder and an image file both pass, and the kind
    // decides which of them it can use.
    isFile(host, &exists);
    if (!exists) fail({name, " ", host, " does not exist"});
    if (::access(host.c_str(), R_OK) != 0) fail({name, " ", host, " cannot be read"});
    std::string label = get(section, "Label").value_or("");
    std::shared_ptr<dos::Drive> drive;
    try {
      auto factory = kinds.find(k);
      // The map is asked first, so a registered kind takes the place of the built-in handling of
      // the same name.
      if (factory != kinds.end()) {
        // The lambda refers to this round's section name, so a factory must read its keys during
        // the call and not keep the lambda.
        const dos::DriveSection rest{profile.native(), [&](const char* key) { return get(section, key); }};
        drive = factory->second(host, label, rest);
      } else if (k == "folder" || k == "floppy") {
        // Without the floppy image kinds a floppy drive is a plain folder.
        drive = std::make_shared<dos::HostDrive>(host, label);
        // Records the kind really used, so setup.kinds says "folder" for this drive.
        k = "folder";
      } else {
        // kind is set here, since a missing one became "folder" and was handled above.
        fail({"unknown kind '", *kind, "'"});
      }
    } catch (const EMachineError& e) {
      // Also catches the unknown-kind refusal from inside the try block, giving "Drive D: unknown
      // kind 'x'".
      fail({name, " ", e.what()});
    } catch (const std::exception& e) {
      fail({name, " cannot be used: ", e.what()});
    }
    if (!drive) fail({name, " cannot be used"});
    setup.machine->mount(letter, drive);
    setup.hostPaths[letter] = host;
    setup.kinds[letter] = k;
  }
  // Must come before the choice of the current drive, which takes the first letter of this list
  // when there is no C.
  if (setup.machine->driveLetters().empty()) fail({"The machine profile ", profile.native(), " names no drive"});

  std::string current = machineKey("CurrentDrive").value_or("");
  // Only the first character counts, so "c", "C" and "C:" all mean drive C.
  char cur = current.empty() ? (setup.machine->hasDrive('C') ? 'C' : setup.machine->driveLetters().front())
                             : dos::upperCase(current)[0];
  if (!setup.machine->hasDrive(cur)) fail({"CurrentDrive ", current, " is not a drive of the machine"});
  setup.machine->setCurrentDrive(cur);

  auto version = machineKey("DosVersion");
  // A missing or empty value leaves the default that MachineSetup starts with; ProgramManager
  // below works the same way.
  if (version && !version->empty()) {
    auto v = parseDosVersion(*version);
    if (!v) fail({"DosVersion ", *version, " is not a version such as 6.22"});
    setup.dosVersion = *v;
  }
  auto progman = machineKey("ProgramManager");
  if (progman && !progman->empty()) {
    auto v = parseYesNo(*progman);
    if (!v) fail({"ProgramManager ", *progman, " is neither yes nor no"});
    setup.programManager = *v;
  }

  std::string windowsDir = machineKey("WindowsDir").value_or("");
  if (windowsDir.empty()) fail({"The machine profile ", profile.native(), " names no WindowsDir"});
  try {
    // Expanded before the checks, so that the setup holds the full path whatever form the profile
    // used.
    windowsDir = setup.machine->expandFileName(windowsDir);
  } catch (const dos::Exception&) {
    fail({"WindowsDir ", windowsDir, " is not a DOS path"});
  }
  // Drops the closing backslash of "C:\WINDOWS\" but keeps that of a root, where "C:" alone would
  // not name the root directory.
  if (windowsDir.size() > 3 && windowsDir.back() == '\\') windowsDir.pop_back();
  if (!setup.machine->directoryExists(windowsDir)) {
    fail({"WindowsDir ", windowsDir, " does not exist"});
  }
  setup.windowsDir = windowsDir;

  // Taken over unchecked; refreshSampleInstaller expands it and reports its faults.
  setup.sampleInstaller = machineKey("SampleInstaller").value_or("");
  return setup;
}

}  // namespace win
