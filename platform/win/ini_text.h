#pragma once
// The text of a profile (INI) file, read and changed as the Windows profile
// API does, independent of where the file lives. Lines end at CR LF, a lone
// CR or a lone LF. "[name]" opens a section (a missing "]" ends the name at
// the line end); "key=value" is an entry, both sides trimmed of blanks and
// tabs, the value ending at a NUL; every other line (comments starting with
// ";", text without "=", binary junk) belongs to its section and is kept as
// it stands. Sections and keys are compared without regard to ASCII case;
// where one occurs twice, the first counts.

#include <optional>
#include <string>
#include <vector>

namespace win {

// The value of a key, or nothing when the section or key is missing.
std::optional<std::string> iniLookup(const std::string& text, const std::string& section,
                                     const std::string& key);

// A profile's text split into its lines once, for many lookups in it (a
// machine profile is read for dozens of keys at each start).
class IniText {
 public:
  explicit IniText(const std::string& text);
  // As iniLookup in the text.
  std::optional<std::string> lookup(const std::string& section, const std::string& key) const;

 private:
  std::vector<std::string> lines_;
};

// The text with one entry set: the key's line is replaced; a missing key is
// added at the end of its section (before the blank lines that close it); a
// missing section is added at the end of the text. Every other line keeps its
// bytes; all lines leave with CR LF. A key or value ends at its first CR, LF
// or NUL, so that it cannot add lines of its own.
std::string iniUpdate(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value);

// The keys of a section in file order (first spelling), empty when missing.
std::vector<std::string> iniKeys(const std::string& text, const std::string& section);

}  // namespace win
