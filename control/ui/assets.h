#pragma once
// Data the program carries in itself: the interface fonts and the window
// icon, so that nothing of the desktop is needed to draw the interface.

#include <cstdint>
#include <span>

namespace tv {

enum class Asset {
  SansRegular,    // Source Sans Pro Regular
  SansSemibold,   // Source Sans Pro SemiBold
  MonoRegular,    // Source Code Pro Regular
  MonoMedium,     // Source Code Pro Medium
  MonoBold,       // Space Mono Bold
  SerifItalic,    // Instrument Serif Italic
  DefaultSans,    // DejaVu Sans, behind the proportional fonts
  DefaultMono,    // DejaVu Sans Mono, behind the monospace fonts
  WindowIcon,     // 512 × 512 RGBA PNG
};

std::span<const std::uint8_t> asset_bytes(Asset asset);

}  // namespace tv
