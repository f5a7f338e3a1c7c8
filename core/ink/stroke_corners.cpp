#include "core/ink/stroke_corners.h"

#include <algorithm>

namespace tv {

std::vector<CornerList> collect_stroke_corners(const std::vector<Contour>& contours) {
  std::vector<CornerList> out;
  for (const Contour& c : contours) {
    if (!c.closed) out.push_back(find_stroke_corners(c));
  }
  return out;
}

std::vector<CornerList> merge_corner_lists(std::vector<CornerList> a, const std::vector<CornerList>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    a[i].insert(a[i].end(), b[i].begin(), b[i].end());
    std::sort(a[i].begin(), a[i].end());
    a[i].erase(std::unique(a[i].begin(), a[i].end()), a[i].end());
  }
  return a;
}

std::vector<CornerList> shared_stroke_corners(const std::map<std::string, Layer>& layers) {
  std::optional<std::vector<CornerList>> running;
  for (const auto& [name, layer] : layers) {
    if (!layer.ink) continue;
    std::vector<CornerList> own = collect_stroke_corners(layer.contours);
    if (!running) {
      running = std::move(own);
    } else if (own.size() != running->size()) {
      return {};
    } else {
      running = merge_corner_lists(std::move(*running), own);
    }
  }
  return running ? std::move(*running) : std::vector<CornerList>{};
}

}  // namespace tv
