#include "control/ui/fonts.h"

#include <gtest/gtest.h>
#include <hb.h>
#include <imgui.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "control/app/text.h"
#include "control/source/pair_rows.h"
#include "control/source/session.h"
#include "control/ui/assets.h"
#include "control/ui/frame.h"
#include "control/view/canvas.h"
#include "control/view/imgui_painter.h"
#include "core/base/utf8.h"
#include "support.h"

namespace tv {

// The file of the installed face that shapes `c` ("" for a carried face or
// none), from fonts.cpp, so that a test shapes with the same one.
std::string ui_face_file(char32_t c);

namespace fonts_test {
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
  // Arabic both as typed and as drawn, in its joining forms.
  for (const char* note : kNotes) added |= add_ui_characters(note);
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
  // Each note as it is drawn: every character of it has a glyph in every
  // family (none is drawn as "?"), once the shaped runs have theirs.
  for (const char* note : kNotes) atlas_text(note);
  install_ui_fonts();
  auto every_family_draws = [&](std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
      const std::uint32_t c = next_utf8(text, pos);
      for (const auto& [family, size] : families)
        EXPECT_TRUE(has(font_for(family, size), static_cast<ImWchar>(c)))
            << std::hex << c << " in family " << static_cast<int>(family);
    }
  };
  for (const char* note : kNotes) {
    SCOPED_TRACE(note);
    every_family_draws(atlas_text(note));
    // Arabic and Hebrew as a text field draws them too.
    if (has_right_to_left(note)) every_family_draws(note);
  }
  // Devanagari and Thai are drawn shaped: their letters are not baked as
  // well, until a text field draws them as typed.
  const std::pair<UiFamily, float> regular{UiFamily::Proportional, 12.5f};
  for (ImWchar c : {0x0905, 0x0E15})
    EXPECT_FALSE(has(font_for(regular.first, regular.second), c)) << std::hex << c;
  EXPECT_TRUE(add_typed_characters(kNotes[6]));
  EXPECT_TRUE(ui_fonts_out_of_date());
  install_ui_fonts();
  every_family_draws(kNotes[6]);
  // A character seen again asks nothing new.
  EXPECT_FALSE(add_ui_characters(kNotes[5]));
}

// A face found on the system for one note draws the characters of the next
// notes too, though they are no longer looked for.
TEST(InterfaceFonts, AFaceFoundForOneNoteDrawsTheNext) {
  ui_test::Toolkit toolkit;
  const std::pair<UiFamily, float> regular{UiFamily::Proportional, 12.5f};
  for (const char* note : {"\u4E2D", "\u5B57\u6BCD", "\u592A\u7A84"}) {  // 中, 字母, 太窄
    SCOPED_TRACE(note);
    add_ui_characters(note);
    if (ui_fonts_out_of_date()) install_ui_fonts();
    const std::string_view text = note;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::uint32_t c = next_utf8(text, pos);
      EXPECT_TRUE(has(font_for(regular.first, regular.second), static_cast<ImWchar>(c))) << std::hex << c;
    }
  }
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
    EXPECT_TRUE(has(font_for(UiFamily::Proportional, kHeaderCharsSize), c)) << std::hex << c;
}

TEST(VisualOrder, RightToLeftRunsReadAsWritten) {
  EXPECT_EQ(visual_order("plain Latin, déjà"), "plain Latin, déjà");
  // Hebrew letters, last first; the Latin run keeps its own order.
  EXPECT_EQ(visual_order("\u05D0\u05D1\u05D2"), "\u05D2\u05D1\u05D0");
  EXPECT_EQ(visual_order("ab \u05D0\u05D1"), "ab \u05D1\u05D0");
  // Arabic "lam, alef" join as one ligature form; "ba" alone is isolated.
  EXPECT_EQ(visual_order("\u0644\u0627"), "\uFEFB");
  EXPECT_EQ(visual_order("\u0628"), "\uFE8F");
  // A right-to-left part set apart keeps its own order inside a longer
  // line, before or after what reads left to right, and its marks go.
  EXPECT_EQ(visual_order("1 " + isolate_direction("\u05D0\u05D1 ab")), "1 ab \u05D1\u05D0");
  EXPECT_EQ(visual_order(isolate_direction("\u05D0\u05D1") + " \u00B7 2 marks"),
            "\u05D1\u05D0 \u00B7 2 marks");
  EXPECT_EQ(isolate_direction("trop gras"), "trop gras");
}


