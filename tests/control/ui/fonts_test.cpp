#include "control/ui/fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <span>
#include <vector>

#include "control/app/text.h"
#include "control/ui/assets.h"
#include "control/ui/frame.h"
#include "core/base/utf8.h"
#include "support.h"

namespace tv {
namespace {

bool has(ImFont* f, ImWchar c) { return f && f->FindGlyphNoFallback(c) != nullptr; }

// Every character of the interface's ranges.
std::vector<ImWchar> ui_glyph_ranges_characters() {
  std::vector<ImWchar> out;
  const std::vector<unsigned short>& r = ui_glyph_ranges();
  for (std::size_t i = 0; i + 1 < r.size() && r[i] != 0; i += 2)
    for (unsigned c = r[i]; c <= r[i + 1]; ++c) out.push_back(static_cast<ImWchar>(c));
  return out;
}

// CRC-32 (the one of zip and PNG), bit by bit.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST(InterfaceFonts, AreTheCarriedFiles) {
  struct Case {
    Asset asset;
    const char* file;
    std::size_t size;
    std::uint32_t crc;
  };
  // Every face the program carries, byte for byte (the Source Code Pro files
  // are the published 2.038 ones).
  const Case cases[] = {
      {Asset::SansRegular, "SourceSansPro-Regular.ttf", 293956, 0x179a4e1cu},
      {Asset::SansSemibold, "SourceSansPro-Semibold.ttf", 292404, 0x59826870u},
      {Asset::MonoRegular, "SourceCodePro-Regular.ttf", 138680, 0xba49b183u},
      {Asset::MonoMedium, "SourceCodePro-Medium.ttf", 138224, 0xa0205927u},
      {Asset::MonoBold, "SpaceMono-Bold.ttf", 97256, 0x45131100u},
      {Asset::SerifItalic, "InstrumentSerif-Italic.ttf", 70868, 0xbf6dd5c1u},
      {Asset::DefaultSans, "DejaVuSans.ttf", 759720, 0xd74c30b5u},
      {Asset::DefaultMono, "DejaVuSansMono.ttf", 343140, 0xaf544837u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto bytes = asset_bytes(c.asset);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 0);  // TrueType outlines: version 1.0
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(crc32_of(bytes), c.crc);
  }
}

TEST(InterfaceFonts, FamiliesFillGapsFromTheirLaterFaces) {
  // Hebrew and Arabic as a document's names bring them (a pair row's title).
  add_ui_characters("\u05D0\u0627\u0644\u05E9");
  ui_test::Toolkit toolkit;
  ImFont* sans = font_for(UiFamily::Proportional, 12.5f);
  ImFont* mono = font_for(UiFamily::Monospace, 11);
  ImFont* semibold = font_for(UiFamily::Semibold, 15);
  ASSERT_TRUE(sans && mono && semibold);
  // What the six lack comes from the toolkit's own fonts behind them.
  for (ImWchar c : {0x2691, 0x2318, 0x05D0, 0x0627})
    EXPECT_TRUE(has(sans, c)) << std::hex << c;
  EXPECT_TRUE(has(mono, 0x2318));
  // Every family draws what the regular one draws: an Arabic or Hebrew pair
  // title in semibold, a name in the bold monospace.
  for (UiFamily family : {UiFamily::Proportional, UiFamily::Semibold})
    for (ImWchar c : ui_glyph_ranges_characters())
      EXPECT_EQ(has(font_for(family, 13.5f), c), has(sans, c)) << std::hex << c;
  for (UiFamily family : {UiFamily::MonoMedium, UiFamily::MonoBold})
    for (ImWchar c : ui_glyph_ranges_characters())
      EXPECT_EQ(has(font_for(family, 11), c), has(mono, c)) << std::hex << c;
  for (ImWchar c : {0x05D0, 0x0627, 0x0644, 0x05E9, 0x2691})
    EXPECT_TRUE(has(semibold, c)) << std::hex << c;
  for (ImWchar c : {0x0153, 0x0152, 0x0178, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC, 0x2014, 0x00A0})
    EXPECT_TRUE(has(sans, c) && has(semibold, c)) << std::hex << c;
  EXPECT_EQ(ImGui::GetIO().FontDefault, sans);
}

// A review's notes in the scripts a reviewer may type.
const char* const kNotes[] = {
    "Latin : trop étroit, à revoir",      "Кириллица: слишком узкая буква",
    "Ελληνικά: πολύ στενό γράμμα",        "عربي: الحرف ضيق جدا",
    "עברית: האות צרה מדי",                 "中文：字母太窄了",
    "हिन्दी: अक्षर बहुत संकरा है",                "ไทย: ตัวอักษรแคบเกินไป",
};

TEST(InterfaceFonts, HoldEveryCharacterTheReviewUses) {
  bool added = false;
  for (const char* note : kNotes) {
    added |= add_ui_characters(note);
    added |= add_ui_characters(visual_order(note));  // Arabic as drawn, in its joining forms
  }
  EXPECT_TRUE(added);
  EXPECT_TRUE(ui_fonts_out_of_date());
  // Every face holds the interface's own characters already.
  EXPECT_FALSE(add_ui_characters("déjà « œuvre » — ’ … € − ← → ⌘ ⚑ ✓ Ж"));
  ui_test::Toolkit toolkit;  // builds the atlas
  EXPECT_FALSE(ui_fonts_out_of_date());
  const std::pair<UiFamily, float> families[] = {{UiFamily::Proportional, 12.5f},
                                                 {UiFamily::Semibold, 15},
                                                 {UiFamily::Monospace, 11},
                                                 {UiFamily::MonoBold, 11}};
  for (const char* note : kNotes) {
    SCOPED_TRACE(note);
    for (const std::string& text : {std::string(note), visual_order(note)}) {
      for (std::size_t pos = 0; pos < text.size();) {
        const std::uint32_t c = next_utf8(text, pos);
        for (const auto& [family, size] : families)
          EXPECT_TRUE(has(font_for(family, size), static_cast<ImWchar>(c)))
              << std::hex << c << " in family " << static_cast<int>(family);
      }
    }
  }
  // A character seen again asks nothing new.
  EXPECT_FALSE(add_ui_characters(kNotes[5]));
}

// Every character inside a string literal of the application's sources,
// with the file it is in.
std::vector<std::pair<std::uint32_t, std::string>> literal_characters(
    const std::filesystem::path& root) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t i = 0; i < text.size();) {
      if (text.compare(i, 2, "//") == 0) {
        i = text.find('\n', i);
      } else if (text.compare(i, 2, "/*") == 0) {
        i = text.find("*/", i);
        if (i != std::string::npos) i += 2;
      } else if (text[i] == '\'' || text[i] == '"') {
        const char quote = text[i++];
        while (i < text.size() && text[i] != quote) {
          if (text[i] == '\\') {
            i += 2;
            continue;
          }
          const std::size_t at = i;
          const std::uint32_t c = next_utf8(text, i);
          if (i == at) ++i;
          if (c >= 0x80 && quote == '"') out.emplace_back(c, entry.path().string());
        }
        ++i;
      } else {
        ++i;
      }
      if (i == std::string::npos) break;
    }
  }
  return out;
}

