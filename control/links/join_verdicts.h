#pragma once
// A join measure in words and as a yes or no: the short verdict of the row
// header, and the rule that flags a pair as suspect. A gap counts only in
// the join groups where most measured pairs touch.

#include <set>
#include <span>
#include <string>

#include "control/links/glyph_groups.h"
#include "control/links/join_measure.h"

namespace tv {

inline constexpr double kSuspectAngle = 30.0;         // degrees, reached counts
inline constexpr double kSuspectKnotFactor = 0.004;   // × units per em, reached counts

// "gap 12", "join 35° · knot 4", "écart 12", "raccord fondu"…
std::string join_verdict_label(const JoinMeasure& m, bool english);

// Not a ligature, and a gap in a touching group, a crossing of 30° or
// more, or a knot of at least 0.004 em.
bool measure_suspect(const JoinMeasure& m, bool touching_group, double units_per_em);

struct GroupedMeasure {
  GlyphGroup group = 0;
  const JoinMeasure* measure = nullptr;
};

// The groups in which at least half of the non-ligature measures have no
// gap.
std::set<GlyphGroup> collect_touching_groups(std::span<const GroupedMeasure> measures);

}  // namespace tv