TEST(PairTitle, AStoredPairNameIsShownAsItsTitle) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"\u0628\u2192\u0627", "\u0628\u2190\u0627"},  // beh then alef
      {"a\u2192n", "a\u2192n"},
      {"\u0628\u2192a", "\u0628\u2190a"},
      // Not a pair's name: one letter, more than one each side, an arrow
      // at either end.
      {"\u0628", "\u0628"},
      {"\u0628\u0628\u2192\u0627", "\u0628\u0628\u2192\u0627"},
      {"\u0628\u2192\u0627\u0627", "\u0628\u2192\u0627\u0627"},
      {"\u0628\u2192", "\u0628\u2192"},
      {"\u2192\u0627", "\u2192\u0627"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_pair_name(c.name), c.shown);
  }
}

// Worked by hand from the bidirectional algorithm: where the second letter
// of the line "{first}{arrow}{second}" lands, left or right of the first.
TEST(PairTitle, TheArrowPointsFromTheFirstLetterToTheSecond) {
  struct Case {
    const char* first;
    const char* second;
    const char* title;
  };
  const Case cases[] = {
      {"a", "n", "a\u2192n"},
      {"\u05D0", "\u05D1", "\u05D0\u2190\u05D1"},  // Hebrew: the second on the left
      {"\u0628", "\u0627", "\u0628\u2190\u0627"},  // Arabic
      {"a", "\u0628", "a\u2192\u0628"},              // a left-to-right line
      {"\u0628", "a", "\u0628\u2190a"},              // a right-to-left line: "a" on the left
      // A European figure, then an Arabic letter: the line reads right to
      // left, the figure at its right end.
      {"1", "\u0628", "1\u2190\u0628"},
      {"\u0628", "\u0661", "\u0628\u2190\u0661"},  // an Arabic-Indic figure after it
      {"U+0628", "\u0627", "U+0628\u2192\u0627"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(pair_title(c.first, c.second), c.title);
  }
}

// Every Arabic pair of a real font: its header, once the atlas has been
// built for the document's rows, shows only glyphs the atlas holds (no "?")
// and its arrow points from the first letter to the second as they are
// drawn (the letters read back through their compatibility forms).
TEST(RowHeader, ArabicPairsDrawOnlyGlyphsTheAtlasHoldsArrowsFirstToSecond) {
  const std::string font = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
  Result<FontSession> opened = open_font_session({font}, false);
  ASSERT_TRUE(opened.ok()) << opened.message();
  FontSession session = std::move(opened).value();
  set_pairs_mode(session, true);
  ui_test::DataDir data;
  auto app = ui_test::app_with_rows(0, data);
  app->source = std::move(session);
  note_shown_characters(*app);
  ui_test::Toolkit toolkit;
  // The shaped forms are known from the texts' first drawing on.
  toolkit.begin_window();
  ImGuiPainter first_frame(*ImGui::GetWindowDrawList(), FontChooser{});
  for (const SessionItem& row : app->source->rows) {
    row_title(first_frame, row);
    header_chars_visible(first_frame, {row.pair->first, row.pair->second});
  }
  toolkit.end_window();
  install_ui_fonts();
  toolkit.begin_window();
  ImGuiPainter painter(*ImGui::GetWindowDrawList(), FontChooser{});
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  auto letters = [&](std::string_view shown) {
    std::u32string out;
    for (std::size_t pos = 0; pos < shown.size();) {
      const std::uint32_t c = next_utf8(shown, pos);
      icu::UnicodeString one(static_cast<UChar32>(c));
      icu::UnicodeString base;
      UErrorCode e = U_ZERO_ERROR;
      nfkc->normalize(one, base, e);
      out += U_SUCCESS(e) && base.length() > 0 ? static_cast<char32_t>(base.char32At(0)) : c;
    }
    return out;
  };
  auto all_held = [](ImFont* f, std::string_view shown) {
    for (std::size_t pos = 0; pos < shown.size();) {
      const std::uint32_t g = next_utf8(shown, pos);
      if (g > 0xFFFF || !has(f, static_cast<ImWchar>(g))) return false;
    }
    return !shown.empty();
  };
  std::size_t arabic = 0;
  for (const SessionItem& row : app->source->rows) {
    if (!has_right_to_left(row.name)) continue;
    SCOPED_TRACE(row.name);
    ++arabic;
    const std::string title = row_title(painter, row);
    EXPECT_EQ(title.find("U+"), std::string::npos) << "the atlas holds the letters";
    const std::string_view shown = atlas_text(title);
    EXPECT_TRUE(all_held(font_for(UiFamily::Semibold, 20), shown));
    const std::u32string drawn = letters(shown);
    // Drawn left to right: the arrow's tail at the first letter.
    const char32_t first = row.pair->first, second = row.pair->second;
    EXPECT_TRUE(drawn == std::u32string({first, U'\u2192', second}) ||
                drawn == std::u32string({second, U'\u2190', first}));
    // The two letters beside the title, joined.
    EXPECT_TRUE(header_chars_visible(painter, {row.pair->first, row.pair->second}));
    EXPECT_TRUE(all_held(font_for(UiFamily::Proportional, kHeaderCharsSize),
                         atlas_text(pair_chars_text(row))));
  }
  toolkit.end_window();
  EXPECT_GT(arabic, 500u);
}

// The code points of `text`.
std::vector<std::uint32_t> code_points(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(next_utf8(text, pos));
  return out;
}

bool is_private_use(std::uint32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// HarfBuzz's shaping of `text` with the face in `file`, as the reference.
struct Reference {
  std::vector<hb_glyph_info_t> info;
  std::vector<hb_glyph_position_t> pos;
  std::vector<hb_glyph_extents_t> extents;
  float upem = 1;
};

// The em of a face drawn at a toolkit size, in pixels: the toolkit's size is
// the height of the hhea table (its ascender at byte 4, its descender at
// byte 6), whatever the OS/2 table says.
float em_at(std::span<const std::uint8_t> file, float size) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file.data()),
                                   static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_t* hhea = hb_face_reference_table(face, HB_TAG('h', 'h', 'e', 'a'));
  unsigned length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(hhea, &length));
  float height = 1;
  if (length >= 8) {
    const auto s16 = [bytes](int at) {
      return static_cast<std::int16_t>(bytes[at] << 8 | bytes[at + 1]);
    };
    height = static_cast<float>(s16(4) - s16(6));
  }
  const float em = size * static_cast<float>(hb_face_get_upem(face)) / height;
  hb_blob_destroy(hhea);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return em;
}

