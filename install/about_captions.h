#pragma once
// The About box's label texts are not held in plain form in the program:
// each is computed, when the box is created, from a caption pair of two
// stored length-prefixed strings of equal length (at most 100 characters).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace install {

// One length-prefixed string of up to 100 characters: length byte, bytes.
using ShortString = std::array<std::uint8_t, 101>;

struct CaptionPair {
  ShortString first;
  ShortString second;
};

// The one offset used for every character of every pair.
constexpr std::uint8_t kCaptionOffset = 0x2B;

// Character i of the text = (second[i] - offset, modulo 256) XOR first[i],
// for i from 1 to the length of the first string.
std::string decodeCaptionPair(const CaptionPair& pair, std::uint8_t offset = kCaptionOffset);

// The pair that decodes to text with the given key bytes as its first string
// (key cycled; text cut to 100 characters). For building pairs and tests.
CaptionPair encodeCaptionPair(const std::string& text, const std::string& key,
                              std::uint8_t offset = kCaptionOffset);

// The 15 stored pairs in the order the About box uses them: product name,
// version, copyright, rights notice, company, two address lines, town,
// county, postcode, telephone, fax, e-mail, advert, advert continued.
const std::vector<CaptionPair>& aboutCaptionPairs();

}  // namespace install
