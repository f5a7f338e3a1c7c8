#include "control/ui/fonts.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <imgui.h>
#include <stb_truetype.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <span>
#include <unordered_map>

#include "control/app/text.h"
#include "control/ui/assets.h"
#include "control/view/canvas.h"
#include "control/view/imgui_painter.h"
#include "control/view/text_field.h"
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

// Room left in the atlas for what a later character or shaped glyph needs:
// it is drawn there and added to the fonts without building the atlas
// again (which takes every face at every size, a long frame). Shelves
// filled left to right, top to bottom.
struct Reserve {
  int rect = -1;  // the custom rectangle asked for, until the build places it
  int x = 0, y = 0, w = 0, h = 0;
  int pen_x = 0, pen_y = 0, shelf_h = 0;
  bool placed = false;
  // The atlas and pixels it lies in: another context's atlas, or pixels
  // made again, are built whole.
  const ImFontAtlas* atlas = nullptr;
  const unsigned char* pixels = nullptr;
};
Reserve& reserve() {
  static Reserve r;
  return r;
}
// Narrower than the narrowest atlas the toolkit makes (512), so that it is
// always placed.
constexpr int kReserveWidth = 500, kReserveHeight = 1024;

// What the atlas holds beyond its fixed ranges, so that only what is new is
// added to it.
struct AtlasHolds {
  std::set<char32_t> plain;          // extra characters baked as glyphs of their own
  std::set<ImWchar> shaped;          // shaped glyphs' code points
  std::map<ImWchar, char32_t> field; // stand-ins baked, and for what
};
AtlasHolds& atlas_holds() {
  static AtlasHolds h;
  return h;
}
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
  std::size_t built_fallbacks = 0;
  // Drawn as they are typed, by a text field, though they are drawn shaped
  // elsewhere.
  std::set<char32_t> typed;
  std::size_t built_typed = 0;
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
  std::string path;
  std::vector<std::uint8_t> bytes;
  int index = 0;
};
std::deque<Fallback>& fallbacks() {
  static std::deque<Fallback> faces;
  return faces;
}
// Counts every change to the fallbacks, so that a new atlas takes them.
std::size_t& fallback_changes() {
  static std::size_t n = 0;
  return n;
}

// Fontconfig reads its configuration and caches when it starts, tens of
// milliseconds: it starts on a thread of its own with the program, and the
// first search waits for it there rather than pausing a frame.
std::shared_future<bool>& fontconfig_started() {
  static std::shared_future<bool> started = std::async(std::launch::async, [] {
    return FcInit() == FcTrue;
  }).share();
  return started;
}

// The whole file at once (a fallback face is several megabytes).
std::vector<std::uint8_t> read_face_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  }
  std::fclose(f);
  return bytes;
}

// For each character, the first installed face fontconfig proposes that
// holds it; characters grouped by face.
void find_fallbacks(const std::vector<char32_t>& missing) {
  if (missing.empty() || !fontconfig_started().get()) return;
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
    // A face found before for other characters gives these too.
    Fallback* f = nullptr;
    for (Fallback& known : fallbacks())
      if (known.path == face.first && known.index == face.second) f = &known;
    if (!f) {
      Fallback loaded;
      loaded.bytes = read_face_file(face.first);
      if (loaded.bytes.size() < 12) continue;
      loaded.path = face.first;
      loaded.index = face.second;
      f = &fallbacks().emplace_back(std::move(loaded));
    }
    ++fallback_changes();
  }
}

// The logo word needs only Latin; a smaller atlas for its large sizes.
const ImWchar kLatinRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};

// Shaped runs. The toolkit draws one glyph per 16-bit code point: clusters
// that need shaping (conjuncts, reordered vowels, placed marks) and
// characters beyond 16 bits are shaped here with the face that draws them,
// and every glyph the shaping places becomes a glyph of the atlas under a
// private-use code point; the text drawn is made of those.

// A face the shaping reads: a carried one or a fallback; its bytes live as
// long as the program, and so does it.
struct ShapingFace {
  const std::uint8_t* data = nullptr;
  std::string path;  // empty for a carried face
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;  // in font units
  stbtt_fontinfo info{};
  bool rasterises = false;
};
std::deque<ShapingFace>& shaping_faces() {
  static std::deque<ShapingFace> faces;
  return faces;
}

int shaping_face(std::span<const std::uint8_t> bytes, int index, const std::string& path) {
  std::deque<ShapingFace>& faces = shaping_faces();
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i].data == bytes.data()) return static_cast<int>(i);
  ShapingFace f;
  f.data = bytes.data();
  f.path = path;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  f.face = hb_face_create(blob, static_cast<unsigned>(index));
  hb_blob_destroy(blob);
  f.font = hb_font_create(f.face);
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), index);
  f.rasterises = offset >= 0 && stbtt_InitFont(&f.info, bytes.data(), offset) != 0;
  faces.push_back(std::move(f));
  return static_cast<int>(faces.size() - 1);
}

