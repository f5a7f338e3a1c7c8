#pragma once
// Joins mode of a session: the glyph rows set aside and one row per letter
// pair shown, named "n→o"; switching back restores the glyph rows exactly.

#include "control/source/session.h"

namespace tv {

// Nothing happens when the session is already in that mode, so a repeated
// switch-on keeps its pairs and cached layouts. Character look-ups keep
// answering for glyphs in both modes.
void set_pairs_mode(FontSession& session, bool on);

// The row of one pair: "{first}→{second}", its two characters and group.
SessionItem pair_row(const JoinPair& pair);

}  // namespace tv
