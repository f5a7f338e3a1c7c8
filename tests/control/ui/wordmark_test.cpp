/*
 * Builds the wordmark's letter meshes and checks that their vertices stay in the box the logo
 * leaves them, from the baseline up and from zero to short of the next word.
 */
#include "control/ui/wordmark.h"

#include <gtest/gtest.h>

#include "control/view/outline_mesh.h"

namespace tv {
namespace wordmark_test {
namespace {

TEST(Wordmark, EightFilledLettersWithinTheLogoBox) {
  const std::vector<WordmarkLetter> letters = build_wordmark();
  ASSERT_EQ(letters.size(), 8u);
  int accents = 0;
  double right = 0;
  for (const WordmarkLetter& l : letters) {
    ASSERT_TRUE(l.mesh);
    EXPECT_FALSE(l.mesh->indices.empty());
    // The flag adds as 0 or 1, so the sum counts accented letters.
    accents += l.accent;
    for (const MeshVertex& v : l.mesh->vertices) {
      EXPECT_GE(v.y, 0);  // nothing below the baseline
      EXPECT_LE(v.y, 128.8f + 0.01f);
      EXPECT_GE(v.x, 0);
      right = std::max(right, static_cast<double>(v.x));
    }
  }
  EXPECT_EQ(accents, 1);
  EXPECT_LT(right, 858.9);  // the word "Control" starts beyond it
}

}  // namespace
}  // namespace wordmark_test
}  // namespace tv