bool face_has(int face, char32_t c) {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(shaping_faces()[static_cast<std::size_t>(face)].font, c, &glyph);
}

// The face that draws `c` in every family: the regular carried ones, then
// the fallbacks found so far; -1 when none has it.
int known_face(char32_t c) {
  for (Asset a : {Asset::SansRegular, Asset::DefaultSans}) {
    const int f = shaping_face(asset_bytes(a), 0, {});
    if (face_has(f, c)) return f;
  }
  for (const Fallback& fb : fallbacks()) {
    const int f = shaping_face(fb.bytes, fb.index, fb.path);
    if (face_has(f, c)) return f;
  }
  return -1;
}

// What the known faces lack is asked of fontconfig, once per character.
void search_fallbacks(const std::vector<char32_t>& chars) {
  std::vector<char32_t> missing;
  for (char32_t c : chars)
    if (!extra().searched.count(c) && known_face(c) < 0) missing.push_back(c);
  extra().searched.insert(missing.begin(), missing.end());
  find_fallbacks(missing);
}

// The face that draws `c`, asking fontconfig when the known ones lack it.
int face_for(char32_t c) {
  const int found = known_face(c);
  if (found >= 0) return found;
  search_fallbacks({c});
  return known_face(c);
}

// Scripts whose clusters the toolkit cannot draw letter by letter: Indic,
// Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian and the scripts of South-East
// Asia; and everything beyond 16 bits.
bool needs_shaping(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kComplex[] = {
      {0x0900, 0x0DFF}, {0x0E00, 0x0FFF}, {0x1000, 0x109F}, {0x1780, 0x18AF},
      {0x1900, 0x1AFF}, {0x1B00, 0x1C4F}, {0xA800, 0xA8FF}, {0xA900, 0xAAFF},
      {0xABC0, 0xABFF},
  };
  if (c > 0xFFFF) return true;
  for (const auto& [first, last] : kComplex)
    if (c >= first && c <= last) return true;
  return false;
}

// Characters that belong to the cluster before them: marks, joiners and
// variation selectors.
bool attaches(char32_t c) {
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)) return true;
  const hb_unicode_general_category_t g =
      hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
  return g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// One glyph as the shaping placed it, in font units.
struct PlacedGlyph {
  int face = 0;
  unsigned glyph = 0;
  int dx = 0, dy = 0, advance = 0;
  auto operator<=>(const PlacedGlyph&) const = default;
};

// Allotted from the top of the Private Use Area down: what users put there
// (a font's own private characters, icon fonts) starts at its bottom, and a
// code point any shown text really uses is never allotted.
constexpr ImWchar kFirstPrivate = 0xE000;
constexpr ImWchar kLastPrivate = 0xF8FF;
// Each is baked at every size: a bound on the atlas.
constexpr std::size_t kMostShapedGlyphs = 512;

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Shaped {
  std::map<PlacedGlyph, ImWchar> code;
  std::map<ImWchar, PlacedGlyph> glyph;
  std::size_t built = 0;  // glyphs the atlas holds: the first ones allotted
  std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> texts;
  ImWchar next = kLastPrivate;
  bool reallot = false;  // a text uses an allotted code point itself
  // Some run could not be allotted: it is drawn letter by letter.
  bool full = false;
  bool built_full = false;
};
Shaped& shaped() {
  static Shaped s;
  return s;
}

bool is_private(char32_t c) { return c >= kFirstPrivate && c <= kLastPrivate; }

// What a text field holds in place of a character beyond 16 bits (a
// stand-in of the Private Use Area, below the shaped glyphs' code points)
// is baked as that character's glyph, from the face that draws it, so that
// the field shows the character as it is typed. Each is baked at every
// size: past this many in a run, a new one shows as the toolkit's "?".
constexpr std::size_t kMostFieldGlyphs = 256;

struct FieldGlyphs {
  std::map<ImWchar, PlacedGlyph> glyph;  // by stand-in
  std::map<ImWchar, char32_t> of;        // the character each glyph is of
  std::set<char32_t> asked;              // characters looked up already
  std::uint64_t changes = 0, built = 0;
};
FieldGlyphs& field_glyphs() {
  static FieldGlyphs f;
  return f;
}