TEST(InterfaceFonts, EveryFaceHoldsTheInterfacesOwnTexts) {
  // The joins' letter tables become row names, which the document brings.
  const std::filesystem::path control = std::filesystem::path(TV_FIXTURES) / "../../control";
  std::vector<std::pair<std::uint32_t, std::string>> chars;
  for (const char* folder : {"app", "main", "review", "source", "ui", "view"}) {
    auto more = literal_characters(control / folder);
    chars.insert(chars.end(), more.begin(), more.end());
  }
  ASSERT_GT(chars.size(), 100u);  // é, à, « », ⌘…
  ui_test::Toolkit toolkit;
  const std::pair<UiFamily, float> fonts[] = {
      {UiFamily::Proportional, 10.5f}, {UiFamily::Proportional, 12.5f},
      {UiFamily::Proportional, 13.5f}, {UiFamily::Semibold, 11.5f},
      {UiFamily::Semibold, 22},        {UiFamily::Monospace, 10},
      {UiFamily::Monospace, 11},       {UiFamily::MonoBold, 11}};
  for (const auto& [c, file] : chars) {
    std::string text;
    append_utf8(text, c);
    EXPECT_FALSE(add_ui_characters(text)) << std::hex << c << " in " << file;
    for (const auto& [family, size] : fonts)
      EXPECT_TRUE(has(font_for(family, size), static_cast<ImWchar>(c)))
          << std::hex << c << " in " << file << ", family " << static_cast<int>(family) << " at "
          << size;
  }
}

