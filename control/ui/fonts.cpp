#include "control/ui/fonts.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>

#include "control/ui/assets.h"
#include "core/base/utf8.h"

namespace tv {

namespace {

struct Face {
  std::string_view key;
  Asset asset;
};

constexpr Face kFaces[] = {
    {"sans", Asset::SansRegular},         {"sans-semibold", Asset::SansSemibold},
    {"mono", Asset::MonoRegular},         {"mono-medium", Asset::MonoMedium},
    {"mono-bold", Asset::MonoBold},       {"serif-italic", Asset::SerifItalic},
    {"default-sans", Asset::DefaultSans}, {"default-mono", Asset::DefaultMono},
};

// Every size of a family that the interface draws text at.
struct Baked {
  UiFamily family;
  std::vector<float> sizes;
};

const std::vector<Baked>& baked_sizes() {
  static const std::vector<Baked> sizes = {
      {UiFamily::Proportional, {12.5f, 10.5f, 13.0f, 13.5f, 15.0f}},
      {UiFamily::Monospace, {10.0f, 11.0f}},
      {UiFamily::Semibold, {11.5f, 13.5f, 15.0f, 22.0f}},
      {UiFamily::MonoMedium, {11.0f}},
      {UiFamily::MonoBold, {11.0f}},
      // The logo's word at the two logo heights, 15 and 40.
      {UiFamily::SerifItalic, {1.18f * 15.0f / 0.7f, 1.18f * 40.0f / 0.7f}},
  };
  return sizes;
}

struct Registered {
  UiFamily family;
  float size;
  ImFont* font;
};
std::vector<Registered>& registry() {
  static std::vector<Registered> fonts;
  return fonts;
}

Asset asset_of(std::string_view key) {
  for (const Face& f : kFaces)
    if (f.key == key) return f.asset;
  return Asset::SansRegular;
}

// What the document and its review use beyond the fixed ranges, and what the
// atlas was built with.
struct Extra {
  std::set<char32_t> wanted;
  std::set<char32_t> built;
  std::set<char32_t> searched;  // asked of fontconfig already
};
Extra& extra() {
  static Extra e;
  return e;
}

bool in_fixed_ranges(char32_t c) {
  const std::vector<unsigned short>& r = ui_glyph_ranges();
  for (std::size_t i = 0; i + 1 < r.size() && r[i] != 0; i += 2)
    if (c >= r[i] && c <= r[i + 1]) return true;
  return false;
}

// A system face that fills characters the carried ones lack; its bytes live
// as long as the program.
struct Fallback {
  std::vector<std::uint8_t> bytes;
  int index = 0;
  std::vector<ImWchar> ranges;  // the characters it gives, as pairs, zero-terminated
};
std::deque<Fallback>& fallbacks() {
  static std::deque<Fallback> faces;
  return faces;
}

// For each character, the first installed face fontconfig proposes that
// holds it; characters grouped by face.
void find_fallbacks(const std::vector<char32_t>& missing) {
  if (missing.empty() || !FcInit()) return;
  std::map<std::pair<std::string, int>, std::vector<char32_t>> by_face;
  for (char32_t c : missing) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
      FcCharSet* has = nullptr;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
          !FcCharSetHasChar(has, c) ||
          FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
        continue;
      FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
      const std::string path(reinterpret_cast<const char*>(file));
      // The toolkit's rasteriser reads TrueType and OpenType outlines only.
      const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
      if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".TTF" && ext != ".OTF") continue;
      by_face[{path, index}].push_back(c);
      break;
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcCharSetDestroy(set);
    FcPatternDestroy(pattern);
  }
  for (auto& [face, chars] : by_face) {
    std::ifstream in(face.first, std::ios::binary);
    Fallback f;
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (f.bytes.size() < 12) continue;
    f.index = face.second;
    for (char32_t c : chars) {
      f.ranges.push_back(static_cast<ImWchar>(c));
      f.ranges.push_back(static_cast<ImWchar>(c));
    }
    f.ranges.push_back(0);
    fallbacks().push_back(std::move(f));
  }
}