// 0 when the atlas can take no more.
ImWchar allot(const PlacedGlyph& g) {
  Shaped& s = shaped();
  if (auto it = s.code.find(g); it != s.code.end()) return it->second;
  if (s.glyph.size() >= kMostShapedGlyphs) {
    s.full = true;
    return 0;
  }
  // Nor a code point a field's stand-in is drawn under.
  while (s.next >= kFirstPrivate &&
         (extra().wanted.count(s.next) || field_glyphs().glyph.count(s.next)))
    --s.next;
  if (s.next < kFirstPrivate) {
    s.full = true;
    return 0;
  }
  const ImWchar c = s.next--;
  s.code.emplace(g, c);
  s.glyph.emplace(c, g);
  return c;
}

// The run's glyphs as allotted code points, in UTF-8; empty when the atlas
// cannot take them all.
std::string shape_run(const std::u32string& run, int face) {
  const ShapingFace& f = shaping_faces()[static_cast<std::size_t>(face)];
  if (!f.rasterises) return {};
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(run.data()),
                      static_cast<int>(run.size()), 0, static_cast<int>(run.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(f.font, buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    // A default-ignorable character (a variation selector, a joiner) left
    // as a blank of no advance takes no code point.
    hb_glyph_extents_t ink{};
    if (pos[i].x_advance == 0 &&
        (!hb_font_get_glyph_extents(f.font, info[i].codepoint, &ink) || ink.width == 0))
      continue;
    const ImWchar c = allot({face, info[i].codepoint, pos[i].x_offset, pos[i].y_offset,
                             pos[i].x_advance});
    if (c == 0) {
      out.clear();
      break;
    }
    append_utf8(out, c);
  }
  hb_buffer_destroy(buffer);
  return out;
}

std::string shape_text(std::string_view text) {
  std::string out;
  std::u32string run;
  std::string run_bytes;
  int run_face = -1;
  auto flush = [&]() {
    if (run.empty()) return;
    const std::string glyphs = shape_run(run, run_face);
    out += glyphs.empty() ? run_bytes : glyphs;
    run.clear();
    run_bytes.clear();
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_utf8(text, pos);
    const std::string_view bytes = text.substr(start, pos - start);
    if (needs_shaping(c)) {
      const int face = face_for(c);
      if (face < 0) {
        flush();
        out += bytes;
        continue;
      }
      if (face != run_face) flush();
      run_face = face;
      run += c;
      run_bytes += bytes;
    } else if (!run.empty() && attaches(c)) {
      run += c;
      run_bytes += bytes;
    } else {
      flush();
      out += bytes;
    }
  }
  flush();
  return out;
}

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
      0x21B5, 0x21B5,  // ↵, a note's line break in the lists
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

// Drawing at `wanted` from a font baked at `baked`: scaling down looks
// better than scaling up.
float size_cost(float baked, float wanted) {
  return baked >= wanted ? baked - wanted : 2.0f * (wanted - baked);
}

// The baked size `font_for` draws `size` from.
float nearest_baked(UiFamily family, float size) {
  float best = 0, best_cost = 0;
  bool found = false;
  for (const Baked& b : baked_sizes()) {
    if (b.family != family) continue;
    for (float s : b.sizes) {
      if (!found || size_cost(s, size) < best_cost) {
        best = s;
        best_cost = size_cost(s, size);
        found = true;
      }
    }
  }
  return best;
}

bool holds_row_scripts(UiFamily family, float size) {
  return family == UiFamily::Proportional &&
         size == nearest_baked(UiFamily::Proportional, kHeaderCharsSize);
}

}  // namespace

namespace {

bool add_characters(std::string_view utf8) {
  bool added = false;
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const char32_t c = next_utf8(utf8, pos);
    // The toolkit's characters are 16-bit.
    if (c < 0x80 || c > 0xFFFF || c == 0xFFFD || in_fixed_ranges(c)) continue;
    // A text uses a code point allotted to a shaped glyph: allot anew.
    if (is_private(c) && shaped().glyph.count(static_cast<ImWchar>(c))) shaped().reallot = true;
    added |= extra().wanted.insert(c).second;
  }
  return added;
}

}  // namespace

bool add_ui_characters(std::string_view utf8) {
  // As typed (a text field draws it so) and as `atlas_text` draws it:
  // Arabic in its joining forms.
  bool added = add_characters(utf8);
  if (has_right_to_left(utf8)) added |= add_characters(visual_order(utf8));
  return added;
}

