/*
 * Converts between characters and glyph names in both directions, and splits accented characters
 * into the names of a base and its marks. The fixed name table is tried early; a character outside
 * it gets a name composed from ICU's canonical decomposition, or failing that a hexadecimal one.
 * The reverse direction reads letters, table names and hexadecimal forms directly, then searches a
 * map filled by running the forward direction over two Latin ranges. Both directions therefore
 * rest on the same table, and changing an entry can change composed names as well as the names
 * that can be read back.
 */
#include "core/glyphdata/glyph_names.h"

#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace tv {

// A name ending in "comb" does double duty: the helpers below take exactly those entries as
// combining marks. Adding or dropping one changes which accented letters get a composed name;
// U+0309 is absent, so U+1EA3 is named uni1EA3.
const std::array<StandardName, 146> STANDARD_NAMES{{
    {0x0020, "space"}, {0x0021, "exclam"}, {0x0022, "quotedbl"}, {0x0023, "numbersign"},
    {0x0024, "dollar"}, {0x0025, "percent"}, {0x0026, "ampersand"}, {0x0027, "quotesingle"},
    {0x0028, "parenleft"}, {0x0029, "parenright"}, {0x002A, "asterisk"}, {0x002B, "plus"},
    {0x002C, "comma"}, {0x002D, "hyphen"}, {0x002E, "period"}, {0x002F, "slash"},
    {0x0030, "zero"}, {0x0031, "one"}, {0x0032, "two"}, {0x0033, "three"}, {0x0034, "four"},
    {0x0035, "five"}, {0x0036, "six"}, {0x0037, "seven"}, {0x0038, "eight"}, {0x0039, "nine"},
    {0x003A, "colon"}, {0x003B, "semicolon"}, {0x003C, "less"}, {0x003D, "equal"},
    {0x003E, "greater"}, {0x003F, "question"}, {0x0040, "at"}, {0x005B, "bracketleft"},
    {0x005C, "backslash"}, {0x005D, "bracketright"}, {0x005E, "asciicircum"},
    {0x005F, "underscore"}, {0x0060, "grave"}, {0x007B, "braceleft"}, {0x007C, "bar"},
    {0x007D, "braceright"}, {0x007E, "asciitilde"}, {0x00A0, "nbspace"}, {0x00A1, "exclamdown"},
    {0x00A2, "cent"}, {0x00A3, "sterling"}, {0x00A4, "currency"}, {0x00A5, "yen"},
    {0x00A6, "brokenbar"}, {0x00A7, "section"}, {0x00A8, "dieresis"}, {0x00A9, "copyright"},
    {0x00AA, "ordfeminine"}, {0x00AB, "guillemetleft"}, {0x00AC, "logicalnot"},
    {0x00AD, "softhyphen"}, {0x00AE, "registered"}, {0x00AF, "macron"}, {0x00B0, "degree"},
    {0x00B1, "plusminus"}, {0x00B2, "twosuperior"}, {0x00B3, "threesuperior"},
    {0x00B4, "acute"}, {0x00B5, "micro"}, {0x00B6, "paragraph"}, {0x00B7, "periodcentered"},
    {0x00B8, "cedilla"}, {0x00B9, "onesuperior"}, {0x00BA, "ordmasculine"},
    {0x00BB, "guillemetright"}, {0x00BC, "onequarter"}, {0x00BD, "onehalf"},
    {0x00BE, "threequarters"}, {0x00BF, "questiondown"}, {0x00C6, "AE"}, {0x00D0, "Eth"},
    {0x00D7, "multiply"}, {0x00D8, "Oslash"}, {0x00DE, "Thorn"}, {0x00DF, "germandbls"},
    {0x00E6, "ae"}, {0x00F0, "eth"}, {0x00F7, "divide"}, {0x00F8, "oslash"}, {0x00FE, "thorn"},
    {0x0131, "idotless"}, {0x0141, "Lslash"}, {0x0142, "lslash"}, {0x0152, "OE"},
    {0x0153, "oe"}, {0x0237, "jdotless"}, {0x02C6, "circumflex"}, {0x02C7, "caron"},
    {0x02D8, "breve"}, {0x02D9, "dotaccent"}, {0x02DA, "ring"}, {0x02DB, "ogonek"},
    {0x02DC, "tilde"}, {0x02DD, "hungarumlaut"}, {0x0300, "gravecomb"}, {0x0301, "acutecomb"},
    {0x0302, "circumflexcomb"}, {0x0303, "tildecomb"}, {0x0304, "macroncomb"},
    {0x0306, "brevecomb"}, {0x0307, "dotaccentcomb"}, {0x0308, "dieresiscomb"},
    {0x030A, "ringcomb"}, {0x030B, "hungarumlautcomb"}, {0x030C, "caroncomb"},
    {0x0323, "dotbelowcomb"}, {0x0326, "commaaccentcomb"}, {0x0327, "cedillacomb"},
    {0x0328, "ogonekcomb"}, {0x2013, "endash"}, {0x2014, "emdash"}, {0x2018, "quoteleft"},
    {0x2019, "quoteright"}, {0x201A, "quotesinglbase"}, {0x201C, "quotedblleft"},
    {0x201D, "quotedblright"}, {0x201E, "quotedblbase"}, {0x2020, "dagger"},
    {0x2021, "daggerdbl"}, {0x2022, "bullet"}, {0x2026, "ellipsis"}, {0x2030, "perthousand"},
    {0x2039, "guilsinglleft"}, {0x203A, "guilsinglright"}, {0x2044, "fraction"},
    {0x20AC, "euro"}, {0x2116, "numero"}, {0x2122, "trademark"}, {0x2212, "minus"},
    {0x2190, "leftArrow"}, {0x2191, "upArrow"}, {0x2192, "rightArrow"}, {0x2193, "downArrow"},
    {0x221E, "infinity"}, {0x2248, "approxequal"}, {0x2260, "notequal"}, {0x2264, "lessequal"},
    {0x2265, "greaterequal"}, {0xFB01, "fi"}, {0xFB02, "fl"},
}};

