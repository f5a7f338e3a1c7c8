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

void add_suffix_rows(AutoWork& work, std::span<const std::string_view> rows) {
  for (std::string_view tag : rows) {
    std::vector<NamePair> pairs = suffix_pairs(work, tag);
    if (tag == "salt") {
      for (std::string_view extra : {"alt", "alt1"}) {
        std::vector<NamePair> more = suffix_pairs(work, extra);
        pairs.insert(pairs.end(), more.begin(), more.end());
      }
      sort_unique(pairs);
    } else {
      sort_pairs(pairs);
    }
    work.add_block(std::string(tag), substitution_lines(pairs));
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
  work.add_block("smcp", substitution_lines(smcp));
  work.add_block("c2sc", substitution_lines(c2sc));
}

void add_first_suffix_table(AutoWork& work) { add_suffix_rows(work, first_suffix_table); }

void add_second_suffix_table(AutoWork& work) { add_suffix_rows(work, second_suffix_table); }

void add_stylistic_sets(AutoWork& work) {
  for (int n = 1; n <= 20; ++n) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "ss%02d", n);
    std::vector<NamePair> pairs = suffix_pairs(work, tag);
    sort_pairs(pairs);
    work.add_block(tag, substitution_lines(pairs));
  }
}

}  // namespace tv::features
