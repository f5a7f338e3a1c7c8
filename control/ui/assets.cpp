/*
 * Embeds the interface fonts and the window icon in the program and hands each out as a span of
 * bytes. At build time the macro places every file in read-only data between a begin and an end
 * label, and asset_bytes picks the pair of labels for the asset asked for. Nothing is read from
 * disk or copied at run time, so the spans stay valid as long as the program runs.
 */
#include "control/ui/assets.h"

// The files are assembled into read-only data; TV_ASSETS is the folder
// they are taken from at build time.
#define TV_EMBED(name, file)                                         \
  asm(".section .rodata\n"                                           \
      ".balign 16\n"                                                 \
      ".global tv_asset_" #name "_begin\n"                           \
      "tv_asset_" #name "_begin:\n"                                  \
      ".incbin \"" TV_ASSETS "/" file "\"\n"                         \
      ".global tv_asset_" #name "_end\n"                             \
      "tv_asset_" #name "_end:\n"                                    \
      ".byte 0\n"                                                    \
      ".previous\n");                                                \
  extern "C" const std::uint8_t tv_asset_##name##_begin[];           \
  extern "C" const std::uint8_t tv_asset_##name##_end[];

// The first argument becomes part of both label names, so it must be unique and match the names
// used in asset_bytes. The C linkage of the declarations keeps them equal to the assembler's
// labels.
TV_EMBED(sans, "fonts/SourceSansPro-Regular.ttf")
TV_EMBED(sans_semibold, "fonts/SourceSansPro-Semibold.ttf")
TV_EMBED(mono, "fonts/SourceCodePro-Regular.ttf")
TV_EMBED(mono_medium, "fonts/SourceCodePro-Medium.ttf")
TV_EMBED(mono_bold, "fonts/SpaceMono-Bold.ttf")
TV_EMBED(serif_italic, "fonts/InstrumentSerif-Italic.ttf")
TV_EMBED(default_sans, "fonts/DejaVuSans.ttf")
TV_EMBED(default_mono, "fonts/DejaVuSansMono.ttf")
TV_EMBED(icon, "icon.png")

namespace tv {

namespace {

// Both labels must belong to the same asset. The zero byte after the end label is not counted: a
// file of 1000 bytes gives a span of 1000.
std::span<const std::uint8_t> between(const std::uint8_t* begin, const std::uint8_t* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::span<const std::uint8_t> asset_bytes(Asset asset) {
  switch (asset) {
    case Asset::SansRegular: return between(tv_asset_sans_begin, tv_asset_sans_end);
    case Asset::SansSemibold:
      return between(tv_asset_sans_semibold_begin, tv_asset_sans_semibold_end);
    case Asset::MonoRegular: return between(tv_asset_mono_begin, tv_asset_mono_end);
    case Asset::MonoMedium: return between(tv_asset_mono_medium_begin, tv_asset_mono_medium_end);
    case Asset::MonoBold: return between(tv_asset_mono_bold_begin, tv_asset_mono_bold_end);
    case Asset::SerifItalic:
      return between(tv_asset_serif_italic_begin, tv_asset_serif_italic_end);
    case Asset::DefaultSans:
      return between(tv_asset_default_sans_begin, tv_asset_default_sans_end);
    case Asset::DefaultMono:
      return between(tv_asset_default_mono_begin, tv_asset_default_mono_end);
    case Asset::WindowIcon: return between(tv_asset_icon_begin, tv_asset_icon_end);
  }
  // Reached only by a value outside the enumeration. With no default case, compilers can warn when
  // a new asset lacks its case.
  return {};
}

}  // namespace tv
