#include "control/ui/fonts.h"

#include <imgui.h>

#include <cmath>
#include <span>

#include "control/ui/assets.h"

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

// The logo word needs only Latin; a smaller atlas for its large sizes.
const ImWchar kLatinRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};

}  // namespace

const std::vector<FamilyFaces>& font_families() {
  static const std::vector<FamilyFaces> families = {
      {UiFamily::Proportional, {"sans", "default-sans"}},
      {UiFamily::Monospace, {"mono", "default-mono"}},
      // Every face reaches the scripts of the regular one (Arabic and Hebrew
      // pair titles are semibold), through the same last face.
      {UiFamily::Semibold, {"sans-semibold", "sans", "default-sans"}},
      {UiFamily::MonoMedium, {"mono-medium", "mono", "default-mono"}},
      {UiFamily::MonoBold, {"mono-bold", "mono", "default-mono"}},
      {UiFamily::SerifItalic, {"serif-italic", "sans"}},
  };
  return families;
}

const std::vector<unsigned short>& ui_glyph_ranges() {
  static const std::vector<unsigned short> ranges = {
      0x0020, 0x007E,  // Basic Latin
      0x00A0, 0x024F,  // Latin-1, Latin Extended A and B
      0x0250, 0x02FF,  // IPA and spacing modifiers
      0x0300, 0x036F,  // combining marks
      0x0370, 0x03FF,  // Greek
      0x0400, 0x052F,  // Cyrillic
      0x0590, 0x05FF,  // Hebrew
      0x0600, 0x06FF,  // Arabic
      0x1E00, 0x1EFF,  // Latin Extended Additional
      0x2000, 0x206F,  // punctuation: ’ “ ” … — and the spaces
      0x20A0, 0x20CF,  // currency: €
      0x2100, 0x214F,  // letterlike symbols
      0x2190, 0x21FF,  // arrows
      0x2212, 0x2212,  // minus
      0x2318, 0x2318,  // ⌘
      0x2691, 0x2691,  // ⚑
      0x25A0, 0x25FF,  // geometric shapes
      0x2713, 0x2717,  // ticks and crosses
      0xFB01, 0xFB02,  // fi fl
      0,
  };
  return ranges;
}

void install_ui_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  registry().clear();
  for (const Baked& baked : baked_sizes()) {
    const std::vector<std::string_view>* faces = nullptr;
    for (const FamilyFaces& f : font_families())
      if (f.family == baked.family) faces = &f.faces;
    const ImWchar* ranges = baked.family == UiFamily::SerifItalic
                                ? kLatinRanges
                                : reinterpret_cast<const ImWchar*>(ui_glyph_ranges().data());
    for (float size : baked.sizes) {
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
      registry().push_back({baked.family, size, font});
    }
  }
  io.Fonts->Build();
  io.FontDefault = font_for(UiFamily::Proportional, 12.5f);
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
