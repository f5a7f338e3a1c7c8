#include "core/ufo/carried_lib.h"

#include <gtest/gtest.h>

#include "core/ufo/ufo_writer.h"

namespace tv {
namespace carried_lib_test {
namespace {

using ufo::PlistArray;
using ufo::PlistDict;
using ufo::PlistValue;

PlistValue text(std::string s) { return PlistValue{std::move(s)}; }

PlistValue list(std::initializer_list<const char*> names) {
  PlistArray a;
  for (const char* n : names) a.push_back(text(n));
  return PlistValue{std::move(a)};
}

PlistValue dict(std::initializer_list<std::pair<const char*, PlistValue>> entries) {
  PlistDict d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return PlistValue{std::move(d)};
}

// Every place of a lib where the compiler reads a glyph name follows the
// build's renaming; other values that happen to equal a name stay.
TEST(RenameInCarriedLib, RenamesEveryGlyphNameTheCompilerReads) {
  const std::map<std::string, std::string> names = {{"é", "uni00E9"}, {"ж.alt", "uni0436.alt"}};
  auto lib_with = [](const char* old_e, const char* old_zhe) {
    return dict({
        {"public.postscriptNames", dict({{old_e, text("eacute")}, {"a", text("a")}})},
        {"public.openTypeCategories", dict({{old_zhe, text("base")}})},
        {"public.unicodeVariationSequences", dict({{"FE00", dict({{"0436", text(old_zhe)}})}})},
        {"com.github.googlei18n.ufo2ft.filters",
         PlistValue{PlistArray{dict({{"name", text("propagateAnchors")}, {"include", list({old_e, "a"})}}),
                               dict({{"name", text("decomposeComponents")}, {"exclude", list({old_zhe})}})}}},
        {"public.skipExportGlyphs", list({old_zhe})},
        {"com.schriftgestaltung.Keep Glyphs", list({old_e})},
        {"com.example.other", text("é")},
    });
  };
  std::string carried = plist_document(lib_with("é", "ж.alt"));
  rename_in_carried_lib(carried, names);
  PlistValue expected = lib_with("uni00E9", "uni0436.alt");
  // A key the compiler does not read keeps its text.
  std::get<PlistDict>(expected.v).set("com.example.other", text("é"));
  EXPECT_EQ(carried, plist_document(expected));

  const std::string untouched = plist_document(lib_with("e", "zhe"));
  std::string same = untouched;
  rename_in_carried_lib(same, names);
  EXPECT_EQ(same, untouched);
}

}  // namespace
}  // namespace carried_lib_test
}  // namespace tv