namespace {

bool is_ascii_letter(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_scalar_value(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

const StandardName* standard_entry(std::uint32_t c) {
  for (const StandardName& e : STANDARD_NAMES) {
    if (e.code_point == c) return &e;
  }
  return nullptr;
}

// The table decides, not Unicode properties: U+0301 counts because its entry is "acutecomb", while
// the spacing accent U+00B4 "acute" and a mark without an entry do not.
bool is_combining_mark(std::uint32_t c) {
  const StandardName* e = standard_entry(c);
  return e && ends_with(e->name, "comb");
}

// The full canonical decomposition; a character without one decomposes to
// itself.
std::vector<std::uint32_t> canonical_decomposition(std::uint32_t c) {
  std::vector<std::uint32_t> out;
  if (!is_scalar_value(c)) return {c};
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return {c};
  UChar buf[64];
  const int32_t n = unorm2_getDecomposition(nfd, static_cast<UChar32>(c), buf, 64, &status);
  // ICU returns a negative length for a character with no decomposition, and a failure status for
  // a result too long for the buffer. Either way the character stands for itself.
  if (U_FAILURE(status) || n < 0) return {c};
  for (int32_t i = 0; i < n;) {
    UChar32 cp;
    U16_NEXT(buf, i, n, cp);
    out.push_back(static_cast<std::uint32_t>(cp));
  }
  return out;
}

// The code points after the first, when there are some and every one is a
// standard combining mark.
std::optional<std::span<const std::uint32_t>> standard_marks(
    const std::vector<std::uint32_t>& decomposition) {
  // A lone code point has to be refused here: all_of accepts an empty range, and
  // standard_glyph_name would then call itself with the same character without end.
  if (decomposition.size() < 2) return std::nullopt;
  // The span points into the caller's vector, which must outlive the result.
  std::span<const std::uint32_t> marks(decomposition.begin() + 1, decomposition.end());
  if (!std::all_of(marks.begin(), marks.end(), is_combining_mark)) return std::nullopt;
  return marks;
}

std::string hex_name(std::uint32_t c) {
  char buf[16];
  const char* digits = "0123456789ABCDEF";
  const int width = c < 0x10000 ? 4 : 5;
  std::string out = c < 0x10000 ? "uni" : "u";
  int n = 0;
  // Digits are produced lowest first and reversed afterwards. The width test pads with zeros, so
  // 0x1B7 gives uni01B7, while 0x10FFFF runs to six digits and gives u10FFFF.
  for (std::uint32_t v = c; v != 0 || n < width; v >>= 4) buf[n++] = digits[v & 0xF];
  while (n > 0) out += buf[--n];
  return out;
}

// Hexadecimal digits, with one leading "+" allowed.
std::optional<std::uint32_t> read_hex(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char ch : s) {
    int d;
    if (ch >= '0' && ch <= '9') {
      d = ch - '0';
    } else if (ch >= 'A' && ch <= 'F') {
      d = ch - 'A' + 10;
    } else if (ch >= 'a' && ch <= 'f') {
      d = ch - 'a' + 10;
    } else {
      return std::nullopt;
    }
    v = v << 4 | static_cast<std::uint32_t>(d);  // at most six digits: no overflow
  }
  return v;
}

}  // namespace

void append_mark_name(std::span<const std::uint32_t> marks, std::string& text) {
  for (std::uint32_t m : marks) {
    const StandardName* e = standard_entry(m);
    if (!e || !ends_with(e->name, "comb")) continue;
    text += e->name.substr(0, e->name.size() - 4);
  }
}

std::string standard_glyph_name(std::uint32_t c) {
  if (is_ascii_letter(c)) return std::string(1, static_cast<char>(c));
  if (const StandardName* e = standard_entry(c)) return std::string(e->name);
  if (is_scalar_value(c)) {
    const std::vector<std::uint32_t> d = canonical_decomposition(c);
    if (const auto marks = standard_marks(d)) {
      // The base comes from a full decomposition, so this call does not recurse further: it ends
      // in a letter, a table name or a hexadecimal name.
      std::string name = standard_glyph_name(d.front());
      // A base known only as uniXXXX takes no mark names: U+01EE is U+01B7 with a caron, and
      // becomes uni01EE rather than uni01B7caron.
      if (name.rfind("uni", 0) != 0) {
        // Marks follow in decomposition order: U+1EA5 splits into a, U+0302 and U+0301, which
        // makes acircumflexacute.
        append_mark_name(*marks, name);
        return name;
      }
    }
  }
  return hex_name(c);
}

const GlyphNameTable& glyph_name_table() {
  // A function-local static is built once, and a second thread that asks
  // meanwhile waits for it.
  static const GlyphNameTable table = [] {
    GlyphNameTable t;
    auto add_range = [&t](std::uint32_t first, std::uint32_t last) {
      // The map is standard_glyph_name turned round, so "eacute" leads to 0xE9. If two characters
      // shared a name, emplace would keep the lower one.
      for (std::uint32_t c = first; c <= last; ++c) t.emplace(standard_glyph_name(c), c);
    };
    add_range(0x00C0, 0x024F);
    add_range(0x1E00, 0x1EFF);
    return t;
  }();
  return table;
}

std::optional<std::uint32_t> code_point_for_glyph_name(std::string_view name) {
  // Without a dot, find returns npos and the whole name is kept. ".notdef" leaves an empty base,
  // which matches nothing below and gives no character.
  const std::string_view base = name.substr(0, name.find('.'));
  if (base.size() == 1 && is_ascii_letter(static_cast<unsigned char>(base[0]))) {
    return static_cast<std::uint32_t>(base[0]);
  }
  for (const StandardName& e : STANDARD_NAMES) {
    if (e.name == base) return e.code_point;
  }
  // This form is settled here: if the four characters after "uni" are not hexadecimal the answer
  // is none, without a look at the composed names.
  if (base.size() == 7 && base.substr(0, 3) == "uni") return read_hex(base.substr(3));
  if ((base.size() == 6 || base.size() == 7) && base.front() == 'u') {
    // uacute, umacron and the like are names, not numbers: look them up.
    if (auto v = read_hex(base.substr(1))) return v;
  }
  const GlyphNameTable& table = glyph_name_table();
  const auto it = table.find(base);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::string>> decomposed_glyph_names(std::uint32_t c) {
  const std::vector<std::uint32_t> d = canonical_decomposition(c);
  const auto marks = standard_marks(d);
  if (!marks) return std::nullopt;
  const bool dotless_base = d.front() == 'i' || d.front() == 'j';
  // The four code points are the dot below, comma below, cedilla and ogonek, which leave the dot
  // of i and j in place. One mark above is enough to need the dotless base: U+012F gives i and
  // ogonekcomb, U+01F0 gives jdotless and caroncomb.
  const bool mark_above = std::any_of(marks->begin(), marks->end(), [](std::uint32_t m) {
    return m != 0x0323 && m != 0x0326 && m != 0x0327 && m != 0x0328;
  });
  std::vector<std::string> names;
  if (dotless_base && mark_above) {
    names.push_back(d.front() == 'i' ? "idotless" : "jdotless");
  } else {
    // Unlike in standard_glyph_name, a base with a hexadecimal name is accepted: U+01EE gives
    // uni01B7 and caroncomb.
    names.push_back(standard_glyph_name(d.front()));
  }
  for (std::uint32_t m : *marks) names.push_back(standard_glyph_name(m));
  return names;
}

}  // namespace tv
