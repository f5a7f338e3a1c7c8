#include "core/features/stat_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/features/feature_names.h"
#include "core/features/feature_text.h"

namespace tv::features {

namespace {

struct NamedValue {
  std::string_view tag;
  double value;
  std::string_view name;
};

// At most one row of a tag lies within 0.5 of any value.
constexpr NamedValue value_names[] = {
    {"wght", 100, "Thin"},          {"wght", 200, "ExtraLight"},     {"wght", 300, "Light"},
    {"wght", 400, "Regular"},       {"wght", 500, "Medium"},         {"wght", 600, "SemiBold"},
    {"wght", 700, "Bold"},          {"wght", 800, "ExtraBold"},      {"wght", 900, "Black"},
    {"wdth", 50, "UltraCondensed"}, {"wdth", 62.5, "ExtraCondensed"}, {"wdth", 75, "Condensed"},
    {"wdth", 87.5, "SemiCondensed"}, {"wdth", 100, "Normal"},        {"wdth", 112.5, "SemiExpanded"},
    {"wdth", 125, "Expanded"},      {"wdth", 150, "ExtraExpanded"},  {"wdth", 200, "UltraExpanded"},
    {"ital", 0, "Roman"},           {"ital", 1, "Italic"},           {"slnt", 0, "Upright"},
};

constexpr std::string_view elidable_tags[] = {"wght", "wdth", "ital", "slnt", "opsz"};

// Strictly: ital 0.5 must not match both Roman and Italic.
bool near(double a, double b) { return std::fabs(a - b) < 0.5; }

std::string whole_number(double v) { return std::to_string(std::llround(v)); }

std::string value_text(double v) {
  double whole = std::round(v);  // halves away from zero
  if (std::fabs(v - whole) < 0.000001) return std::to_string(static_cast<long long>(whole));
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string quoted_name(std::string_view name) { return "\"" + feature_string_text(name) + "\""; }

// A STAT location is a 16.16 fixed-point number: a value outside its range
// could not be compiled, so it gets no axis value (and no undefined cast).
bool storable(double v) { return std::isfinite(v) && v >= -32768.0 && v < 32768.0; }

std::string value_name(const Font& font, const Axis& axis, double v) {
  for (const NamedValue& row : value_names) {
    if (row.tag == axis.tag && near(row.value, v)) return std::string(row.name);
  }
  if (font.axes.size() == 1) {
    for (const Instance& instance : font.instances) {
      auto it = instance.location.find(axis.tag);
      if (it != instance.location.end() && near(it->second, v)) return instance.name;
    }
  }
  if (axis.tag == "opsz") return whole_number(v) + "pt";
  return axis.name + " " + whole_number(v);
}

}  // namespace

std::vector<double> axis_values(const Font& font, std::string_view tag) {
  std::vector<double> out;
  for (const Instance& instance : font.instances) {
    auto it = instance.location.find(std::string(tag));
    if (it != instance.location.end()) out.push_back(it->second);
  }
  for (const Master& master : font.masters) {
    auto it = master.location.find(std::string(tag));
    if (it != master.location.end()) out.push_back(it->second);
  }
  return out;
}

void add_stat_table(AutoWork& work) {
  const Font& font = work.font;
  if (font.axes.empty() || work.existing.find("table STAT") != std::string_view::npos) return;
  // A tag is written as it stands: one the syntax cannot hold (padded with
  // spaces, a digit first) leaves the table out, and the font builds
  // without it; the comment says why, without the tag.
  for (const Axis& axis : font.axes) {
    if (!is_feature_axis_tag(axis.tag)) {
      work.prelude.push_back(
          "# STAT non généré : une étiquette d'axe de la fonte ne s'écrit pas dans ce code "
          "(espaces, chiffre en tête)");
      return;
    }
  }
  std::vector<std::string>& lines = work.prelude;
  lines.push_back("table STAT {");
  lines.push_back("    ElidedFallbackName { name \"Regular\"; };");
  for (std::size_t i = 0; i < font.axes.size(); ++i) {
    const Axis& axis = font.axes[i];
    lines.push_back("    DesignAxis " + axis.tag + " " + std::to_string(i) + " { name " +
                    quoted_name(axis.name) + "; };");
  }
  for (const Axis& axis : font.axes) {
    std::vector<double> values = axis_values(font, axis.tag);
    values.push_back(axis.default_value);
    std::erase_if(values, [](double v) { return !storable(v); });
    std::sort(values.begin(), values.end());
    std::vector<double> kept;
    for (double v : values) {
      if (kept.empty() || std::fabs(v - kept.back()) >= 0.5) kept.push_back(v);
    }
    bool elidable_tag =
        std::find(std::begin(elidable_tags), std::end(elidable_tags), axis.tag) != std::end(elidable_tags);
    for (double v : kept) {
      std::string flag =
          elidable_tag && near(v, axis.default_value) ? " flag ElidableAxisValueName;" : "";
      lines.push_back("    AxisValue { location " + axis.tag + " " + value_text(v) + "; name " +
                      quoted_name(value_name(font, axis, v)) + ";" + flag + " };");
    }
  }
  lines.push_back("} STAT;");
}

}  // namespace tv::features