Reference shape_with_harfbuzz(const std::string& file, std::string_view text) {
  Reference r;
  hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  r.upem = static_cast<float>(hb_face_get_upem(face));
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  for (unsigned i = 0; i < n; ++i) {
    r.info.push_back(info[i]);
    r.pos.push_back(pos[i]);
    hb_glyph_extents_t e{};
    hb_font_get_glyph_extents(font, info[i].codepoint, &e);
    r.extents.push_back(e);
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return r;
}

TEST(ShapedRuns, ConjunctsAndMarksAreTheGlyphsHarfBuzzPlaces) {
  struct Case {
    const char* text;
    bool fewer_glyphs;  // a conjunct or a ligature: fewer glyphs than characters
    bool has_mark;      // a glyph of no advance placed over another
  };
  const Case cases[] = {
      {"क्ष", true, false},          // ka, virama, ssa: the conjunct kssa
      {"हिन्दी", true, false},       // the i sign drawn before ha; half na
      {"कें", true, true},           // the e sign and the anusvara, one mark over ka
      {"ที่นี่", false, true},         // tone marks over the vowels over the consonants
      {"น้ำ", false, true},           // a tone mark and sara am
  };
  std::vector<std::string> shown;
  for (const Case& c : cases) shown.emplace_back(atlas_text(c.text));
  ui_test::Toolkit toolkit;  // an atlas that holds the shaped glyphs
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.text);
    const std::vector<std::uint32_t> glyphs = code_points(shown[k]);
    for (std::uint32_t g : glyphs) EXPECT_TRUE(is_private_use(g)) << std::hex << g;
    const std::string file = ui_face_file(code_points(c.text)[0]);
    ASSERT_FALSE(file.empty());  // an installed face, found through fontconfig
    const Reference ref = shape_with_harfbuzz(file, c.text);
    ASSERT_EQ(glyphs.size(), ref.info.size());
    EXPECT_EQ(ref.info.size() < code_points(c.text).size(), c.fewer_glyphs);
    bool mark = false;
    // Shaped glyphs take the em of the family's first face.
    for (const auto& [family, size, first] :
         {std::tuple{UiFamily::Proportional, 12.5f, Asset::SansRegular},
          {UiFamily::Semibold, 15.0f, Asset::SansSemibold},
          {UiFamily::Monospace, 11.0f, Asset::MonoRegular}}) {
      ImFont* font = font_for(family, size);
      const float scale = em_at(asset_bytes(first), size) / ref.upem;
      // The toolkit puts the baseline at its rounded ascent.
      const float baseline = std::floor(font->Ascent + 0.5f);
      float pen = 0;
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(glyphs[i]));
        ASSERT_NE(g, nullptr);
        const hb_glyph_position_t& p = ref.pos[i];
        const hb_glyph_extents_t& e = ref.extents[i];
        EXPECT_NEAR(g->AdvanceX, p.x_advance * scale, 0.01f);
        if (e.width > 0) {
          EXPECT_NEAR(g->X0, (p.x_offset + e.x_bearing) * scale, 1.0f);
          EXPECT_NEAR(g->X1, (p.x_offset + e.x_bearing + e.width) * scale, 1.5f);
          EXPECT_NEAR(g->Y0, baseline - (p.y_offset + e.y_bearing) * scale, 1.0f);
          EXPECT_NEAR(g->Y1, baseline - (p.y_offset + e.y_bearing + e.height) * scale, 1.5f);
        }
        mark |= p.x_advance == 0 && e.width > 0;
        pen += g->AdvanceX;
      }
      // The run is as wide as the shaping says.
      float width = 0;
      for (const hb_glyph_position_t& p : ref.pos) width += p.x_advance * scale;
      EXPECT_NEAR(pen, width, 0.05f);
      EXPECT_NEAR(font->CalcTextSizeA(size, FLT_MAX, 0, shown[k].c_str()).x, width, 0.05f);
    }
    EXPECT_EQ(mark, c.has_mark);
  }
}