namespace {

// The glyph a field draws for `c` when the field holds it as another code
// point; true when one is new.
bool add_field_glyph(char32_t c) {
  FieldGlyphs& f = field_glyphs();
  const char32_t code = field_character(c);
  if (code == c || code > 0xFFFF || code == 0xFFFD) return false;  // held as it is, or not at all
  const ImWchar slot = static_cast<ImWchar>(code);
  bool changed = false;
  if (auto it = f.of.find(slot); it != f.of.end()) {
    if (it->second == c) return false;
    // The stand-in stands for another character now: its glyph goes.
    f.of.erase(it);
    f.glyph.erase(slot);
    ++f.changes;
    changed = true;
  }
  if (f.glyph.size() >= kMostFieldGlyphs || f.asked.count(c)) return changed;
  if (shaped().glyph.count(slot)) return changed;
  // A line break or a tab in a field is shown by a picture of it.
  const char32_t drawn = c == '\n' ? U'\u21B5' : c == '\t' ? U'\u21E5' : c == '\r' ? U'\u21A9' : c;
  const int face = face_for(drawn);
  hb_codepoint_t glyph = 0;
  if (face < 0 || !shaping_faces()[static_cast<std::size_t>(face)].rasterises ||
      !hb_font_get_nominal_glyph(shaping_faces()[static_cast<std::size_t>(face)].font, drawn, &glyph)) {
    f.asked.insert(c);  // no installed face draws it
    return changed;
  }
  const ShapingFace& sf = shaping_faces()[static_cast<std::size_t>(face)];
  f.glyph[slot] = {face, glyph, 0, 0, hb_font_get_glyph_h_advance(sf.font, glyph)};
  f.of[slot] = c;
  ++f.changes;
  return true;
}

}  // namespace

bool add_typed_characters(std::string_view utf8) {
  bool added = add_ui_characters(utf8);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t c = next_utf8(utf8, pos);
    if (c > 0xFFFF || is_private(c) || c == '\n' || c == '\t' || c == '\r') added |= add_field_glyph(c);
    if (c <= 0xFFFF && needs_shaping(c) && extra().wanted.count(c)) added |= extra().typed.insert(c).second;
  }
  return added;
}

bool ui_fonts_out_of_date() {
  return extra().wanted != extra().built || shaped().glyph.size() != shaped().built ||
         extra().built_fallbacks != fallback_changes() || extra().typed.size() != extra().built_typed ||
         shaped().full != shaped().built_full || field_glyphs().changes != field_glyphs().built;
}

std::string_view atlas_text(std::string_view text) {
  bool shape = false;
  for (std::size_t pos = 0; pos < text.size() && !shape;) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    shape = needs_shaping(next_utf8(text, pos));
  }
  const bool reorder = has_right_to_left(text);
  if (!shape && !reorder) return text;
  Shaped& s = shaped();
  if (auto it = s.texts.find(text); it != s.texts.end()) return it->second;
  // Ordered first, so that runs are shaped as they are drawn.
  std::string shown = reorder ? visual_order(text) : std::string(text);
  if (shape) shown = shape_text(shown);
  return s.texts.emplace(std::string(text), std::move(shown)).first->second;
}

// The file of the installed face that shapes `c` ("" for a carried face or
// none), so that a test can shape with the same one; declared there only.
std::string ui_face_file(char32_t c);
std::string ui_face_file(char32_t c) {
  const int face = face_for(c);
  return face < 0 ? std::string() : shaping_faces()[static_cast<std::size_t>(face)].path;
}

std::vector<char32_t> ui_extra_characters() {
  return {extra().wanted.begin(), extra().wanted.end()};
}

namespace {

// A shaped glyph baked at one size; drawn into the atlas once it is packed.
struct BakedShape {
  int rect = 0;
  ImFont* font = nullptr;
  ImWchar code = 0;
  const ShapingFace* face = nullptr;
  unsigned glyph = 0;
  float scale = 1, shift_x = 0, shift_y = 0;
  bool blank = false;
};

// Every shaped glyph and every glyph of a field's stand-in at one size of
// the toolkit's font, placed as the shaping placed it: from the pen at the
// baseline for now.
void add_shaped_glyphs(ImFont* font, std::span<const std::uint8_t> first_face, float size,
                       std::vector<BakedShape>& out) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  if (shaped().glyph.empty() && field_glyphs().glyph.empty()) return;
  // The toolkit's size is the height of its first face from descender to
  // ascender; shaped glyphs take that face's em, so that a Devanagari or Thai
  // face with tall metrics is not drawn smaller than the Latin beside it.
  const ShapingFace& first =
      shaping_faces()[static_cast<std::size_t>(shaping_face(first_face, 0, {}))];
  if (!first.rasterises) return;
  const float em = stbtt_ScaleForPixelHeight(&first.info, size) /
                   stbtt_ScaleForMappingEmToPixels(&first.info, 1.0f);
  auto add = [&](ImWchar code, const PlacedGlyph& g) {
    const ShapingFace& face = shaping_faces()[static_cast<std::size_t>(g.face)];
    const float scale = stbtt_ScaleForMappingEmToPixels(&face.info, em);
    const float x = static_cast<float>(g.dx) * scale, y = -static_cast<float>(g.dy) * scale;
    BakedShape b{0, font, code, &face, g.glyph, scale, x - std::floor(x), y - std::floor(y), false};
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&face.info, static_cast<int>(g.glyph), scale, scale, b.shift_x,
                                    b.shift_y, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) {  // a space: one clear pixel
      b.blank = true;
      x0 = y0 = 0;
      x1 = y1 = 1;
    }
    b.rect = atlas.AddCustomRectFontGlyph(font, code, x1 - x0, y1 - y0,
                                          static_cast<float>(g.advance) * scale,
                                          ImVec2(std::floor(x) + static_cast<float>(x0),
                                                 std::floor(y) + static_cast<float>(y0)));
    out.push_back(b);
  };
  for (const auto& [code, g] : shaped().glyph) add(code, g);
  // A stand-in that some shown text uses as it is keeps that text's glyph.
  for (const auto& [code, g] : field_glyphs().glyph)
    if (!extra().built.count(code)) add(code, g);
}

