/*
 * Measures how a pair joins at one master and judges rows from the stored measures. These are kept
 * by the caller under row and master; the touching groups are derived from them and then read by
 * pair_suspect, so they must be collected again after new measures for the verdicts to follow.
 */
#include "control/app/joins.h"

#include <vector>

#include "control/app/app.h"
#include "control/links/join_verdicts.h"
#include "control/source/shaping.h"

namespace tv {

std::shared_ptr<const JoinMeasure> measure_join_unit(const FontSession& session,
                                                     std::size_t row, std::size_t master) {
  const std::optional<PairOutlines> o = pair_outlines(session, row, master);
  // The slices in housekeeping.cpp do not store a null, so the pair stays unmeasured at this
  // master.
  if (!o) return nullptr;
  if (o->ligature) return std::make_shared<const JoinMeasure>(ligature_measure());
  return std::make_shared<const JoinMeasure>(
      analyze_join(o->first, o->second, session.units_per_em));
}

std::set<GlyphGroup> collect_touching_groups(const App& app) {
  if (!app.source) return {};
  std::vector<GroupedMeasure> grouped;
  grouped.reserve(app.join_measures.size());
  for (const auto& [key, measure] : app.join_measures) {
    // A row number past the present source's rows has no group to give.
    if (key.first >= app.source->rows.size()) continue;
    grouped.push_back({app.source->rows[key.first].group, measure.get()});
  }
  return collect_touching_groups(grouped);
}

Suspicion pair_suspect(const App& app, std::size_t row) {
  if (!app.source || app.join_measures.empty() || row >= app.source->rows.size())
    return Suspicion::NotMeasured;
  const bool touching = app.touching_groups.count(app.source->rows[row].group) > 0;
  bool found = false;
  for (std::size_t m : shown_masters(app)) {
    const auto it = app.join_measures.find({row, m});
    if (it == app.join_measures.end() || !it->second) continue;
    found = true;
    if (measure_suspect(*it->second, touching, app.source->units_per_em)) return Suspicion::Suspect;
  }
  // One measured master is enough: with three shown and one measured without suspicion, the answer
  // is NotSuspect.
  return found ? Suspicion::NotSuspect : Suspicion::NotMeasured;
}

std::size_t count_suspect_pairs(const App& app) {
  std::size_t n = 0;
  for (std::size_t row : app.list) {
    if (app.group_filter && (!app.source || row >= app.source->rows.size() ||
                             app.source->rows[row].group != *app.group_filter))
      continue;
    n += pair_suspect(app, row) == Suspicion::Suspect;
  }
  return n;
}

}  // namespace tv