TEST(ShapedRuns, OnlyRunsThatNeedShapingChange) {
  // Latin, Greek and Chinese stay letters of the atlas.
  for (const char* text : {"plain", "déjà vu", "Ωμέγα", "中文：字母"}) EXPECT_EQ(atlas_text(text), text);
  // Presentation-form Arabic stays letters too, in the order it reads.
  EXPECT_EQ(atlas_text("\uFEFB\uFE8F"), "\uFE8F\uFEFB");
  // Around a shaped run the text is kept byte for byte.
  const std::string mixed(atlas_text("a: क्ष!"));
  ASSERT_GE(mixed.size(), 4u);
  EXPECT_EQ(mixed.substr(0, 3), "a: ");
  EXPECT_EQ(mixed.back(), '!');
  const std::vector<std::uint32_t> middle = code_points(mixed.substr(3, mixed.size() - 4));
  ASSERT_FALSE(middle.empty());
  for (std::uint32_t g : middle) EXPECT_TRUE(is_private_use(g)) << std::hex << g;
  // Shaped text is drawn as it is: shaping it again changes nothing.
  EXPECT_EQ(atlas_text(mixed), mixed);
}

TEST(ShapedRuns, CharactersBeyondSixteenBitsAreDrawn) {
  // An emoji, a mathematical letter and a smiling face with its variation
  // selector; DejaVu Sans draws all three.
  const char* const texts[] = {"\U0001F600", "\U0001D400", "ok \U0001F642\uFE0F"};
  std::vector<std::string> shown;
  for (const char* t : texts) shown.emplace_back(atlas_text(t));
  ui_test::Toolkit toolkit;
  for (std::size_t k = 0; k < std::size(texts); ++k) {
    SCOPED_TRACE(texts[k]);
    std::size_t drawn = 0;
    for (std::uint32_t g : code_points(shown[k])) {
      ASSERT_LE(g, 0xFFFFu);  // the toolkit's characters are 16-bit
      if (!is_private_use(g)) continue;
      ++drawn;
      for (const auto& [family, size] :
           {std::pair{UiFamily::Proportional, 12.5f}, {UiFamily::Semibold, 22.0f},
            {UiFamily::MonoBold, 11.0f}}) {
        const ImFontGlyph* glyph = font_for(family, size)->FindGlyphNoFallback(static_cast<ImWchar>(g));
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->AdvanceX, size * 0.3f);  // a drawn glyph, not a blank
        EXPECT_GT(glyph->X1 - glyph->X0, 2.0f);
      }
    }
    EXPECT_EQ(drawn, 1u);
  }
}