// Once the atlas is packed: the shaped glyphs' pixels, and their places from
// the top of the line, as the toolkit places its own.
void draw_shaped_glyphs(const std::vector<BakedShape>& baked) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  for (const BakedShape& b : baked) {
    const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(b.rect);
    if (!b.blank && pixels)
      stbtt_MakeGlyphBitmapSubpixel(&b.face->info, pixels + r->Y * width + r->X, r->Width,
                                    r->Height, width, b.scale, b.scale, b.shift_x, b.shift_y,
                                    static_cast<int>(b.glyph));
    if (auto* g = const_cast<ImFontGlyph*>(b.font->FindGlyphNoFallback(b.code))) {
      const float ascent = std::floor(b.font->Ascent + 0.5f);
      g->Y0 += ascent;
      g->Y1 += ascent;
    }
  }
}

// Whether `c` is baked as a glyph of its own: a character drawn shaped is
// only where a text field draws it, or when the atlas could take no more
// shaped glyphs.
bool baked_plain(char32_t c) {
  return !needs_shaping(c) || extra().typed.count(c) || shaped().built_full;
}

// The atlas copies every face it is not given to own, at every size: a
// large fallback face is copied a dozen times a build, which stalls the
// window when a note brings a new character. Given to own, it reads the
// bytes in place; marked afterwards as not its own, it never frees them.
// The bytes (the program's, or a fallback's kept for the program's life)
// outlive every atlas.
ImFont* add_face_in_place(ImFontAtlas& atlas, std::span<const std::uint8_t> bytes, float size,
                          ImFontConfig config, const ImWchar* ranges) {
  config.FontDataOwnedByAtlas = true;
  ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()),
                                            static_cast<int>(bytes.size()), size, &config, ranges);
  atlas.ConfigData.back().FontDataOwnedByAtlas = false;
  return font;
}

