#include "core/model/design_space.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale.h>
#include <utility>

namespace tv {

double map_axis_value(const Axis& axis, double value) {
  std::vector<std::pair<double, double>> pairs;
  for (const auto& p : axis.map) {
    if (std::isfinite(p.first) && std::isfinite(p.second)) pairs.push_back(p);
  }
  if (pairs.size() < 2) return value;
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (value <= pairs.front().first) return pairs.front().second;
  for (std::size_t i = 1; i < pairs.size(); ++i) {
    const auto& p = pairs[i - 1];
    const auto& q = pairs[i];
    if (value <= q.first) {
      const double t = q.first > p.first ? (value - p.first) / (q.first - p.first) : 0.0;
      return p.second + (q.second - p.second) * t;
    }
  }
  return pairs.back().second;
}

namespace {

// A bound that is not a number does not clamp, and neither do bounds in the
// wrong order: std::clamp would be undefined there.
double clamp_to_axis(double v, double lo, double hi) {
  if (lo > hi) return v;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

double normalised(const Axis& axis, const Location& loc) {
  auto it = loc.find(axis.tag);
  double v = it != loc.end() ? it->second : axis.default_value;
  v = clamp_to_axis(v, axis.min, axis.max);
  const double mv = map_axis_value(axis, v);
  const double mmin = map_axis_value(axis, axis.min);
  const double mdef = map_axis_value(axis, axis.default_value);
  const double mmax = map_axis_value(axis, axis.max);
  if (mdef > mv && mdef > mmin) return -(mdef - mv) / (mdef - mmin);
  if (mv > mdef && mmax > mdef) return (mv - mdef) / (mmax - mdef);
  return 0.0;
}

double distance(const Font& font, const Location& a, const Location& b) {
  double sum = 0.0;
  for (const Axis& axis : font.axes) {
    const double d = normalised(axis, a) - normalised(axis, b);
    sum += d * d;
  }
  return sum;
}

}  // namespace

const Master* nearest_master(const Font& font, const Location& location) {
  if (font.masters.empty()) return nullptr;
  if (font.masters.size() == 1 || font.axes.empty()) return &font.masters.front();
  const Master* best = &font.masters.front();
  for (std::size_t i = 1; i < font.masters.size(); ++i) {
    const Master& m = font.masters[i];
    // NaN compares false either way: such a master never wins, and a best
    // master at NaN is never replaced.
    if (distance(font, best->location, location) > distance(font, m.location, location)) {
      best = &m;
    }
  }
  return best;
}

std::string format_location_entry(std::string_view tag, double value) {
  std::string out(tag);
  out += '=';
  if (std::isnan(value)) return out + "NaN";
  if (std::isinf(value)) return out + (value > 0 ? "inf" : "-inf");
  char buf[512];
  if (value == std::floor(value)) {
    // 2^63 is exact as a double; anything at or above it saturates.
    std::int64_t n;
    if (value >= 9223372036854775808.0) {
      n = std::numeric_limits<std::int64_t>::max();
    } else if (value < -9223372036854775808.0) {
      n = std::numeric_limits<std::int64_t>::min();
    } else {
      n = static_cast<std::int64_t>(value);  // -0 becomes 0
    }
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return out.append(buf, r.ptr);
  }
  // The shortest text that reads back to the same double, without exponent.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return out.append(buf, r.ptr);
}

std::string location_layer_name(const Location& location) {
  std::string out = "{";
  bool first = true;
  for (const auto& [tag, value] : location) {
    if (!first) out += ',';
    first = false;
    out += format_location_entry(tag, value);
  }
  out += '}';
  return out;
}

namespace {

// Length of the UTF-8 White_Space character at the start of `s`, or 0.
std::size_t white_space_length(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  auto at = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (b0 == 0xC2 && s.size() >= 2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
  if (s.size() < 3) return 0;
  const std::uint32_t c = (b0 & 0x0Fu) << 12 | (at(1) & 0x3Fu) << 6 | (at(2) & 0x3Fu);
  if ((b0 & 0xF0) != 0xE0 || (at(1) & 0xC0) != 0x80 || (at(2) & 0xC0) != 0x80) return 0;
  const bool white = c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
                     c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
  return white ? 3 : 0;
}

// Length of the UTF-8 White_Space character that ends `s`, or 0.
std::size_t trailing_white_space_length(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (white_space_length(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  while (std::size_t n = white_space_length(s)) s.remove_prefix(n);
  while (std::size_t n = trailing_white_space_length(s)) s.remove_suffix(n);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Whether `s` is a decimal number: sign, digits with an optional point (at
// least one digit), an optional exponent; or inf, infinity, nan in any case.
bool is_decimal_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::string_view word = s.substr(i);
  if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity") ||
      equals_ignoring_case(word, "nan")) {
    return true;
  }
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

// Reads a text that is_decimal_number accepted. strtod_l with the C locale,
// since the process locale may use a decimal comma; it also saturates to
// infinity or zero where std::from_chars would give nothing.
double read_decimal(std::string_view s) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string text(s);
  return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

std::optional<Location> parse_location_layer_name(std::string_view text) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  std::string_view inner = text.substr(1, text.size() - 2);
  Location loc;
  while (true) {
    const std::size_t comma = inner.find(',');
    // A piece of white space alone is empty too: "{ wght = 400 , }".
    const std::string_view piece = trim(inner.substr(0, comma));
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      if (eq == std::string_view::npos) return std::nullopt;
      const std::string_view tag = trim(piece.substr(0, eq));
      const std::string_view value = trim(piece.substr(eq + 1));
      if (!is_decimal_number(value)) return std::nullopt;
      loc.insert_or_assign(std::string(tag), read_decimal(value));
    }
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  return loc;
}

std::vector<std::string> intermediate_layer_names(const Glyph& glyph) {
  std::vector<std::string> names;
  for (const auto& [key, layer] : glyph.layers) {
    if (!key.empty() && key.front() == '{') names.push_back(key);
  }
  return names;
}

void apply_rules_at_location(Font& font, const Location& location) {
  std::vector<Rule> rules = std::move(font.rules);
  font.rules.clear();
  if (font.axes.empty()) return;
  // The location in user coordinates, read on one axis; in design
  // coordinates too when asked.
  auto value_at = [&](std::string_view tag, bool design) -> std::optional<double> {
    auto axis = std::find_if(font.axes.begin(), font.axes.end(), [&](const Axis& a) { return a.tag == tag; });
    if (axis == font.axes.end()) return std::nullopt;
    auto it = location.find(axis->tag);
    const double x = it != location.end() ? it->second : axis->default_value;
    return design ? map_axis_value(*axis, x) : x;
  };
  auto holds = [&](const Rule& rule) {
    if (rule.conditionsets.empty()) {
      const std::optional<double> x = value_at(rule.axis, false);
      return x && *x >= rule.min && *x <= rule.max;
    }
    return std::any_of(rule.conditionsets.begin(), rule.conditionsets.end(), [&](const auto& set) {
      return std::all_of(set.begin(), set.end(), [&](const RuleCondition& c) {
        const std::optional<double> x = value_at(c.axis, true);
        return x && (!c.min || *x >= *c.min) && (!c.max || *x <= *c.max);
      });
    });
  };
  for (const Rule& rule : rules) {
    if (!holds(rule)) continue;
    for (const auto& [from, to] : rule.subs) {
      const auto fi = glyph_index_by_name(font, from);
      const auto ti = glyph_index_by_name(font, to);
      if (!fi || !ti) continue;
      font.glyphs[*fi].layers = font.glyphs[*ti].layers;
    }
  }
}

Glyph new_glyph(std::string name, std::optional<std::uint32_t> code_point) {
  Glyph g;
  g.name = std::move(name);
  if (code_point) g.unicodes.push_back(*code_point);
  g.export_ = true;
  return g;
}

}  // namespace tv
