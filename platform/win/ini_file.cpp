/*
 * Reads and writes single profile entries by passing the whole file through the text functions of
 * ini_text.h. No text is kept between calls, so a read sees the file as it then stands, and a
 * write reads the old text, changes one entry and replaces the file. The two free functions turn
 * DOS errors into a default or a false result; TIniFile binds them to one machine, directory and
 * file name and turns false back into an exception.
 */
#include "platform/win/ini_file.h"

#include <cstdlib>

#include "platform/dos/file_replace.h"
#include "platform/dos/text_file.h"
#include "platform/win/ini_text.h"

namespace win {

namespace {

// A name without a drive or directory lies in the Windows directory.
std::string profilePath(const std::string& windowsDir, const std::string& fileName) {
  // A colon counts too, so "C:X.INI" is passed on as given.
  if (fileName.find_first_of("\\:/") != std::string::npos) return fileName;
  // A root such as "C:\" already ends in a backslash and must not get a second one.
  if (!windowsDir.empty() && windowsDir.back() == '\\') return windowsDir + fileName;
  return windowsDir + "\\" + fileName;
}

}  // namespace

std::string GetPrivateProfileString(dos::Machine& machine, const std::string& windowsDir,
                                    const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName,
                                    int size) {
  std::string value = defaultValue;
  try {
    std::string text = dos::readWholeFile(machine, profilePath(windowsDir, fileName));
    if (auto found = iniLookup(text, section, key)) value = *found;
  } catch (const dos::Exception&) {
    // A profile that cannot be read reads as empty: every key has its default.
  }
  // The size includes the API's closing NUL: 4 cuts "other" to "oth", and 1 leaves nothing. A
  // default is cut in the same way.
  if (size > 0 && value.size() > static_cast<std::size_t>(size - 1)) value.resize(static_cast<std::size_t>(size - 1));
  return value;
}

bool WritePrivateProfileString(dos::Machine& machine, const std::string& windowsDir,
                               const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName) {
  std::string path = profilePath(windowsDir, fileName);
  try {
    std::string text;
    // Only an absent file starts from empty text. One that exists but cannot be read throws and
    // gives false, so its other entries are not replaced by this one.
    if (machine.fileExists(path)) text = dos::readWholeFile(machine, path);
    dos::writeWholeFileReplacing(machine, path, iniUpdate(text, section, key, value));
    return true;
  } catch (const dos::Exception&) {
    return false;
  }
}

TIniFile::TIniFile(dos::Machine& machine, std::string windowsDir, std::string fileName)
    : machine_(machine), windowsDir_(std::move(windowsDir)), fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) {
  return GetPrivateProfileString(machine_, windowsDir_, section, key, defaultValue, fileName_);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (!WritePrivateProfileString(machine_, windowsDir_, section, key, value, fileName_)) {
    throw dos::EIniFileException(fileName_);
  }
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) {
  // As the class library does: an integer, not 0 meaning true; anything that
  // is not an integer gives the default.
  std::string text = ReadString(section, key, "");
  // A missing key and an empty value both arrive here as "".
  if (text.empty()) return defaultValue;
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "1x" gives the default, "-1" is true.
  if (end == text.c_str() || *end != '\0') return defaultValue;
  return n != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace win