TEST(ShapedRuns, TheCellHeaderShowsAnEmojiOnceTheAtlasHoldsIt) {
  const std::vector<char32_t> emoji = {U'\U0001F603'};
  const std::vector<char32_t> unknown = {U'\U0010FFFD'};  // private use: no face draws it
  {
    ui_test::Toolkit toolkit;
    toolkit.begin_window();
    ImGuiPainter painter(*ImGui::GetWindowDrawList(), FontChooser{});
    // The first time, it asks for its glyphs: the atlas is out of date.
    const bool drawn = header_chars_visible(painter, emoji);
    EXPECT_FALSE(header_chars_visible(painter, unknown));
    toolkit.end_window();
    EXPECT_EQ(ui_fonts_out_of_date(), !drawn);
  }
  ui_test::Toolkit toolkit;  // the next atlas
  toolkit.begin_window();
  ImGuiPainter painter(*ImGui::GetWindowDrawList(), FontChooser{});
  EXPECT_TRUE(header_chars_visible(painter, emoji));
  EXPECT_FALSE(header_chars_visible(painter, unknown));
  toolkit.end_window();
}

TEST(ShapedRuns, NeverTakeACodePointATextUses) {
  // A note that holds private-use characters itself (a font's own glyphs,
  // an icon font): the shaped glyphs never take them.
  add_ui_characters("\uF8FF \uF8FE");
  const std::vector<std::uint32_t> first = code_points(atlas_text("ฮ"));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0], 0xF8FFu);
  EXPECT_NE(first[0], 0xF8FEu);
  {
    ui_test::Toolkit toolkit;
  }
  // Another text uses the code point just allotted: it is allotted anew.
  std::string taken;
  append_utf8(taken, first[0]);
  EXPECT_TRUE(add_ui_characters(taken));
  EXPECT_TRUE(ui_fonts_out_of_date());
  ui_test::Toolkit toolkit;
  const std::vector<std::uint32_t> again = code_points(atlas_text("ฮ"));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(is_private_use(again[0]));
  const std::vector<char32_t> used = ui_extra_characters();
  EXPECT_EQ(std::count(used.begin(), used.end(), static_cast<char32_t>(again[0])), 0);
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

