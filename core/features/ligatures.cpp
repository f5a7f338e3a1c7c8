/*
 * Derives ligature rules from glyph names, one feature block per entry of ligature_rows. For each
 * entry, add_ligatures picks the names with the matching suffix, splits what precedes the full
 * stop at its underscores, and keeps a name only if every part is itself a glyph. The survivors
 * are sorted before they become lines.
 */
#include "core/features/ligatures.h"

#include <algorithm>

#include "core/features/feature_text.h"

namespace tv::features {

namespace {

struct Candidate {
  std::vector<std::string> parts;
  std::string name;
};

struct LigatureRow {
  std::string_view tag;
  std::string_view suffix;  // empty: names without a full stop
};

constexpr LigatureRow ligature_rows[] = {{"liga", ""}, {"dlig", "dlig"}, {"hlig", "hlig"}};

// Empty pieces are kept, so f__i gives f, an empty part and i; the caller then rejects the name
// instead of reading it as f_i.
std::vector<std::string> split_underscores(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t cut = text.find('_', start);
    parts.emplace_back(text.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) return parts;
    start = cut + 1;
  }
}

}  // namespace

std::set<std::string> collision_ligature_names(const std::vector<Fix>& fixes) {
  std::set<std::string> out;
  for (const Fix& f : fixes) {
    if (f.kind == FixKind::Ligature) out.insert(f.first + "_" + f.second);
  }
  return out;
}

void add_ligatures(AutoWork& work) {
  const std::set<std::string> collisions = collision_ligature_names(work.font.fixes);
  for (const LigatureRow& row : ligature_rows) {
    std::vector<Candidate> candidates;
    for (const std::string& name : work.names) {
      std::size_t dot = name.find('.');
      std::string_view base = name;
      if (row.suffix.empty()) {
        if (dot != std::string::npos) continue;
      } else {
        // The suffix is all that follows the first full stop: f_i.dlig.alt has dlig.alt and
        // matches no row.
        if (dot == std::string::npos || std::string_view(name).substr(dot + 1) != row.suffix) continue;
        base = std::string_view(name).substr(0, dot);
      }
      if (base.find('_') == std::string_view::npos) continue;
      // Compared without the suffix, so a ligature fix for f and i also holds back f_i.dlig and
      // f_i.hlig.
      if (collisions.count(std::string(base))) continue;
      std::vector<std::string> parts = split_underscores(base);
      if (parts.size() < 2) continue;
      if (!std::all_of(parts.begin(), parts.end(),
                       [&](const std::string& p) { return !p.empty() && work.exists(p); })) {
        continue;
      }
      candidates.push_back(Candidate{std::move(parts), name});
    }
    // Longer sequences come first, f_f_i ahead of f_i; the name settles ties.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      if (a.parts.size() != b.parts.size()) return a.parts.size() > b.parts.size();
      return a.name < b.name;
    });
    std::vector<std::string> lines;
    for (const Candidate& c : candidates) {
      lines.push_back("    sub " + join_texts(c.parts, " ") + " by " + c.name + ";");
    }
    work.add_block(std::string(row.tag), std::move(lines));
  }
}

}  // namespace tv::features