TEST(InterfaceFonts, StyleNamesAndWhatIsTypedReachEveryFace) {
  // Characters that only a style name or a text field holds (Coptic
  // letters of the Greek block, Georgian, Armenian).
  ui_test::DataDir data;
  auto app = ui_test::app_with_rows(3, data, {"\u03E2\u03E4", "Regular"});
  app->note_text = "\u10D0\u10D1";
  app->mark_note_text = "\u0561";
  app->goto_text = "\u03E6";
  note_shown_characters(*app);
  EXPECT_TRUE(ui_fonts_out_of_date());
  ui_test::Toolkit toolkit;
  for (UiFamily family : {UiFamily::Proportional, UiFamily::Semibold, UiFamily::Monospace})
    for (ImWchar c : {0x03E2, 0x03E4, 0x10D0, 0x10D1, 0x0561, 0x03E6})
      EXPECT_TRUE(has(font_for(family, 11.5f), c)) << std::hex << c;
}

TEST(InterfaceFonts, TheRowHeaderShowsCommonScriptsUnasked) {
  // Characters no name brought: a glyph row's own characters beside its
  // name (Ѣ Cyrillic yat, ϗ Greek kai, ת Hebrew tav, ڤ Arabic veh, Ṩ).
  ui_test::Toolkit toolkit;
  for (ImWchar c : {0x0462, 0x03D7, 0x05EA, 0x06A4, 0x1E68, 0x0244})
    EXPECT_TRUE(has(font_for(UiFamily::Proportional, 16), c)) << std::hex << c;
}

TEST(VisualOrder, RightToLeftRunsReadAsWritten) {
  EXPECT_EQ(visual_order("plain Latin, déjà"), "plain Latin, déjà");
  // Hebrew letters, last first; the Latin run keeps its own order.
  EXPECT_EQ(visual_order("\u05D0\u05D1\u05D2"), "\u05D2\u05D1\u05D0");
  EXPECT_EQ(visual_order("ab \u05D0\u05D1"), "ab \u05D1\u05D0");
  // Arabic "lam, alef" join as one ligature form; "ba" alone is isolated.
  EXPECT_EQ(visual_order("\u0644\u0627"), "\uFEFB");
  EXPECT_EQ(visual_order("\u0628"), "\uFE8F");
}

TEST(InterfaceFonts, MonospaceIsSourceCodeProAt11) {
  ui_test::Toolkit toolkit;
  ImFont* mono = font_for(UiFamily::Monospace, 11);
  ASSERT_NE(mono, nullptr);
  EXPECT_FLOAT_EQ(mono->FontSize, 11);
  // Every character of Source Code Pro is 600 units wide; the toolkit's size
  // is the font's height from descender to ascender (984 + 273 units).
  EXPECT_NEAR(mono->FindGlyph('i')->AdvanceX, 11 * 600.0f / 1257, 0.01f);
  EXPECT_EQ(mono->FindGlyph('W')->AdvanceX, mono->FindGlyph('i')->AdvanceX);
  ImFont* sans = font_for(UiFamily::Proportional, 12.5f);
  EXPECT_LT(sans->FindGlyph('i')->AdvanceX, sans->FindGlyph('W')->AdvanceX);
  EXPECT_FLOAT_EQ(font_for(UiFamily::Semibold, 15)->FontSize, 15);
}

TEST(InterfaceFonts, NearestBakedSize) {
  ui_test::Toolkit toolkit;
  EXPECT_FLOAT_EQ(font_for(UiFamily::Proportional, 13.2f)->FontSize, 13.5f);  // smaller is nearer above
  EXPECT_FLOAT_EQ(font_for(UiFamily::Proportional, 40)->FontSize, 15);
  EXPECT_FLOAT_EQ(font_for(UiFamily::Monospace, 10)->FontSize, 10);
}

}  // namespace
}  // namespace tv
