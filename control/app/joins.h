#pragma once
// The join measures of the joins mode as the application keeps them: one
// pair row at one master measured at a time, the touching groups over all
// measures, and whether a pair row is suspect at the shown masters.

#include <cstddef>
#include <memory>
#include <set>

#include "control/links/glyph_groups.h"
#include "control/links/join_measure.h"

namespace tv {

struct App;
struct FontSession;

// The measure of one pair row at one master: the ligature measure for a pair
// shaped into one glyph; null when the pair cannot be composed there.
std::shared_ptr<const JoinMeasure> measure_join_unit(const FontSession& session,
                                                     std::size_t row, std::size_t master);

// The join groups in which at least half of the measured non-ligature
// pairs touch, over every measure of the application.
std::set<GlyphGroup> collect_touching_groups(const App& app);

enum class Suspicion { Suspect, NotSuspect, NotMeasured };
// Suspect at one of the shown masters; not measured at any of them yet.
Suspicion pair_suspect(const App& app, std::size_t row);

// The suspect rows of the current list, within the group filter.
std::size_t count_suspect_pairs(const App& app);

}  // namespace tv
