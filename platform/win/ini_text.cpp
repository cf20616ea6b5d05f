/*
 * Works on a profile as a list of lines without their line ends. Lookup, key listing and update
 * share the same steps: split the text, find the first line that opens the section, find where the
 * section ends, then test each line between as an entry. Because they share these helpers, an
 * update replaces the line that a lookup would have read. Only the update builds text again,
 * joining the lines with CR LF.
 */
#include "platform/win/ini_text.h"

#include "platform/dos/dos_path.h"

namespace win {

namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skips the LF of a CR LF pair, which would otherwise count as an extra empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no line end. Text that does end in one gives no empty line after
  // it: "a\r\n" is one line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool sameText(const std::string& a, const std::string& b) { return dos::upperCase(a) == dos::upperCase(b); }

// The section a line opens, or nothing when it opens none.
std::optional<std::string> sectionOf(const std::string& line) {
  std::string t = trim(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  std::size_t close = t.find(']');
  // The length close - 1 leaves out both brackets: in "[S]" the "]" is at 2, so one character is
  // taken. Text after the "]" is ignored.
  return trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

struct Entry {
  std::string key;
  std::string value;
};

std::optional<Entry> entryOf(const std::string& line) {
  // The first "=" divides the line, so a value may hold more of them: "a=b=c" is key "a" with
  // value "b=c".
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  std::string key = trim(line.substr(0, eq));
  // A comment may contain "=", as in "; x=1", and must not be taken for an entry.
  if (key.empty() || key[0] == ';') return std::nullopt;
  std::string value = line.substr(eq + 1);
  // Cut at the NUL before trimming, so that blanks in front of the NUL go too.
  value = trim(value.substr(0, value.find('\0')));
  return Entry{key, value};
}

// Index of the line that opens a section, or -1.
long findSection(const std::vector<std::string>& lines, const std::string& section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto s = sectionOf(lines[i]);
    if (s && sameText(*s, section)) return static_cast<long>(i);
  }
  return -1;
}

// One past the last line of the section opened at line `start`.
std::size_t sectionEnd(const std::vector<std::string>& lines, std::size_t start) {
  // Starts after the opening line, which would itself end the search at once. The last section
  // ends at lines.size().
  std::size_t i = start + 1;
  while (i < lines.size() && !sectionOf(lines[i])) ++i;
  return i;
}

}  // namespace

std::optional<std::string> iniLookup(const std::string& text, const std::string& section,
                                     const std::string& key) {
  return IniText(text).lookup(section, key);
}

IniText::IniText(const std::string& text) : lines_(splitLines(text)) {}

std::optional<std::string> IniText::lookup(const std::string& section, const std::string& key) const {
  long start = findSection(lines_, section);
  if (start < 0) return std::nullopt;
  std::size_t end = sectionEnd(lines_, static_cast<std::size_t>(start));
  for (std::size_t i = static_cast<std::size_t>(start) + 1; i < end; ++i) {
    auto e = entryOf(lines_[i]);
    if (e && sameText(e->key, trim(key))) return e->value;
  }
  return std::nullopt;
}

std::vector<std::string> iniKeys(const std::string& text, const std::string& section) {
  std::vector<std::string> out;
  auto lines = splitLines(text);
  long start = findSection(lines, section);
  if (start < 0) return out;
  std::size_t end = sectionEnd(lines, static_cast<std::size_t>(start));
  for (std::size_t i = static_cast<std::size_t>(start) + 1; i < end; ++i) {
    auto e = entryOf(lines[i]);
    if (!e) continue;
    bool seen = false;
    // Compares with the keys found so far, so a repeated key keeps its first spelling and place.
    for (const auto& k : out) seen = seen || sameText(k, e->key);
    if (!seen) out.push_back(e->key);
  }
  return out;
}

std::string iniUpdate(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
  auto lines = splitLines(text);
  // The API takes C strings, and a line end inside a value would make lines
  // of its own: both end the text written.
  auto oneLine = [](const std::string& t) { return t.substr(0, t.find_first_of(std::string("\r\n\0", 3))); };
  // Only the key is trimmed. Blanks around the value are written as given, though a later lookup
  // trims them.
  std::string entry = trim(oneLine(key)) + "=" + oneLine(value);
  long start = findSection(lines, section);
  if (start < 0) {
    // One blank line sets the new section apart, unless the text is empty or already ends in a
    // blank line.
    if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  } else {
    std::size_t end = sectionEnd(lines, static_cast<std::size_t>(start));
    bool done = false;
    for (std::size_t i = static_cast<std::size_t>(start) + 1; i < end && !done; ++i) {
      auto e = entryOf(lines[i]);
      if (e && sameText(e->key, trim(key))) {
        lines[i] = entry;
        // Stops the loop, so later lines with the same key stay as they are.
        done = true;
      }
    }
    if (!done) {
      // Steps back over the blank lines that close the section, but never above its opening line.
      // For "[S]", "a=1", "", "[T]" the end is 3 and the entry goes in at 2, before the blank
      // line.
      std::size_t at = end;
      while (at > static_cast<std::size_t>(start) + 1 && trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<long>(at), entry);
    }
  }
  std::string out;
  // A last line that had no line end gets one here.
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace win
