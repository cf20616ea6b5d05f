#include "install/about_captions.h"

#include <algorithm>

namespace install {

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
  static const std::vector<CaptionPair> pairs{
#include "install/about_captions_data.inc"
  };
  return pairs;
}

}  // namespace install
