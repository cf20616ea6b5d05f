/*
 * Checks the decoding of caption pairs, first on pairs built by hand and by the encoder, then on
 * the stored table that supplies the About box texts.
 */
#include "install/about_captions.h"

#include <gtest/gtest.h>

namespace install {
namespace {

TEST(AboutCaptionsTest, DecodingSubtractsTheOffsetThenExclusiveOrsTheFirstString) {
  CaptionPair pair{};
  pair.first[0] = pair.second[0] = 2;
  pair.first[1] = 0x0F, pair.second[1] = static_cast<std::uint8_t>(('A' ^ 0x0F) + kCaptionOffset);
  // 'z' is 0x7A, and 0x7A ^ 0xF0 is 0x8A; adding the offset passes 255, so the decoder has to
  // subtract in eight bits too.
  pair.first[2] = 0xF0, pair.second[2] = static_cast<std::uint8_t>(('z' ^ 0xF0) + kCaptionOffset);  // wraps
  EXPECT_EQ(decodeCaptionPair(pair), "Az");
  EXPECT_EQ(decodeCaptionPair(CaptionPair{}), "");
  auto round = encodeCaptionPair(std::string(120, 'x'), "key");
  EXPECT_EQ(decodeCaptionPair(round), std::string(100, 'x'));
}

TEST(AboutCaptionsTest, StoredPairsHoldNoPlainTextAndDecodeToTheBoxTexts) {
  const auto& pairs = aboutCaptionPairs();
  ASSERT_EQ(pairs.size(), 15u);
  EXPECT_EQ(decodeCaptionPair(pairs[0]), "VELA Install");
  EXPECT_EQ(decodeCaptionPair(pairs[1]), "Version 1.00");
  EXPECT_EQ(decodeCaptionPair(pairs[4]), "Quillmere Software Ltd");
  for (const auto& pair : pairs) {
    EXPECT_EQ(pair.first[0], pair.second[0]);
    std::string text = decodeCaptionPair(pair);
    std::string stored(pair.second.begin() + 1, pair.second.begin() + 1 + pair.second[0]);
    // An empty caption would fail here as well, because a search for an empty string succeeds at
    // position 0.
    EXPECT_EQ(stored.find(text.substr(0, 4)), std::string::npos) << text;
  }
  EXPECT_GT(decodeCaptionPair(pairs[13]).size() + decodeCaptionPair(pairs[14]).size(), 100u);
}

}  // namespace
}  // namespace install