// The logo word needs only Latin; a smaller atlas for its large sizes.
const ImWchar kLatinRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};

}  // namespace

const std::vector<FamilyFaces>& font_families() {
  static const std::vector<FamilyFaces> families = {
      {UiFamily::Proportional, {"sans", "default-sans"}},
      {UiFamily::Monospace, {"mono", "default-mono", "default-sans"}},
      // Every face reaches the scripts of the regular one (Arabic and Hebrew
      // pair titles are semibold), through the same last face; Hebrew and
      // Arabic names in the monospace families come from it too.
      {UiFamily::Semibold, {"sans-semibold", "sans", "default-sans"}},
      {UiFamily::MonoMedium, {"mono-medium", "mono", "default-mono", "default-sans"}},
      {UiFamily::MonoBold, {"mono-bold", "mono", "default-mono", "default-sans"}},
      {UiFamily::SerifItalic, {"serif-italic", "sans"}},
  };
  return families;
}

const std::vector<unsigned short>& ui_glyph_ranges() {
  // What the interface's own texts use, in both languages.
  static const std::vector<unsigned short> ranges = {
      0x0020, 0x007E,  // Basic Latin
      0x00A0, 0x00FF,  // Latin-1
      0x0152, 0x0153,  // Œ œ
      0x0178, 0x0178,  // Ÿ
      0x0416, 0x0416,  // Ж, in the go-to field's hint
      0x2010, 0x2027,  // dashes, quotes, bullet, …
      0x2030, 0x203A,  // ‰ ‹ ›
      0x20AC, 0x20AC,  // €
      0x2190, 0x2193,  // arrows
      0x2212, 0x2212,  // minus
      0x2318, 0x2318,  // ⌘
      0x2691, 0x2691,  // ⚑
      0x2713, 0x2717,  // ticks and crosses
      0,
  };
  return ranges;
}

namespace {

// A glyph row's characters, shown beside its name, in the scripts a font
// under review most often covers: baked only at the size the canvas draws
// them, so that walking through a font asks for no new atlas.
const ImWchar kRowScriptRanges[] = {
    0x0020, 0x024F,  // Latin, Latin-1, Latin Extended A and B
    0x0250, 0x02FF,  // IPA and spacing modifiers
    0x0300, 0x036F,  // combining marks
    0x0370, 0x03FF,  // Greek
    0x0400, 0x052F,  // Cyrillic
    0x0590, 0x05FF,  // Hebrew
    0x0600, 0x06FF,  // Arabic
    0x1E00, 0x1EFF,  // Latin Extended Additional
    0x2000, 0x206F,  // punctuation
    0x20A0, 0x20CF,  // currency
    0x2100, 0x214F,  // letterlike symbols
    0x2190, 0x21FF,  // arrows
    0x2212, 0x2212,  // minus
    0x2318, 0x2318,  // ⌘
    0x25A0, 0x25FF,  // geometric shapes
    0x2691, 0x2691,  // ⚑
    0x2713, 0x2717,  // ticks and crosses
    0xFB01, 0xFB02,  // fi fl
    0,
};

bool holds_row_scripts(UiFamily family, float size) {
  return family == UiFamily::Proportional && size == 15.0f;
}

}  // namespace

bool add_ui_characters(std::string_view utf8) {
  bool added = false;
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const char32_t c = next_utf8(utf8, pos);
    // The toolkit's characters are 16-bit.
    if (c < 0x80 || c > 0xFFFF || c == 0xFFFD || in_fixed_ranges(c)) continue;
    added |= extra().wanted.insert(c).second;
  }
  return added;
}

bool ui_fonts_out_of_date() { return extra().wanted != extra().built; }

std::vector<char32_t> ui_extra_characters() {
  return {extra().wanted.begin(), extra().wanted.end()};
}