void build_atlas() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  registry().clear();
  std::vector<BakedShape> shapes;
  // The fixed ranges, then every extra character as a range of one.
  std::vector<ImWchar> all_ranges, row_ranges;
  for (unsigned short r : ui_glyph_ranges())
    if (r != 0) all_ranges.push_back(r);
  for (const ImWchar* r = kRowScriptRanges; *r; ++r) row_ranges.push_back(*r);
  for (char32_t c : extra().built) {
    if (!baked_plain(c)) continue;
    for (std::vector<ImWchar>* ranges : {&all_ranges, &row_ranges}) {
      ranges->push_back(static_cast<ImWchar>(c));
      ranges->push_back(static_cast<ImWchar>(c));
    }
  }
  all_ranges.push_back(0);
  row_ranges.push_back(0);
  // Each character the carried faces lack comes from the first fallback that
  // draws it, whichever character that fallback was first found for: a face
  // found for one note draws the next note's characters too. The atlas reads
  // the ranges when it is built.
  std::map<const Fallback*, std::vector<ImWchar>> fallback_ranges;
  for (char32_t c : extra().built) {
    if (c > 0xFFFF || !baked_plain(c)) continue;
    const int face = known_face(c);
    if (face < 0) continue;
    for (const Fallback& fb : fallbacks()) {
      if (shaping_face(fb.bytes, fb.index, fb.path) != face) continue;
      fallback_ranges[&fb].insert(fallback_ranges[&fb].end(),
                                  {static_cast<ImWchar>(c), static_cast<ImWchar>(c)});
      break;
    }
  }
  for (auto& entry : fallback_ranges) entry.second.push_back(0);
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
        ImFontConfig config;
        config.MergeMode = !first;  // later faces only fill what is missing
        config.OversampleH = 2;
        config.OversampleV = 1;
        config.PixelSnapH = false;
        ImFont* f = add_face_in_place(*io.Fonts, asset_bytes(asset_of(key)), size, config, ranges);
        if (first) font = f;
        first = false;
      }
      // The same system faces behind every family: each draws every script.
      if (!latin_only) {
        for (const Fallback& fb : fallbacks()) {
          const auto plain = fallback_ranges.find(&fb);
          if (plain == fallback_ranges.end()) continue;  // it gives shaped glyphs only
          ImFontConfig config;
          config.MergeMode = true;
          config.FontNo = fb.index;
          config.OversampleH = 2;
          config.OversampleV = 1;
          config.PixelSnapH = false;
          add_face_in_place(*io.Fonts, fb.bytes, size, config, plain->second.data());
        }
        if (font) add_shaped_glyphs(font, asset_bytes(asset_of(faces->front())), size, shapes);
      }
      registry().push_back({baked.family, size, font});
    }
  }
  Reserve& room = reserve();
  room = Reserve{};
  room.rect = io.Fonts->AddCustomRectRegular(kReserveWidth, kReserveHeight);
  io.Fonts->Build();
  draw_shaped_glyphs(shapes);
  if (const ImFontAtlasCustomRect* r = io.Fonts->GetCustomRectByIndex(room.rect); r && r->IsPacked()) {
    room.x = r->X;
    room.y = r->Y;
    room.w = r->Width;
    room.h = r->Height;
    room.placed = true;
    room.atlas = io.Fonts;
    room.pixels = io.Fonts->TexPixelsAlpha8;
  }
  AtlasHolds& holds = atlas_holds();
  holds = AtlasHolds{};
  for (char32_t c : extra().built)
    if (baked_plain(c)) holds.plain.insert(c);
  for (const auto& [code, g] : shaped().glyph) holds.shaped.insert(code);
  for (const auto& [code, c] : field_glyphs().of)
    if (!extra().built.count(code)) holds.field[code] = c;
  io.FontDefault = font_for(UiFamily::Proportional, 12.5f);
}

// A place of `w` × `h` pixels (and one of padding) in the reserve; false
// when it is full.
bool take_room(int w, int h, int& x, int& y) {
  Reserve& r = reserve();
  if (!r.placed || w + 1 > r.w || h + 1 > r.h) return false;
  if (r.pen_x + w + 1 > r.w) {
    r.pen_x = 0;
    r.pen_y += r.shelf_h;
    r.shelf_h = 0;
  }
  if (r.pen_y + h + 1 > r.h) return false;
  x = r.x + r.pen_x;
  y = r.y + r.pen_y;
  r.pen_x += w + 1;
  r.shelf_h = std::max(r.shelf_h, h + 1);
  return true;
}

// One glyph to draw into the reserve and add to a font.
struct NewGlyph {
  ImFont* font = nullptr;
  ImWchar code = 0;
  const ShapingFace* face = nullptr;
  int glyph = 0;
  float scale = 1;
  bool shaped = false;  // placed as the shaping placed it, else as the atlas bakes a character
  float shift_x = 0, shift_y = 0, offset_x = 0, offset_y = 0, advance = 0;
};