// A text field's stand-ins are drawn as their characters up to a bound:
// past it, a new character beyond 16 bits asks for no new atlas and shows
// as the toolkit's "?". In a child process, as the bound then holds for the
// rest of the run.
TEST(InterfaceFonts, GlyphsOfAFieldsStandInsAreBounded) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    {
      ui_test::Toolkit toolkit;
      // Mathematical letters, which Symbola and DejaVu's mathematical face
      // hold: more than the bound.
      std::vector<char32_t> letters;
      for (char32_t c = 0x1D400; c <= 0x1D7FF; ++c) letters.push_back(c);
      for (char32_t c : letters) {
        std::string text;
        append_utf8(text, c);
        add_typed_characters(text);
      }
      install_ui_fonts();
      ImFont* font = font_for(UiFamily::Proportional, 12.5f);
      int drawn = 0;
      for (char32_t c : letters) drawn += has(font, static_cast<ImWchar>(field_character(c)));
      const bool asks = add_typed_characters("\U0001F600") || ui_fonts_out_of_date();
      const bool grinning = has(font, static_cast<ImWchar>(field_character(0x1F600)));
      code = drawn > 256 ? 1 : drawn < 200 ? 2 : asks ? 3 : grinning ? 4 : 0;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 1: past the bound; 2: too few drawn; 3 and 4: a character past it drawn.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A character new to the interface is added to the atlas in place: no
// whole build, and the glyph is the one a whole build bakes (its place,
// advance and ink), from a carried face and from a fallback alike.
TEST(UiFonts, ANewCharacterIsAddedInPlaceAsAWholeBuildBakesIt) {
  struct Baked {
    float x0, y0, x1, y1, advance;
    int ink;
  };
  auto baked = [](ImWchar c, float size) -> std::optional<Baked> {
    const ImFontGlyph* g = font_for(UiFamily::Proportional, size)->FindGlyphNoFallback(c);
    if (!g) return std::nullopt;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    int ink = 0;
    for (int y = static_cast<int>(std::lround(g->V0 * h)); y < static_cast<int>(std::lround(g->V1 * h)); ++y)
      for (int x = static_cast<int>(std::lround(g->U0 * w)); x < static_cast<int>(std::lround(g->U1 * w)); ++x)
        ink += pixels[y * w + x];
    return Baked{g->X0, g->Y0, g->X1, g->Y1, g->AdvanceX, ink};
  };
  const char32_t chars[] = {0x03BB, 0x0436, 0x5B57};  // λ, ж (carried), 字 (a fallback, if installed)
  std::vector<std::optional<Baked>> in_place;
  {
    ui_test::Toolkit toolkit;
    const std::size_t builds = ui_atlas_builds();
    for (char32_t c : chars) {
      std::string t;
      append_utf8(t, c);
      add_ui_characters(t);
    }
    ASSERT_TRUE(ui_fonts_out_of_date());
    install_ui_fonts();
    EXPECT_FALSE(ui_fonts_out_of_date());
    EXPECT_EQ(ui_atlas_builds(), builds);
    for (char32_t c : chars) in_place.push_back(baked(static_cast<ImWchar>(c), 12.5f));
  }
  ui_test::Toolkit whole;  // a new atlas, built whole with the same characters
  for (std::size_t i = 0; i < std::size(chars); ++i) {
    SCOPED_TRACE(static_cast<unsigned>(chars[i]));
    const std::optional<Baked> reference = baked(static_cast<ImWchar>(chars[i]), 12.5f);
    ASSERT_EQ(in_place[i].has_value(), reference.has_value());
    if (!reference) continue;
    EXPECT_NEAR(in_place[i]->x0, reference->x0, 0.01);
    EXPECT_NEAR(in_place[i]->y0, reference->y0, 0.01);
    EXPECT_NEAR(in_place[i]->x1, reference->x1, 0.01);
    EXPECT_NEAR(in_place[i]->y1, reference->y1, 0.01);
    EXPECT_NEAR(in_place[i]->advance, reference->advance, 0.01);
    EXPECT_GT(reference->ink, 0);
    EXPECT_NEAR(in_place[i]->ink, reference->ink, reference->ink * 0.02 + 64);
  }
}

}  // namespace
}  // namespace fonts_test
}  // namespace tv
