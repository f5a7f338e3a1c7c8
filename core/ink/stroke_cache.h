#pragma once
// The fitted outline of each stroke, kept per thread under a hash of the
// stroke's brush and nodes, so that inking an unchanged stroke again costs
// one hash and one copy. No lock: every thread sees only its own entries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/brush.h"
#include "core/model/contour.h"

namespace tv {

// SipHash-1-3 (zero key) of the brush's name, nib and shape numbers and of
// the contour's nodes, by their exact bits; XOR 1 when `for_build`. The
// brush's smoothing and melt do not change the outline of one stroke and
// are left out.
std::uint64_t stroke_key(const Contour& stroke, const Brush& brush, bool for_build);

// A copy of the contours stored under the key on this thread, or none.
std::optional<std::vector<Contour>> stroke_cache_get(std::uint64_t key);

// Stores a copy under the key on this thread, replacing what was there. A
// map that holds more than 512 entries is emptied whole first.
void stroke_cache_put(std::uint64_t key, const std::vector<Contour>& contours);

// The key of a whole inked layer: the layer brush's melt and width, every
// stroke's key (made with the brush it is inked with) and every closed
// contour's nodes, by their exact bits and in order; XOR 1 when `for_build`.
// `stroke_keys` holds the open contours' keys in contour order.
std::uint64_t inked_layer_key(const std::vector<Contour>& contours,
                              const std::vector<std::uint64_t>& stroke_keys, const Brush& layer_brush,
                              bool for_build);

// The same per-thread storage for the united contours of whole layers, so
// that inking an unchanged layer again also skips the layer's union.
std::optional<std::vector<Contour>> layer_cache_get(std::uint64_t key);
void layer_cache_put(std::uint64_t key, const std::vector<Contour>& contours);

// This thread's entry count, and emptying both maps (for measurements).
std::size_t stroke_cache_size();
void stroke_cache_clear();

}  // namespace tv
