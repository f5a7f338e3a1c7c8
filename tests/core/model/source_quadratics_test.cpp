#include "core/model/source_quadratics.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/model/layer.h"

namespace tv {
namespace source_quadratics_test {
namespace {

std::vector<Contour> triangle() {
  Contour c;
  c.closed = true;
  for (auto [x, y, kind] : {std::tuple{0.0, 0.0, NodeKind::Line}, {100.0, 0.0, NodeKind::Line},
                            {50.0, 80.0, NodeKind::Off}, {50.0, 90.0, NodeKind::Off}, {0.0, 50.0, NodeKind::Curve}}) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    c.nodes.push_back(n);
  }
  return {c};
}

// Any change a rule, a decomposition or an interpolation can make to the
// contours changes the fingerprint: the kept quadratics are then stale.
TEST(ContoursFingerprint, ChangesWithEveryChangeOfTheContours) {
  const std::vector<std::function<void(std::vector<Contour>&)>> changes{
      [](auto& c) { c[0].nodes[2].x += 1e-9; },
      [](auto& c) { c[0].nodes[4].y = -c[0].nodes[4].y; },
      [](auto& c) { c[0].nodes[1].kind = NodeKind::Curve; },
      [](auto& c) { c[0].nodes[0].smooth = true; },
      [](auto& c) { c[0].closed = false; },
      [](auto& c) { c[0].nodes.pop_back(); },
      [](auto& c) { std::rotate(c[0].nodes.begin(), c[0].nodes.begin() + 1, c[0].nodes.end()); },
      [](auto& c) { c.push_back(c[0]); },
      [](auto& c) { c.push_back(Contour{}); },
      [](auto& c) { c[0].nodes[3].w = 1.0; },
      [](auto& c) { c[0].ink = Brush{}; },
  };
  const std::uint64_t base = contours_fingerprint(triangle());
  EXPECT_EQ(contours_fingerprint(triangle()), base);
  std::set<std::uint64_t> seen{base};
  for (std::size_t i = 0; i < changes.size(); ++i) {
    std::vector<Contour> c = triangle();
    changes[i](c);
    EXPECT_TRUE(seen.insert(contours_fingerprint(c)).second) << i;
  }
}

// Layers that draw the same are equal whatever they keep of their source.
TEST(KeptQuadratics, LeaveLayerEqualityToTheDrawing) {
  Layer a;
  a.contours = triangle();
  Layer b = a;
  b.source_quadratics.kept = std::make_shared<SourceQuadratics>();
  EXPECT_EQ(a, b);
  b.contours[0].nodes[0].x = 1;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace source_quadratics_test
}  // namespace tv
