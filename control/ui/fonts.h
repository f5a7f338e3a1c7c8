#pragma once
// The interface fonts: six published open fonts carried by the program,
// with DejaVu Sans and DejaVu Sans Mono behind them for what the six lack
// (⚑, Hebrew, Arabic…), and installed faces found through fontconfig for
// what the document and its review use beyond (Chinese, Devanagari, Thai…).
// The toolkit draws from one atlas, baked at the sizes the interface uses
// and again when a new character or shaped glyph appears; another size is
// drawn scaled from the nearest baked one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace tv {

// The first three are in the order of the canvas' painter families, so
// that one converts to the other.
enum class UiFamily { Proportional, Monospace, Semibold, MonoMedium, MonoBold, SerifItalic };

struct UiFont {
  float size = 12.5f;
  UiFamily family = UiFamily::Proportional;
};

// One face of a family, by its key ("sans", "mono", "sans-semibold", …).
struct FamilyFaces {
  UiFamily family;
  std::vector<std::string_view> faces;  // first face first; later faces fill gaps
};
// The faces of every family, in fallback order; "default-sans" and
// "default-mono" stand for the toolkit's own fonts.
const std::vector<FamilyFaces>& font_families();

// The code points every face of the atlas holds: what the interface's own
// texts use (16-bit pairs, zero-terminated, as the toolkit takes them). The
// proportional family at 15 also holds the scripts a glyph row's characters
// are most often in (Latin with its extensions, Greek, Cyrillic, Hebrew,
// Arabic, symbols), for the canvas' row header.
const std::vector<unsigned short>& ui_glyph_ranges();

// Characters the interface must draw beyond the fixed ranges (notes, glyph,
// file, family and style names, what is typed), both as typed and as
// `atlas_text` draws them: the next build holds them,
// from a face found through fontconfig where the carried ones lack them.
// Gives true when a character is new, so that the atlas is out of date.
bool add_ui_characters(std::string_view utf8);
// The same for what a text field draws as it is typed: characters otherwise
// drawn shaped are baked as letters too.
bool add_typed_characters(std::string_view utf8);
bool ui_fonts_out_of_date();
// Every character the atlas was asked to hold beyond the fixed ranges.
std::vector<char32_t> ui_extra_characters();

// `text` as the atlas draws it. Right-to-left runs come in visual order
// (`visual_order`), so give it text in logical order, once: its result is
// not to be given again. The toolkit lays one glyph per 16-bit code
// point: runs that need shaping (Devanagari, Thai and the other scripts of
// clusters; characters beyond 16 bits) are shaped with the face that draws
// them, and each placed glyph becomes a glyph of the atlas under a code
// point of the Private Use Area, held from the next build on. Text that
// needs none comes back as it is; the view lasts until the next
// `install_ui_fonts`.
std::string_view atlas_text(std::string_view text);

// Starts fontconfig on a thread of its own, so that the first character no
// carried face draws does not wait for it on the interface thread. Called
// by the first `install_ui_fonts`; calling it earlier is harmless.
void start_font_search();

// How many times `install_ui_fonts` built the atlas whole; otherwise it
// added what was new to it in place.
std::size_t ui_atlas_builds();

// Builds the atlas of the current toolkit context (which must have no
// frame in progress) and makes proportional 12.5 its default font.
void install_ui_fonts();

// The baked font of the family nearest to `size`; draw it at `size`.
ImFont* font_for(UiFamily family, float size);
inline ImFont* font_for(UiFont f) { return font_for(f.family, f.size); }

}  // namespace tv
