#pragma once
// Name parts of DOS paths, as the programs define them. Pure text functions:
// they do not look at any drive.

#include <string>

namespace dos {

// The text after the last "\" or ":" ("C:\DIST\VIEWER.EXE" -> "VIEWER.EXE").
std::string extractFileName(const std::string& path);
// Everything up to and including the last "\" or ":" ("C:\DIST\" for the above).
std::string extractFilePath(const std::string& path);
// From the last "." of the name part on, the "." included; empty when none.
std::string extractFileExt(const std::string& path);
// True when a single component is a valid DOS 8.3 name (no wildcard).
bool isValid83Name(const std::string& component);
// Upper-cases ASCII letters only.
std::string upperCase(const std::string& text);
std::string lowerCase(const std::string& text);
// DOS wildcard match of an 8.3 name against a pattern such as "*.*" or "*.DPK"
// (case-insensitive; "*.*" also matches names without an extension).
bool matchesPattern(const std::string& name, const std::string& pattern);

}  // namespace dos
