#include "core/ink/stroke_cache.h"

#include <bit>
#include <unordered_map>

#include "core/base/siphash.h"

namespace tv {
namespace {

constexpr std::size_t max_entries = 512;

std::unordered_map<std::uint64_t, std::vector<Contour>>& cache() {
  thread_local std::unordered_map<std::uint64_t, std::vector<Contour>> map;
  return map;
}

void put_f64(std::vector<std::uint8_t>& out, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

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
  return siphash13(bytes) ^ (for_build ? 1u : 0u);
}

std::optional<std::vector<Contour>> stroke_cache_get(std::uint64_t key) {
  const auto& map = cache();
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

void stroke_cache_put(std::uint64_t key, const std::vector<Contour>& contours) {
  auto& map = cache();
  if (map.size() > max_entries) map.clear();
  map.insert_or_assign(key, contours);
}

std::size_t stroke_cache_size() { return cache().size(); }

void stroke_cache_clear() { cache().clear(); }

}  // namespace tv
