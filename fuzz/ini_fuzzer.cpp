// The profile code against hostile INI text: the Windows profile API's
// reading and writing (a value written is read back, every other entry
// keeps its value, writing twice changes nothing more), and the machine
// profile (a profile is loaded or refused with EMachineError, never
// anything else; a loaded machine has its Windows directory).
//
// Input: the INI text, then (after a line holding only "%%") the section,
// key and value to write, one per line.

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/drive_kinds.h"
#include "platform/dos/fat12/fat12_image.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/text_file.h"
#include "platform/win/ini_file.h"
#include "platform/win/ini_text.h"
#include "platform/win/machine_profile.h"

namespace {

namespace fs = std::filesystem;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string s) {
  while (!s.empty() && isBlank(s.back())) s.pop_back();
  std::size_t a = 0;
  while (a < s.size() && isBlank(s[a])) ++a;
  return s.substr(a);
}

// A name the programs pass as a section or key: no line end, "=", brackets
// or NUL, not empty, not starting with ";", no blank at either end.
bool isPlainName(const std::string& s) {
  if (s.empty() || s[0] == ';' || s != trimmed(s)) return false;
  return s.find_first_of(std::string("\r\n=[]\0", 6)) == std::string::npos;
}

std::string lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

// The sandbox the profiles name: c/ with WINDOWS, a floppy folder, an image.
const fs::path& sandbox() {
  static const fs::path root = [] {
    fs::path r = fuzz::scratch() / "machine";
    fs::create_directories(r / "c" / "WINDOWS");
    fs::create_directories(r / "floppies");
    dos::formatFloppyImage(r / "floppies" / "DISK01.IMG", "ONE");
    dos::formatFloppyImage(r / "d.img", "D");
    return r;
  }();
  return root;
}

void checkIniText(const std::string& text, const std::string& section, const std::string& key,
                  const std::string& value) {
  std::string updated = win::iniUpdate(text, section, key, value);
  std::string expected = trimmed(value.substr(0, value.find_first_of(std::string("\r\n\0", 3))));
  auto got = win::iniLookup(updated, section, key);
  FUZZ_CHECK(got && *got == expected, "a value written reads back as " + got.value_or("(nothing)"));
  FUZZ_CHECK(win::iniUpdate(updated, section, key, value) == updated, "writing the same value twice changed the text");
  // Every other key of the section keeps its value.
  for (const auto& other : win::iniKeys(text, section)) {
    if (lower(other) == lower(key)) continue;
    FUZZ_CHECK(win::iniLookup(updated, section, other) == win::iniLookup(text, section, other),
               "writing " + key + " changed " + other);
  }
  bool listed = false;
  for (const auto& k : win::iniKeys(updated, section)) listed |= lower(k) == lower(key);
  FUZZ_CHECK(listed, "a key written is not among the section's keys");
}

void checkProfileApi(const std::string& text, const std::string& section, const std::string& key,
                     const std::string& value) {
  static dos::Machine* machine = [] {
    auto* m = new dos::Machine;
    fs::create_directories(fuzz::scratch() / "ini" / "WINDOWS");
    m->mount('C', std::make_shared<dos::HostDrive>(fuzz::scratch() / "ini", "INI"));
    m->setCurrentDrive('C');
    return m;
  }();
  dos::writeWholeFile(*machine, "C:\\WINDOWS\\FUZZ.INI", text);
  std::string before = win::GetPrivateProfileString(*machine, "C:\\WINDOWS", section, key, "?", "FUZZ.INI", 16);
  FUZZ_CHECK(before.size() <= 15, "a value longer than the buffer given");
  FUZZ_CHECK(win::WritePrivateProfileString(*machine, "C:\\WINDOWS", section, key, value, "FUZZ.INI"),
             "writing a profile in a writable folder failed");
  std::string expected = trimmed(value.substr(0, value.find_first_of(std::string("\r\n\0", 3))));
  win::TIniFile ini(*machine, "C:\\WINDOWS", "FUZZ.INI");
  FUZZ_CHECK(ini.ReadString(section, key, "?") == expected, "TIniFile reads another value than was written");
}

void checkMachineProfile(const std::string& text) {
  fs::path profile = sandbox() / "machine.ini";
  std::ofstream(profile, std::ios::binary | std::ios::trunc) << text;
  try {
    win::MachineSetup setup = win::loadMachineProfile(profile, dos::floppyDriveKinds());
    FUZZ_CHECK(setup.machine != nullptr, "a loaded profile without a machine");
    FUZZ_CHECK(setup.machine->directoryExists(setup.windowsDir), "a loaded machine without its Windows directory");
  } catch (const dos::EMachineError& e) {
    FUZZ_CHECK(*e.what() != '\0', "a profile refused without a reason");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string text = input, section = "Section", key = "Key", value = "Value";
  auto split = input.find("\n%%\n");
  if (split != std::string::npos) {
    text = input.substr(0, split);
    std::string rest = input.substr(split + 4);
    auto a = rest.find('\n');
    auto b = a == std::string::npos ? a : rest.find('\n', a + 1);
    section = rest.substr(0, a);
    if (a != std::string::npos) key = rest.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    if (b != std::string::npos) value = rest.substr(b + 1);
  }
  checkMachineProfile(text);
  if (!isPlainName(section) || !isPlainName(key)) return 0;
  checkIniText(text, section, key, value);
  checkProfileApi(text, section, key, value);
  return 0;
}
