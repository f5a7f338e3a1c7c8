#pragma once
// Operations of the application that other parts supply: the join-pair
// rows and the join measures. pending.cpp holds their interim forms, which
// do no work and claim none; each owner replaces its definitions there with
// the real ones.

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "control/links/glyph_groups.h"

namespace tv {

struct App;
struct FontSession;
struct JoinMeasure;

// Join-pair rows of a session: on, the glyph rows are set aside and the
// pair rows shown; off, the glyph rows come back.
void set_pairs_mode(FontSession& session, bool on);

// Join measures.
// The measure of one pair row at one master; null when the pair cannot be
// composed there.
std::shared_ptr<const JoinMeasure> measure_join_unit(const FontSession& session,
                                                     std::size_t row, std::size_t master);
// The verdict of a measured join, as the export names it, in the
// interface language.
std::string join_verdict_label(const JoinMeasure& measure, bool english);
// The join groups in which at least half of the measured non-ligature
// pairs touch.
std::set<GlyphGroup> collect_touching_groups(const App& app);

enum class Suspicion { Suspect, NotSuspect, NotMeasured };
// Whether the pair row is suspect at one of the shown masters.
Suspicion pair_suspect(const App& app, std::size_t row);

}  // namespace tv
