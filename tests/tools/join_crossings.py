#!/usr/bin/python3
"""The crossings of two placed glyphs of a compiled font, found from
fontTools' outlines alone: each curve cut into fine pieces, every pair of
pieces of the two letters intersected, the angle taken between the curves'
own tangents there, and the crossing counted as seen when white (outside
both letters) lies within 1.5 units of it.

usage: join_crossings.py FONT NAME,X,Y,SECOND [NAME,X,Y,SECOND ...]
prints one line per seen crossing: x y angle (degrees, 0 to 90)."""

import math
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

PIECES = 96  # per curve: pieces within a few hundredths of a unit


class Segments(BasePen):
    """Each segment as a polynomial point and derivative function."""

    def __init__(self, glyphset, dx, dy):
        super().__init__(glyphset)
        self.dx, self.dy = dx, dy
        self.segments = []  # (point(t), derivative(t), is_line)
        self.contours = []  # flattened closed polygons, for the winding

    def _p(self, p):
        return (p[0] + self.dx, p[1] + self.dy)

    def _moveTo(self, p):
        self.start = self.cur = self._p(p)
        self.contours.append([self.cur])

    def _lineTo(self, p):
        a, b = self.cur, self._p(p)
        self.segments.append((lambda t, a=a, b=b: (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t),
                              lambda t, a=a, b=b: (b[0] - a[0], b[1] - a[1]), True))
        self.contours[-1].append(b)
        self.cur = b

    def _curveToOne(self, c1, c2, p):
        p0, p1, p2, p3 = self.cur, self._p(c1), self._p(c2), self._p(p)

        def at(t):
            u = 1 - t
            return tuple(u * u * u * p0[i] + 3 * u * u * t * p1[i] + 3 * u * t * t * p2[i] + t * t * t * p3[i]
                         for i in range(2))

        def d(t):
            u = 1 - t
            return tuple(3 * u * u * (p1[i] - p0[i]) + 6 * u * t * (p2[i] - p1[i]) + 3 * t * t * (p3[i] - p2[i])
                         for i in range(2))

        self.segments.append((at, d, False))
        for k in range(1, PIECES + 1):
            self.contours[-1].append(at(k / PIECES))
        self.cur = p3

    def _qCurveToOne(self, c, p):
        p0, p1, p2 = self.cur, self._p(c), self._p(p)

        def at(t):
            u = 1 - t
            return tuple(u * u * p0[i] + 2 * u * t * p1[i] + t * t * p2[i] for i in range(2))

        def d(t):
            return tuple(2 * (1 - t) * (p1[i] - p0[i]) + 2 * t * (p2[i] - p1[i]) for i in range(2))

        self.segments.append((at, d, False))
        for k in range(1, PIECES + 1):
            self.contours[-1].append(at(k / PIECES))
        self.cur = p2

    def _closePath(self):
        if self.cur != self.start:
            self._lineTo((self.start[0] - self.dx, self.start[1] - self.dy))
        self.cur = self.start

    _endPath = _closePath


def winding(p, contours):
    w = 0
    x, y = p
    for poly in contours:
        n = len(poly)
        for k in range(n):
            a, b = poly[k], poly[(k + 1) % n]
            s = (b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])
            if a[1] <= y:
                if b[1] > y and s > 0:
                    w += 1
            elif b[1] <= y and s < 0:
                w -= 1
    return w


def pieces(segment, si):
    at, d, line = segment
    n = 1 if line else PIECES
    pts = [at(k / n) for k in range(n + 1)]
    return [(pts[k], pts[k + 1], si, k / n, 1 / n) for k in range(n)]


def box_of(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def meet(a, b):
    return not (b[0] > a[2] or b[2] < a[0] or b[1] > a[3] or b[3] < a[1])


def crossings(seg1, seg2):
    # Only the pieces of segments whose boxes meet are intersected.
    p1 = [pieces(s, i) for i, s in enumerate(seg1)]
    p2 = [pieces(s, i) for i, s in enumerate(seg2)]
    boxes1 = [box_of([q[0] for q in ps] + [ps[-1][1]]) for ps in p1]
    boxes2 = [box_of([q[0] for q in ps] + [ps[-1][1]]) for ps in p2]
    found = []
    for i, ps1 in enumerate(p1):
        for j, ps2 in enumerate(p2):
            if not meet(boxes1[i], boxes2[j]):
                continue
            for a0, a1, sa, ta, ha in ps1:
                ba = box_of([a0, a1])
                for b0, b1, sb, tb, hb in ps2:
                    if not meet(ba, box_of([b0, b1])):
                        continue
                    ex, ey = a1[0] - a0[0], a1[1] - a0[1]
                    fx, fy = b1[0] - b0[0], b1[1] - b0[1]
                    c = ex * fy - ey * fx
                    if abs(c) < 1e-12:
                        continue
                    dx, dy = b0[0] - a0[0], b0[1] - a0[1]
                    s = (dx * fy - dy * fx) / c
                    r = (dx * ey - dy * ex) / c
                    if 0 <= s <= 1 and 0 <= r <= 1:
                        found.append(((a0[0] + ex * s, a0[1] + ey * s), (sa, ta + s * ha), (sb, tb + r * hb)))
    return found


def main():
    font = TTFont(sys.argv[1])
    glyphset = font.getGlyphSet()
    letters = [Segments(glyphset, 0, 0), Segments(glyphset, 0, 0)]
    for spec in sys.argv[2:]:
        name, x, y, second = spec.rsplit(",", 3)
        pen = Segments(glyphset, float(x), float(y))
        glyphset[name].draw(pen)
        letter = letters[1 if second == "1" else 0]
        letter.segments += pen.segments
        letter.contours += pen.contours
    seen = []
    for point, (sa, ua), (sb, ub) in crossings(letters[0].segments, letters[1].segments):
        if any(math.hypot(point[0] - q[0], point[1] - q[1]) < 1e-6 for q, _ in seen):
            continue  # one crossing found on two pieces that share an end
        white = False
        for k in range(360):
            t = 2 * math.pi * k / 360
            probe = (point[0] + 1.5 * math.cos(t), point[1] + 1.5 * math.sin(t))
            if winding(probe, letters[0].contours) == 0 and winding(probe, letters[1].contours) == 0:
                white = True
                break
        if not white:
            continue
        d1 = letters[0].segments[sa][1](ua)
        d2 = letters[1].segments[sb][1](ub)
        cos = abs(d1[0] * d2[0] + d1[1] * d2[1]) / (math.hypot(*d1) * math.hypot(*d2))
        seen.append((point, math.degrees(math.acos(min(cos, 1.0)))))
    for (x, y), angle in seen:
        print(f"{x:.4f} {y:.4f} {angle:.4f}")


if __name__ == "__main__":
    main()
