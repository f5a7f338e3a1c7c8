#include "core/build/build.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "core/base/message.h"
#include "core/build/compiled_names.h"
#include "core/build/compiler.h"
#include "core/build/interpolation.h"
#include "core/build/quadratic_outlines.h"
#include "core/build/truetype_limits.h"
#include "core/build/variable_outlines.h"
#include "core/build/ufo_export.h"
#include "core/features/feature_names.h"
#include "core/features/feature_text.h"
#include "core/ink/ink_bounds.h"
#include "core/model/design_space.h"
#include "core/model/source_bounds.h"

namespace tv {

std::atomic<std::uint32_t> build_counter{0};

namespace {

namespace fs = std::filesystem;

// Enough to pass any number of leftovers, few enough to end when the
// temporary folder refuses every name.
constexpr int max_folder_attempts = 1000;

std::string incompatibility_message(const std::vector<Incompatibility>& list) {
  std::string listed;
  for (std::size_t i = 0; i < list.size() && i < 8; ++i) {
    if (i > 0) listed += ", ";
    listed += list[i].name + " (" + list[i].reason + ")";
  }
  return message(MessageKey::build_not_interpolable,
                 {std::to_string(list.size()), listed + (list.size() > 8 ? "…" : "")});
}

// remove_all removes links themselves, never what they point to.
void remove_quietly(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace

fs::path build_temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) {
    // A folder named there but missing is made, as a shell session's
    // temporary folder often is; one that cannot be made gives way to /tmp.
    fs::path root(tmp);
    std::error_code ec;
    if (fs::is_directory(root, ec)) return root;
    fs::create_directories(root, ec);
    if (fs::is_directory(root, ec)) return root;
  }
  return fs::path("/tmp");
}

Result<fs::path> make_build_folder(const fs::path& root) {
  const std::string prefix = "tarvenel-build-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < max_folder_attempts; ++attempt) {
    std::uint32_t n = build_counter.fetch_add(1);
    fs::path folder = root / (prefix + std::to_string(n));
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) {
      return Failure{message(MessageKey::build_folder_failed, {folder.string(), system_message(errno)})};
    }
  }
  return Failure{message(MessageKey::build_folder_failed_in, {root.string()})};
}

namespace {

// A point that is not a number would reach the font as such: the build
// names the first glyph that holds one instead of writing it.
std::optional<std::string> non_finite_glyph(const Font& font) {
  for (const Glyph& g : font.glyphs) {
    if (!g.export_) continue;
    for (const auto& [key, layer] : g.layers) {
      if (!layer_is_finite(layer)) return g.name;
    }
  }
  return std::nullopt;
}

// The family as the compiler takes it in memory; for a static font the
// glyphs the compiler would convert and compile alone come compiled.
ExportedFamily family_for_compiler(const Font& font) {
  ExportedFamily family = export_family(font, true);
  convert_and_compile_static_outlines(family);
  convert_and_compile_variable_outlines(family);
  return family;
}

}  // namespace

BuildResult build_font_binary(const Font& font, BuildRoute route) {
  // Whatever made the font, numbers past these bounds overflow the curve
  // conversion's recursion and component trees past them never end.
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  bool any_exported = false;
  for (const Glyph& g : font.glyphs) {
    if (g.export_) {
      any_exported = true;
      break;
    }
  }
  if (!any_exported) return Failure{message(MessageKey::build_nothing_to_export)};
  if (std::optional<std::string> name = non_finite_glyph(font)) {
    return Failure{message(MessageKey::build_not_finite, {*name})};
  }
  if (std::optional<std::string> fault = truetype_limits_fault(font)) return Failure{*fault};

  Result<fs::path> folder = make_build_folder(build_temp_root());
  if (!folder) return folder.failure();
  BuildResult result = Failure{""};
  if (route == BuildRoute::InMemory) {
    result = compile_family(family_for_compiler(font), *folder);
  } else if (Result<fs::path> source = export_designspace(font, *folder, true); !source) {
    result = source.failure();
  } else {
    result = compile_source(*source);
  }
  remove_quietly(*folder);
  if (!result) return Failure{with_source_glyph_names(result.message(), font)};
  return result;
}


BuildResult compile_font(const Font& font, BuildRoute route) {
  if (font.masters.empty()) return Failure{message(MessageKey::build_no_master)};
  if (std::optional<std::string> fault = source_bounds_fault(font)) return Failure{*fault};
  for (const Axis& axis : font.axes) {
    // The tag is written into the feature code as it stands.
    if (!is_feature_axis_tag(axis.tag)) {
      return Failure{message(MessageKey::build_axis_tag, {axis.name, feature_string_text(axis.tag)})};
    }
  }
  if (!font.axes.empty() && font.masters.size() >= 2) {
    std::vector<Incompatibility> list = find_incompatible_glyphs(font);
    if (!list.empty()) return Failure{incompatibility_message(list)};
    return build_font_binary(font, route);
  }
  Font copy = single_master_font(font, font.masters.front().id);
  return build_font_binary(copy, route);
}

Font single_master_font(const Font& font, std::string_view master_id) {
  Font copy = font;
  copy.cross.reset();
  const Master* chosen = nullptr;
  for (const Master& m : font.masters) {
    if (m.id == master_id) {
      chosen = &m;
      break;
    }
  }
  if (chosen) apply_rules_at_location(copy, chosen->location);
  std::vector<Master> kept;
  for (const Master& m : copy.masters) {
    if (m.id == master_id) kept.push_back(m);
  }
  if (kept.empty() && !font.masters.empty()) kept.push_back(font.masters.front());
  copy.masters = std::move(kept);
  copy.axes.clear();
  copy.instances.clear();
  if (!copy.masters.empty()) {
    const std::string& id = copy.masters.front().id;
    for (Glyph& g : copy.glyphs) {
      auto it = g.layers.find(id);
      if (it == g.layers.end()) {
        g.layers.clear();
      } else {
        Layer layer = std::move(it->second);
        g.layers.clear();
        g.layers.emplace(id, std::move(layer));
      }
    }
    copy.masters.front().location.clear();
  }
  rebuild_glyph_index(copy);
  return copy;
}

}  // namespace tv
