#include "install/about_captions.h"

#include <algorithm>
#include <initializer_list>

namespace install {

namespace {

// Whether a block of stored pairs unpacks into whole pairs: two strings of
// one length, at most 100, each, up to the block's end.
constexpr bool wholePairs(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = bytes[at];
    if (length > 100 || at + length + 1 >= size || bytes[at + length + 1] != length) return false;
    at += 2 * (length + 1);
  }
  return at == size;
}

}  // namespace

std::string decodeCaptionPair(const CaptionPair& pair, std::uint8_t offset) {
  std::string text;
  std::size_t length = std::min<std::size_t>(pair.first[0], 100);
  for (std::size_t i = 1; i <= length; ++i) {
    auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(pair.second[i] - offset) ^ pair.first[i]);
    text += static_cast<char>(b);
  }
  return text;
}

CaptionPair encodeCaptionPair(const std::string& text, const std::string& key, std::uint8_t offset) {
  CaptionPair pair{};
  std::size_t length = std::min<std::size_t>(text.size(), 100);
  pair.first[0] = pair.second[0] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) {
    auto k = key.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(key[i % key.size()]);
    pair.first[i + 1] = k;
    pair.second[i + 1] = static_cast<std::uint8_t>((static_cast<std::uint8_t>(text[i]) ^ k) + offset);
  }
  return pair;
}

const std::vector<CaptionPair>& aboutCaptionPairs() {
  // Stored laid end to end, as a block of length-prefixed strings: the
  // program carries the strings' bytes only, and one loop that unpacks them.
  static constexpr std::uint8_t kStored[] = {
#include "install/about_captions_data.inc"
  };
  static_assert(wholePairs(kStored, sizeof kStored), "the stored caption pairs do not unpack into whole pairs");
  static const std::vector<CaptionPair> pairs = [] {
    std::vector<CaptionPair> out;
    for (std::size_t at = 0; at < sizeof kStored;) {
      CaptionPair& pair = out.emplace_back();
      for (ShortString* string : {&pair.first, &pair.second}) {
        const std::size_t size = kStored[at] + 1u;
        std::copy_n(kStored + at, size, string->begin());
        at += size;
      }
    }
    return out;
  }();
  return pairs;
}

}  // namespace install
