#include "platform/dos/fat12/fat12_on_disk.h"

#include <cstring>

namespace dos::fat12 {

// Characters a DOS file name may hold besides letters and digits; bytes of
// the upper code page half are national letters and allowed as well.
bool isNameByte(std::uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// A label may hold spaces and lower-case letters, but no control byte and
// none of the characters DOS's LABEL refuses.
bool isLabelByte(std::uint8_t c) {
  if (c < 0x20 || c == 0x7F) return false;
  return std::strchr("*?/\\|.,;:+=[]<>\"", c) == nullptr;
}

// An 8.3 component ("README.TXT") as the 11 bytes of a directory entry.
// Throws kPathNotFound for anything that is not a plain DOS name.
RawName toRawName(const std::string& component) {
  RawName raw;
  raw.fill(' ');
  auto dot = component.find('.');
  std::string base = component.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : component.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    failIo(kPathNotFound);
  auto put = [](const std::string& part, char* out) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      auto c = static_cast<std::uint8_t>(part[i]);
      if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
      if (!isNameByte(c)) failIo(kPathNotFound);
      out[i] = static_cast<char>(c);
    }
  };
  put(base, raw.data());
  put(ext, raw.data() + 8);
  return raw;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The 11 bytes of an entry as "NAME.EXT", undoing the 05h escape of a name
// whose first byte is E5h.
std::string fromRawName(const std::uint8_t* raw) {
  std::string base(reinterpret_cast<const char*>(raw), 8);
  if (static_cast<std::uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(kDeleted);
  std::string ext(reinterpret_cast<const char*>(raw) + 8, 3);
  base = trimRight(base);
  ext = trimRight(ext);
  return ext.empty() ? base : base + "." + ext;
}

// True when an on-disk name part is letters of a DOS name followed only by
// padding spaces, and not empty when it must hold something.
bool isValidNamePart(const std::uint8_t* p, std::size_t n, bool mayBeEmpty) {
  std::size_t len = n;
  while (len > 0 && p[len - 1] == ' ') --len;
  if (len == 0) return mayBeEmpty;
  for (std::size_t i = 0; i < len; ++i)
    if (!isNameByte(p[i])) return false;
  return true;
}

}  // namespace dos::fat12