// Draws `g` into the reserve and adds it to its font as the atlas build
// would have: a character oversampled twice across with the toolkit's
// filter, a shaped glyph at its place. False when the reserve is full.
bool bake_into_reserve(const NewGlyph& g, unsigned char* pixels, int tex_w, int tex_h) {
  ImFontConfig cfg;
  cfg.PixelSnapH = false;
  const float iw = 1.0f / static_cast<float>(tex_w), ih = 1.0f / static_cast<float>(tex_h);
  if (g.shaped) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&g.face->info, g.glyph, g.scale, g.scale, g.shift_x, g.shift_y,
                                    &x0, &y0, &x1, &y1);
    const bool blank = x1 <= x0 || y1 <= y0;
    if (blank) x0 = y0 = 0, x1 = y1 = 1;
    int x = 0, y = 0;
    if (!take_room(x1 - x0, y1 - y0, x, y)) return false;
    if (!blank)
      stbtt_MakeGlyphBitmapSubpixel(&g.face->info, pixels + y * tex_w + x, x1 - x0, y1 - y0, tex_w,
                                    g.scale, g.scale, g.shift_x, g.shift_y, g.glyph);
    const float ox = g.offset_x + static_cast<float>(x0);
    const float oy = g.offset_y + static_cast<float>(y0) + std::floor(g.font->Ascent + 0.5f);
    g.font->AddGlyph(&cfg, g.code, ox, oy, ox + static_cast<float>(x1 - x0), oy + static_cast<float>(y1 - y0),
                     static_cast<float>(x) * iw, static_cast<float>(y) * ih,
                     static_cast<float>(x + x1 - x0) * iw, static_cast<float>(y + y1 - y0) * ih, g.advance);
    return true;
  }
  constexpr int kOverH = 2;  // the atlas' own oversampling of the interface fonts
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&g.face->info, g.glyph, g.scale * kOverH, g.scale, 0, 0, &x0, &y0, &x1, &y1);
  const int w = std::max(x1 - x0, 0) + kOverH - 1, h = std::max(y1 - y0, 0);
  int x = 0, y = 0;
  if (!take_room(w, h, x, y)) return false;
  float sub_x = 0, sub_y = 0;
  if (w > kOverH - 1 && h > 0)
    stbtt_MakeGlyphBitmapSubpixelPrefilter(&g.face->info, pixels + y * tex_w + x, w, h, tex_w,
                                           g.scale * kOverH, g.scale, 0, 0, kOverH, 1, &sub_x, &sub_y,
                                           g.glyph);
  else
    sub_x = -static_cast<float>(kOverH - 1) / (2.0f * kOverH);
  const float qx0 = static_cast<float>(x0) / kOverH + sub_x, qy0 = static_cast<float>(y0) + sub_y;
  const float qx1 = static_cast<float>(x0 + w) / kOverH + sub_x, qy1 = static_cast<float>(y0 + h) + sub_y;
  const float top = std::round(g.font->Ascent);
  g.font->AddGlyph(&cfg, g.code, qx0, qy0 + top, qx1, qy1 + top, static_cast<float>(x) * iw,
                   static_cast<float>(y) * ih, static_cast<float>(x + w) * iw,
                   static_cast<float>(y + h) * ih, g.advance);
  return true;
}

