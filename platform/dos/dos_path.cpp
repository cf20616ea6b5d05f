#include "platform/dos/dos_path.h"

#include <algorithm>
#include <cstring>

namespace dos {

namespace {

// The index just after the last separator, or 0 without one. "C:VIEWER.EXE" gives 2; "C:\" gives
// 3, its own length, for which substr returns an empty name instead of throwing.
std::size_t namePartStart(const std::string& path) {
  std::size_t pos = path.find_last_of("\\:");
  return pos == std::string::npos ? 0 : pos + 1;
}

// Characters a DOS file name may hold besides letters and digits; bytes of
// the upper half (national characters) are allowed as DOS allows them.
bool isNameChar(unsigned char c) {
  if (c >= 128) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the NUL that ends its set, so zero is ruled out first; otherwise a NUL byte
  // would count as a name character.
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The 11-character directory-entry form of a name or pattern: base padded to
// eight, extension to three. In a pattern "*" fills the rest of its field
// with "?", as DOS's find-first does.
std::string fcbForm(const std::string& text, bool isPattern) {
  std::string out(11, ' ');
  std::size_t dot = text.find('.');
  std::string base = text.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  auto fill = [&](const std::string& part, std::size_t offset, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (isPattern && part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) out[offset + j] = '?';
        return;
      }
      out[offset + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string extractFileName(const std::string& path) { return path.substr(namePartStart(path)); }

std::string extractFilePath(const std::string& path) { return path.substr(0, namePartStart(path)); }

std::string extractFileExt(const std::string& path) {
  std::size_t start = namePartStart(path);
  std::size_t dot = path.rfind('.');
  // The dot was searched for in the whole path, so one in a folder name is refused here: in
  // "C:\V1.0\PROJ" it stands at 5, before the name's start at 8.
  if (dot == std::string::npos || dot < start) return std::string();
  return path.substr(dot);
}

bool isValid83Name(const std::string& component) {
  std::size_t dot = component.find('.');
  std::size_t baseLen = dot == std::string::npos ? component.size() : dot;
  if (baseLen == 0 || baseLen > 8) return false;
  if (dot != std::string::npos) {
    std::size_t extLen = component.size() - dot - 1;
    if (extLen == 0 || extLen > 3) return false;
  }
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (i == dot) continue;
    if (!isNameChar(static_cast<unsigned char>(component[i]))) return false;
  }
  return true;
}

const char* dosDevice(const std::string& component) {
  // Without a dot find returns npos, which min turns into the full length.
  std::size_t n = std::min(component.find('.'), component.size());
  // The names lie end to end, each closed by a NUL, and the empty string at the end stops the
  // walk. The comparison is case-sensitive, so callers pass upper case.
  for (const char* d = "NUL\0CON\0AUX\0PRN\0CLOCK$\0COM1\0COM2\0COM3\0COM4\0LPT1\0LPT2\0LPT3\0"; *d; d += std::strlen(d) + 1)
    if (component.compare(0, n, d) == 0) return d;
  return nullptr;
}

std::string cutTo83(std::string_view text) {
  const std::size_t dot = text.find('.');
  std::string out(text.substr(0, std::min<std::size_t>(dot, 8)));
  if (dot != std::string_view::npos && dot + 1 < text.size()) {
    out += '.';
    out += text.substr(dot + 1, 3);
  }
  for (char& c : out) c = upper(c);
  return out;
}

std::vector<std::string> componentsOf(const std::string& full) {
  std::vector<std::string> path;
  for (std::size_t at = 3; at <= full.size();) {
    std::size_t end = full.find('\\', at);
    if (end == std::string::npos) end = full.size();
    if (end > at) path.push_back(full.substr(at, end - at));
    at = end + 1;
  }
  return path;
}

std::string upperCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = upper(c);
  return out;
}

std::string lowerCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool matchesPattern(const std::string& name, const std::string& pattern) {
  std::string n = fcbForm(upperCase(name), false);
  std::string p = fcbForm(upperCase(pattern), true);
  for (std::size_t i = 0; i < 11; ++i) {
    // A "?" also accepts the padding blanks, which is how "*.*" matches "README".
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

std::string labelAsReported(const std::string& label) {
  auto trimRight = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::string cut = label.substr(0, 11);
  std::string base = trimRight(cut.substr(0, 8));
  std::string ext = cut.size() > 8 ? trimRight(cut.substr(8)) : std::string();
  return ext.empty() ? base : base + "." + ext;
}

}  // namespace dos
