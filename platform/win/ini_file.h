#pragma once
// Profile (INI) files with the behaviour of the Windows profile API: sections
// and keys compared without regard to case; a missing file, section or key
// reads as the default; writing changes only its own line and keeps every
// other line and comment, creating the file and the section where missing;
// lines end in CR LF. A file named without a directory lies in the Windows
// directory. A damaged file (binary bytes, NULs, lines without "=", very long
// lines, no line ends) is read as far as it makes sense, never a crash.

#include <string>

#include "platform/dos/machine.h"

namespace win {

// GetPrivateProfileString: the value, or the default; cut to size - 1
// characters as the API's buffer would (size <= 0: no cut).
std::string GetPrivateProfileString(dos::Machine& machine, const std::string& windowsDir,
                                    const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& fileName,
                                    int size = 0);
// WritePrivateProfileString: false when the file cannot be written.
bool WritePrivateProfileString(dos::Machine& machine, const std::string& windowsDir,
                               const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);

// TIniFile: the class library's wrapper; a failed write raises
// dos::EIniFileException ("Unable to write to %s", the file name as given).
class TIniFile {
 public:
  TIniFile(dos::Machine& machine, std::string windowsDir, std::string fileName);
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue);
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);
  // Writes "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value);
  const std::string& FileName() const { return fileName_; }

 private:
  dos::Machine& machine_;
  std::string windowsDir_;
  std::string fileName_;
};

}  // namespace win