// Adds what the atlas lacks to it in place, without building it again; false
// when it cannot (something it holds must go or change, or the reserve is
// full), and then the atlas is to be built anew.
bool add_to_atlas(bool changed) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const Shaped& s = shaped();
  if (changed || registry().empty() || !reserve().placed || !atlas.TexPixelsAlpha8 ||
      reserve().atlas != &atlas || reserve().pixels != atlas.TexPixelsAlpha8)
    return false;
  AtlasHolds& holds = atlas_holds();
  std::vector<char32_t> plain;
  for (char32_t c : extra().wanted)
    if (c <= 0xFFFF && baked_plain(c) && !holds.plain.count(c)) plain.push_back(c);
  std::vector<ImWchar> shaped_new;
  for (const auto& [code, g] : s.glyph)
    if (!holds.shaped.count(code)) shaped_new.push_back(code);
  // A glyph the atlas holds stands for something else now: built anew.
  if (shaped_new.size() + holds.shaped.size() != s.glyph.size()) return false;
  std::vector<ImWchar> field_new;
  for (const auto& [code, c] : holds.field) {
    const auto it = field_glyphs().of.find(code);
    if (it == field_glyphs().of.end() || it->second != c) return false;
  }
  for (const auto& [code, c] : field_glyphs().of)
    if (!holds.field.count(code) && !extra().wanted.count(code)) field_new.push_back(code);
  for (char32_t c : plain)
    if (is_private(c) && (holds.field.count(static_cast<ImWchar>(c)) || holds.shaped.count(static_cast<ImWchar>(c))))
      return false;
  // Every face that draws something new is read before the first glyph.
  search_fallbacks({plain.begin(), plain.end()});
  std::vector<NewGlyph> glyphs;
  for (const Registered& r : registry()) {
    if (!r.font || r.family == UiFamily::SerifItalic) continue;  // the logo's Latin only
    const std::vector<std::string_view>* keys = nullptr;
    for (const FamilyFaces& f : font_families())
      if (f.family == r.family) keys = &f.faces;
    if (!keys) continue;
    for (char32_t c : plain) {
      if (r.font->FindGlyphNoFallback(static_cast<ImWchar>(c))) continue;  // in its own ranges
      const ShapingFace* face = nullptr;
      int glyph = 0;
      for (std::string_view key : *keys) {
        const ShapingFace& f = shaping_faces()[static_cast<std::size_t>(shaping_face(asset_bytes(asset_of(key)), 0, {}))];
        if (f.rasterises && (glyph = stbtt_FindGlyphIndex(&f.info, static_cast<int>(c))) != 0) {
          face = &f;
          break;
        }
      }
      if (!face) {
        const int k = known_face(c);
        if (k >= 0 && !shaping_faces()[static_cast<std::size_t>(k)].path.empty()) {
          const ShapingFace& f = shaping_faces()[static_cast<std::size_t>(k)];
          if (f.rasterises && (glyph = stbtt_FindGlyphIndex(&f.info, static_cast<int>(c))) != 0) face = &f;
        }
      }
      if (!face) continue;  // drawn as the toolkit's "?", as a build would
      const float scale = stbtt_ScaleForPixelHeight(&face->info, r.size);
      int advance = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&face->info, glyph, &advance, &lsb);
      NewGlyph g;
      g.font = r.font;
      g.code = static_cast<ImWchar>(c);
      g.face = face;
      g.glyph = glyph;
      g.scale = scale;
      g.advance = scale * static_cast<float>(advance);
      glyphs.push_back(g);
    }
    if (shaped_new.empty() && field_new.empty()) continue;
    const ShapingFace& first =
        shaping_faces()[static_cast<std::size_t>(shaping_face(asset_bytes(asset_of(keys->front())), 0, {}))];
    if (!first.rasterises) continue;
    const float em = stbtt_ScaleForPixelHeight(&first.info, r.size) /
                     stbtt_ScaleForMappingEmToPixels(&first.info, 1.0f);
    auto add = [&](ImWchar code, const PlacedGlyph& p) {
      const ShapingFace& face = shaping_faces()[static_cast<std::size_t>(p.face)];
      const float scale = stbtt_ScaleForMappingEmToPixels(&face.info, em);
      const float x = static_cast<float>(p.dx) * scale, y = -static_cast<float>(p.dy) * scale;
      NewGlyph g;
      g.font = r.font;
      g.code = code;
      g.face = &face;
      g.glyph = static_cast<int>(p.glyph);
      g.scale = scale;
      g.shaped = true;
      g.shift_x = x - std::floor(x);
      g.shift_y = y - std::floor(y);
      g.offset_x = std::floor(x);
      g.offset_y = std::floor(y);
      g.advance = static_cast<float>(p.advance) * scale;
      glyphs.push_back(g);
    };
    for (ImWchar code : shaped_new) add(code, s.glyph.at(code));
    for (ImWchar code : field_new) add(code, field_glyphs().glyph.at(code));
  }
  const Reserve kept = reserve();
  for (const NewGlyph& g : glyphs) {
    if (!bake_into_reserve(g, atlas.TexPixelsAlpha8, atlas.TexWidth, atlas.TexHeight)) {
      reserve() = kept;  // the fonts hold glyphs that the new build replaces
      return false;
    }
  }
  for (const Registered& r : registry())
    if (r.font && r.font->DirtyLookupTables) r.font->BuildLookupTable();
  // The RGBA copy is made again from the new pixels when asked for.
  if (atlas.TexPixelsRGBA32) {
    IM_FREE(atlas.TexPixelsRGBA32);
    atlas.TexPixelsRGBA32 = nullptr;
  }
  holds.plain.insert(plain.begin(), plain.end());
  holds.shaped.insert(shaped_new.begin(), shaped_new.end());
  for (ImWchar code : field_new) holds.field[code] = field_glyphs().of.at(code);
  return true;
}

std::size_t& whole_builds() {
  static std::size_t n = 0;
  return n;
}

}  // namespace

void start_font_search() { (void)fontconfig_started(); }

std::size_t ui_atlas_builds() { return whole_builds(); }

void install_ui_fonts() {
  start_font_search();
  Shaped& s = shaped();
  // What the atlas holds must change, not only grow: it is built anew.
  const bool changed = s.reallot || s.full != s.built_full;
  if (s.reallot) {
    s.code.clear();
    s.glyph.clear();
    s.next = kLastPrivate;
    s.reallot = false;
    s.full = false;
    s.texts.clear();
  }
  // Texts are shaped again when asked; their glyphs stay allotted.
  if (s.texts.size() > 4096) s.texts.clear();
  s.built = s.glyph.size();
  s.built_full = s.full;
  extra().built = extra().wanted;
  extra().built_typed = extra().typed.size();
  field_glyphs().built = field_glyphs().changes;
  static const bool stepped = [] {
    set_painter_text_step(&atlas_text);
    return true;
  }();
  (void)stepped;
  if (!add_to_atlas(changed)) {
    search_fallbacks(ui_extra_characters());
    build_atlas();
    ++whole_builds();
  }
  extra().built_fallbacks = fallback_changes();
}

ImFont* font_for(UiFamily family, float size) {
  ImFont* best = nullptr;
  float best_cost = 0;
  for (const Registered& r : registry()) {
    if (r.family != family) continue;
    const float cost = size_cost(r.size, size);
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
