#pragma once
// Letter pairs of the joins review and the sample text a pair is shaped in.

#include <cstddef>
#include <functional>
#include <string>

#include "control/links/glyph_groups.h"

namespace tv {

struct JoinPair {
  GlyphGroup group = GROUP_JOINS_LOWERCASE;  // 21..24
  char32_t first = 0;
  char32_t second = 0;

  bool operator==(const JoinPair&) const = default;
};

// Whether the open font has a character; called synchronously, never kept.
using HasChar = std::function<bool(char32_t)>;

// The pair between its context letters: `first` spans first_start..
// second_start of `text`, `second` spans second_start..end (UTF-8 bytes).
struct PairSample {
  std::string text;
  std::size_t first_start = 0;
  std::size_t second_start = 0;
  std::size_t end = 0;

  bool operator==(const PairSample&) const = default;
};

// The pair framed by the first context letter of its script that the font
// has and that is not one of the pair's letters: before a lowercase or
// Arabic first letter, after a letter that joins onwards.
PairSample choose_context_letter(const JoinPair& pair, const HasChar& has_char);

}  // namespace tv
