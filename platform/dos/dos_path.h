#pragma once
// Name parts of DOS paths, as the programs define them. Pure text functions:
// they do not look at any drive.

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The text after the last "\" or ":" ("C:\DIST\VIEWER.EXE" -> "VIEWER.EXE").
std::string extractFileName(const std::string& path);
// Everything up to and including the last "\" or ":" ("C:\DIST\" for the above).
std::string extractFilePath(const std::string& path);
// From the last "." of the name part on, the "." included; empty when none.
std::string extractFileExt(const std::string& path);
// True when a single component is a valid DOS 8.3 name (no wildcard).
bool isValid83Name(const std::string& component);
// The DOS device a name component stands for, whatever its extension
// ("PRN", "PRN.TXT": "PRN"), as DOS's upper-case name; nullptr for none. The
// devices: NUL, CON, AUX, PRN, CLOCK$, COM1-COM4, LPT1-LPT3.
const char* dosDevice(const std::string& component);
// A name component as DOS stores it: upper case, the text before the first
// "." cut to eight characters and the text after it to three ("viewer.help"
// -> "VIEWER.HEL"). Not checked for characters DOS refuses.
std::string cutTo83(std::string_view component);
// The components of a full name as the machine expands it ("A:\DIR\NAME.EXT"
// -> {"DIR", "NAME.EXT"}; "A:\" -> none), as a drive takes a path.
std::vector<std::string> componentsOf(const std::string& fullName);
// Upper-cases ASCII letters only.
std::string upperCase(const std::string& text);
std::string lowerCase(const std::string& text);
// DOS wildcard match of an 8.3 name against a pattern such as "*.*" or "*.DPK"
// (case-insensitive; "*.*" also matches names without an extension).
bool matchesPattern(const std::string& name, const std::string& pattern);

// A volume label (as written, at most 11 characters) in the 8.3 form DOS's
// directory search reports it: the first eight characters, then "." and the
// rest when there is more; each part without trailing blanks
// ("1638400012" -> "16384000.12", "61440003" unchanged).
std::string labelAsReported(const std::string& label);

}  // namespace dos