namespace {

void build_atlas() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  registry().clear();
  // The fixed ranges, then every extra character as a range of one.
  std::vector<ImWchar> all_ranges, row_ranges;
  for (unsigned short r : ui_glyph_ranges())
    if (r != 0) all_ranges.push_back(r);
  for (const ImWchar* r = kRowScriptRanges; *r; ++r) row_ranges.push_back(*r);
  for (char32_t c : extra().built) {
    for (std::vector<ImWchar>* ranges : {&all_ranges, &row_ranges}) {
      ranges->push_back(static_cast<ImWchar>(c));
      ranges->push_back(static_cast<ImWchar>(c));
    }
  }
  all_ranges.push_back(0);
  row_ranges.push_back(0);
  for (const Baked& baked : baked_sizes()) {
    const std::vector<std::string_view>* faces = nullptr;
    for (const FamilyFaces& f : font_families())
      if (f.family == baked.family) faces = &f.faces;
    const bool latin_only = baked.family == UiFamily::SerifItalic;
    for (float size : baked.sizes) {
      const ImWchar* ranges = latin_only ? kLatinRanges
                              : holds_row_scripts(baked.family, size) ? row_ranges.data()
                                                                      : all_ranges.data();
      ImFont* font = nullptr;
      bool first = true;
      for (std::string_view key : *faces) {
        const std::span<const std::uint8_t> bytes = asset_bytes(asset_of(key));
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the bytes live in the program
        config.MergeMode = !first;            // later faces only fill what is missing
        config.OversampleH = 2;
        config.OversampleV = 1;
        config.PixelSnapH = false;
        ImFont* f = io.Fonts->AddFontFromMemoryTTF(
            const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), size, &config,
            ranges);
        if (first) font = f;
        first = false;
      }
      // The same system faces behind every family: each draws every script.
      if (!latin_only) {
        for (const Fallback& fb : fallbacks()) {
          ImFontConfig config;
          config.FontDataOwnedByAtlas = false;
          config.MergeMode = true;
          config.FontNo = fb.index;
          config.OversampleH = 2;
          config.OversampleV = 1;
          config.PixelSnapH = false;
          io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(fb.bytes.data()),
                                         static_cast<int>(fb.bytes.size()), size, &config,
                                         fb.ranges.data());
        }
      }
      registry().push_back({baked.family, size, font});
    }
  }
  io.Fonts->Build();
  io.FontDefault = font_for(UiFamily::Proportional, 12.5f);
}

}  // namespace

void install_ui_fonts() {
  extra().built = extra().wanted;
  build_atlas();
  // What the carried faces lack is asked of fontconfig once per character.
  std::vector<char32_t> missing;
  ImFont* sans = font_for(UiFamily::Proportional, 12.5f);
  for (char32_t c : extra().wanted)
    if (!extra().searched.count(c) && sans && !sans->FindGlyphNoFallback(static_cast<ImWchar>(c)))
      missing.push_back(c);
  if (missing.empty()) return;
  extra().searched.insert(missing.begin(), missing.end());
  const std::size_t before = fallbacks().size();
  find_fallbacks(missing);
  if (fallbacks().size() != before) build_atlas();
}

ImFont* font_for(UiFamily family, float size) {
  ImFont* best = nullptr;
  float best_cost = 0;
  for (const Registered& r : registry()) {
    if (r.family != family) continue;
    // Scaling down looks better than scaling up.
    const float cost = r.size >= size ? r.size - size : 2.0f * (size - r.size);
    if (!best || cost < best_cost) {
      best = r.font;
      best_cost = cost;
    }
  }
  if (!best && ImGui::GetCurrentContext()) best = ImGui::GetIO().Fonts->Fonts.empty()
                                                      ? nullptr
                                                      : ImGui::GetIO().Fonts->Fonts[0];
  return best;
}

}  // namespace tv
