/*
 * Puts a join measure into words, decides whether it is suspect, and finds the groups whose pairs
 * tend to touch. Those groups must be known before a gap can be judged, since measure_suspect
 * takes the answer as touching_group.
 */
#include "control/links/join_verdicts.h"

#include <cstdio>
#include <map>

namespace tv {
namespace {

// Rounds for display only: a gap of 0.6 reads "1".
std::string whole(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

}  // namespace

std::string join_verdict_label(const JoinMeasure& m, bool english) {
  if (m.ligature) return "ligature";
  if (m.gap) return (english ? "gap " : "écart ") + whole(m.gap->distance);
  if (m.hits.empty()) return english ? "blended join" : "raccord fondu";
  std::string s = (english ? "join " : "raccord ") + whole(m.max_angle) + "°";
  if (m.knot) s += (english ? " · knot " : " · nœud ") + whole(m.knot->depth);
  return s;
}

// At 1000 units per em a knot counts from a depth of 4.
bool measure_suspect(const JoinMeasure& m, bool touching_group, double units_per_em) {
  if (m.ligature) return false;
  if (touching_group && m.gap && m.gap->distance > kLeastGap) return true;
  if (m.max_angle >= kSuspectAngle) return true;
  return m.knot && m.knot->depth >= kSuspectKnotFactor * units_per_em;
}

// Two touching out of four qualifies (4 <= 2 × 2), two out of five does not (5 > 4). Null measures
// are skipped.
std::set<GlyphGroup> collect_touching_groups(std::span<const GroupedMeasure> measures) {
  struct Count {
    std::size_t joins = 0;
    std::size_t touching = 0;
  };
  std::map<GlyphGroup, Count> counts;
  for (const GroupedMeasure& g : measures) {
    if (!g.measure || g.measure->ligature) continue;
    Count& c = counts[g.group];
    c.joins += 1;
    if (!g.measure->gap) c.touching += 1;
  }
  std::set<GlyphGroup> out;
  for (const auto& [group, c] : counts)
    if (c.joins >= 1 && c.joins <= 2 * c.touching) out.insert(group);
  return out;
}

}  // namespace tv
