/*
 * Checks the reduction of UTF-8 text to ASCII letters and digits, with spaces and punctuation
 * dropped.
 */
#include "core/glyphdata/transliterate.h"

#include <gtest/gtest.h>

namespace tv {
namespace transliterate_test {
namespace {

TEST(AsciiTransliterate, KeepsLettersAndDigitsAndSpellsAccents) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A letter with no known spelling vanishes instead of falling back to its base: ĝ leaves
  // nothing, while ź gives z. Case carries over to the first letter of a pair, so ẞ becomes Ss.
  const Case cases[] = {
      {"Œuvre d'été", "Oeuvredete"},
      {"Straße 12", "Strasse12"},
      {"Łódź", "Lodz"},
      {"İstanbul", "stanbul"},
      {"ĝ", ""},
      {"ħŧ", ""},
      {"Æther Þorn ẞ", "AetherThornSs"},
      {"ÉCOLE", "ECOLE"},
      {"Ça va ?", "Cava"},
      {"Ørsted Ågård", "OrstedAgard"},
      {"Дом", ""},
      {"Tarvenel-Sans_Bold 2.0", "TarvenelSansBold20"},
      {"e\xCC\x81", "e"},        // a combining accent is dropped
      {"a\xFF" "b\xC3", "ab"},  // malformed bytes are dropped
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ascii_transliterate(c.in), c.out);
  }
}

}  // namespace
}  // namespace transliterate_test
}  // namespace tv
