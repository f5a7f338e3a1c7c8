/*
 * Keeps computed contours in two per-thread maps, one for single strokes and one for whole layers,
 * under 64-bit hashes of what they were made from. A caller builds a key, asks the matching get,
 * and on a miss computes the contours and puts them under the same key. A hit is judged by the key
 * alone, so any input that changes the result must be hashed into it.
 */
#include "core/ink/stroke_cache.h"

#include <bit>
#include <unordered_map>

#include "core/base/siphash.h"

namespace tv {
namespace {

constexpr std::size_t max_entries = 512;

using ContourMap = std::unordered_map<std::uint64_t, std::vector<Contour>>;

ContourMap& cache() {
  thread_local ContourMap map;
  return map;
}

ContourMap& layer_cache() {
  thread_local ContourMap map;
  return map;
}

std::optional<std::vector<Contour>> get(const ContourMap& map, std::uint64_t key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// The size is tested before the insert, so a map can reach 513 entries; the next put, even of a
// key already held, empties it first.
void put(ContourMap& map, std::uint64_t key, const std::vector<Contour>& contours) {
  if (map.size() > max_entries) map.clear();
  map.insert_or_assign(key, contours);
}

// Lowest byte first by shifting, so the bytes do not depend on the machine's order. Equality is by
// bits: 0.0 and -0.0 give different keys.
void put_f64(std::vector<std::uint8_t>& out, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Values must stay within two bits, since the layer key packs flags from 4 upwards beside them.
std::uint8_t kind_byte(NodeKind k) {
  switch (k) {
    case NodeKind::Move: return 0;
    case NodeKind::Line: return 1;
    case NodeKind::Curve: return 2;
    case NodeKind::Off: return 3;
  }
  return 1;
}

}  // namespace

std::uint64_t stroke_key(const Contour& stroke, const Brush& brush, bool for_build) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(brush.name.size() + 50 + stroke.nodes.size() * 33);
  bytes.insert(bytes.end(), brush.name.begin(), brush.name.end());
  // Ends the name, whose length varies, with a byte that UTF-8 text cannot contain.
  bytes.push_back(0xFF);
  bytes.push_back(brush.nib == Nib::Round ? 1 : 0);
  for (double v : {brush.min, brush.max, brush.gamma, brush.taper, brush.angle, brush.edge}) put_f64(bytes, v);
  bytes.push_back(stroke.closed ? 1 : 0);
  for (const Node& n : stroke.nodes) {
    put_f64(bytes, n.x);
    put_f64(bytes, n.y);
    put_f64(bytes, n.w.value_or(-1.0));
    put_f64(bytes, n.cap.value_or(-1000.0));
    bytes.push_back(kind_byte(n.kind));
  }
  // Flipping the lowest bit keeps build and display results of one stroke apart.
  return siphash13(bytes) ^ (for_build ? 1u : 0u);
}

std::uint64_t inked_layer_key(const std::vector<Contour>& contours,
                              const std::vector<std::uint64_t>& stroke_keys, const Brush& layer_brush,
                              bool for_build) {
  std::vector<std::uint8_t> bytes;
  // The stroke key leaves melt out, so changing it alone gives a new layer key while the stroke
  // entries still match.
  put_f64(bytes, layer_brush.melt);
  put_f64(bytes, layer_brush.max);
  std::size_t stroke = 0;
  for (const Contour& c : contours) {
    if (!c.closed) {
      bytes.push_back('S');
      const std::uint64_t key = stroke < stroke_keys.size() ? stroke_keys[stroke] : 0;
      ++stroke;
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(key >> (8 * i)));
      continue;
    }
    // A closed contour is kept as it is when the union fails: every field
    // of its nodes can reach the result.
    bytes.push_back('C');
    put_f64(bytes, static_cast<double>(c.nodes.size()));
    for (const Node& n : c.nodes) {
      put_f64(bytes, n.x);
      put_f64(bytes, n.y);
      put_f64(bytes, n.w.value_or(-1.0));
      put_f64(bytes, n.cap.value_or(-1000.0));
      // A smooth Line node with a width and no cap or star gives 1 + 4 + 16 = 21; the last two
      // flags tell an absent value from a real -1 or -1000.
      bytes.push_back(static_cast<std::uint8_t>(kind_byte(n.kind) | (n.smooth ? 4 : 0) | (n.star ? 8 : 0) |
                                                (n.w ? 16 : 0) | (n.cap ? 32 : 0)));
    }
  }
  return siphash13(bytes) ^ (for_build ? 1u : 0u);
}

std::optional<std::vector<Contour>> stroke_cache_get(std::uint64_t key) { return get(cache(), key); }

void stroke_cache_put(std::uint64_t key, const std::vector<Contour>& contours) { put(cache(), key, contours); }

std::optional<std::vector<Contour>> layer_cache_get(std::uint64_t key) { return get(layer_cache(), key); }

void layer_cache_put(std::uint64_t key, const std::vector<Contour>& contours) {
  put(layer_cache(), key, contours);
}

std::size_t stroke_cache_size() { return cache().size(); }

// Empties the calling thread's maps only.
void stroke_cache_clear() {
  cache().clear();
  layer_cache().clear();
}

}  // namespace tv
