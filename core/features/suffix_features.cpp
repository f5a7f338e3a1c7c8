#include "core/features/suffix_features.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace tv::features {

namespace {

constexpr std::string_view first_suffix_table[] = {"sups", "subs", "sinf", "numr", "dnom"};
constexpr std::string_view second_suffix_table[] = {"case", "salt", "swsh", "titl", "hist"};

void sort_unique(std::vector<NamePair>& pairs) {
  sort_pairs(pairs);
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// Pairs sharing their first glyph, in pair order.
std::vector<std::vector<NamePair>> by_first_glyph(const std::vector<NamePair>& pairs) {
  std::vector<std::vector<NamePair>> out;
  for (const NamePair& p : pairs) {
    if (out.empty() || out.back().front().first != p.first) out.emplace_back();
    out.back().push_back(p);
  }
  return out;
}

// A feature that offers alternates: the glyphs of one base in one rule, as
// the compiler takes two rules for one glyph in a lookup as a fault.
std::vector<std::string> alternate_lines(const std::vector<NamePair>& pairs) {
  std::vector<std::string> out;
  for (const std::vector<NamePair>& group : by_first_glyph(pairs)) {
    if (group.size() == 1) {
      out.push_back("    sub " + group.front().first + " by " + group.front().second + ";");
      continue;
    }
    std::string targets;
    for (const NamePair& p : group) targets += (targets.empty() ? "" : " ") + p.second;
    out.push_back("    sub " + group.front().first + " from [" + targets + "];");
  }
  return out;
}

// A one-to-one feature: one target per glyph, the glyph's own form first
// (A.sc before a.sc for A), then the first in glyph order; the others are
// named in a comment so the designer sees what was left out.
std::vector<std::string> single_lines(const AutoWork& work, const std::vector<NamePair>& pairs) {
  auto order = [&](const NamePair& p) {
    bool own = p.second.starts_with(p.first + ".");
    std::size_t at = glyph_index_by_name(work.font, p.second).value_or(work.font.glyphs.size());
    return std::pair(!own, at);
  };
  std::vector<std::string> out;
  for (std::vector<NamePair> group : by_first_glyph(pairs)) {
    std::stable_sort(group.begin(), group.end(), [&](const NamePair& a, const NamePair& b) {
      return order(a) < order(b);
    });
    const std::string& from = group.front().first;
    out.push_back("    sub " + from + " by " + group.front().second + ";");
    if (group.size() == 1) continue;
    std::string others;
    for (std::size_t i = 1; i < group.size(); ++i) others += " " + group[i].second;
    out.push_back("    # autres formes de " + from + ", non utilisées :" + others);
  }
  return out;
}

void add_suffix_rows(AutoWork& work, std::span<const std::string_view> rows) {
  for (std::string_view tag : rows) {
    std::vector<NamePair> pairs = suffix_pairs(work, tag);
    if (tag == "salt") {
      for (std::string_view extra : {"alt", "alt1"}) {
        std::vector<NamePair> more = suffix_pairs(work, extra);
        pairs.insert(pairs.end(), more.begin(), more.end());
      }
      sort_unique(pairs);
      work.add_block(std::string(tag), alternate_lines(pairs));
    } else {
      sort_pairs(pairs);
      work.add_block(std::string(tag), single_lines(work, pairs));
    }
  }
}

}  // namespace

void add_small_capitals(AutoWork& work) {
  std::vector<NamePair> smcp, c2sc;
  for (const DottedName& d : work.dotted) {
    if (d.suffix != "sc" && d.suffix != "smcp" && d.suffix != "c2sc") continue;
    // Names the syntax accepts are ASCII, so the first character is a byte.
    char c = d.base.front();
    bool capital = c >= 'A' && c <= 'Z';
    if (capital || d.suffix == "c2sc") {
      if (work.exists(d.base)) c2sc.emplace_back(d.base, d.name);
      continue;
    }
    if (work.exists(d.base)) smcp.emplace_back(d.base, d.name);
    if (c >= 'a' && c <= 'z') {
      std::string upper = d.base;
      upper.front() = static_cast<char>(c - 'a' + 'A');
      if (work.exists(upper)) c2sc.emplace_back(upper, d.name);
    }
  }
  sort_unique(smcp);
  sort_unique(c2sc);
  work.add_block("smcp", single_lines(work, smcp));
  work.add_block("c2sc", single_lines(work, c2sc));
}

void add_first_suffix_table(AutoWork& work) { add_suffix_rows(work, first_suffix_table); }

void add_second_suffix_table(AutoWork& work) { add_suffix_rows(work, second_suffix_table); }

void add_stylistic_sets(AutoWork& work) {
  for (int n = 1; n <= 20; ++n) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "ss%02d", n);
    std::vector<NamePair> pairs = suffix_pairs(work, tag);
    sort_pairs(pairs);
    work.add_block(tag, alternate_lines(pairs));
  }
}

}  // namespace tv::features
