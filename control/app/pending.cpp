// Interim forms of the operations declared in pending.h, until their owners
// land. None of them pretends: joins mode shows no pair, nothing is
// measured.

#include "control/app/pending.h"

#include "control/app/app.h"
#include "control/source/session.h"

namespace tv {

// The session's own form builds its pairs from the font's letters; until
// the pair lists exist, joins mode shows no pair at all.
void set_pairs_mode(FontSession& session, bool on) {
  if (on == session.pairs.has_value()) return;
  if (on) {
    JoinPairData data;
    data.glyph_rows = std::move(session.rows);
    data.glyph_row_by_name = std::move(session.row_by_name);
    session.rows.clear();
    session.row_by_name.clear();
    session.pairs = std::move(data);
  } else {
    session.rows = std::move(session.pairs->glyph_rows);
    session.row_by_name = std::move(session.pairs->glyph_row_by_name);
    session.pairs.reset();
  }
}

std::shared_ptr<const JoinMeasure> measure_join_unit(const FontSession&, std::size_t,
                                                     std::size_t) {
  return nullptr;
}

// No measure exists before the measuring lands, so this is never reached
// with one; an empty label leaves `mesure` out of the export.
std::string join_verdict_label(const JoinMeasure&, bool) { return {}; }

std::set<GlyphGroup> collect_touching_groups(const App&) { return {}; }

Suspicion pair_suspect(const App&, std::size_t) { return Suspicion::NotMeasured; }

}  // namespace tv
