#pragma once
// The word-mark of the logo: the eight letters of "tarvenel" drawn as
// filled outlines in font units (y up, baseline 0, 128.8 units tall),
// tessellated once at start.

#include <vector>

#include "control/app/context.h"
#include "core/model/outline_path.h"

namespace tv {

struct WordmarkOutline {
  bool accent = false;
  OutlinePath path;
};

// The letters' outlines, left to right.
std::vector<WordmarkOutline> wordmark_outlines();
// The letters filled at tolerance 0.3.
std::vector<WordmarkLetter> build_wordmark();

}  // namespace tv
