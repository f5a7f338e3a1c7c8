#!/usr/bin/python3
"""Writes Specimen.tarvenel, the sample font that `make run` opens: a few
geometric letters at two masters (Light and Bold) on one weight axis."""
import json
import sys

K = 0.5523  # cubic handle length of a quarter circle


def rect(x0, y0, x1, y1):
    # counter-clockwise, like every outer contour here
    return {"nodes": [[x0, y0, "Line"], [x1, y0, "Line"], [x1, y1, "Line"], [x0, y1, "Line"]],
            "closed": True}


def ellipse(cx, cy, rx, ry, clockwise=False):
    pts = [(cx + rx, cy), (cx, cy + ry), (cx - rx, cy), (cx, cy - ry)]
    if clockwise:
        pts = [pts[0], pts[3], pts[2], pts[1]]
    nodes = []
    for i, (x, y) in enumerate(pts):
        nx, ny = pts[(i + 1) % 4]
        # handles leave each point along the tangent towards the next one
        h1 = (x + (nx - cx if x == cx else 0) * K, y + (ny - cy if y == cy else 0) * K)
        h2 = (nx + (x - cx if nx == cx else 0) * K, ny + (y - cy if ny == cy else 0) * K)
        nodes.append([round(x), round(y), "Curve" if i else "Line"])
        nodes.append([round(h1[0]), round(h1[1]), "Off"])
        nodes.append([round(h2[0]), round(h2[1]), "Off"])
    nodes[0][2] = "Curve"
    return {"nodes": nodes, "closed": True}


def arch(x0, x1, y0, top, stem, bar):
    """The shoulder of an n: a band over the top of a half ellipse, drawn
    counter-clockwise (inner curve left to right, outer one back)."""
    cx, ry = (x0 + x1) / 2, top - y0
    rx, irx, iry = (x1 - x0) / 2, (x1 - x0) / 2 - stem, ry - bar
    def quarter(ax, ay, bx, by, horizontal_first):
        # from (ax, ay) to (bx, by) along a quarter ellipse
        if horizontal_first:  # leaves horizontally, arrives vertically
            return [[ax + (bx - ax) * K, ay, "Off"], [bx, by - (by - ay) * K, "Off"], [bx, by, "Curve"]]
        return [[ax, ay + (by - ay) * K, "Off"], [bx - (bx - ax) * K, by, "Off"], [bx, by, "Curve"]]
    nodes = [[x0, y0, "Line"], [x0 + stem, y0, "Line"]]
    nodes += quarter(x0 + stem, y0, cx, y0 + iry, False)
    nodes += quarter(cx, y0 + iry, x1 - stem, y0, True)
    nodes += [[x1, y0, "Line"]]
    nodes += quarter(x1, y0, cx, top, False)
    nodes += quarter(cx, top, x0, y0, True)
    nodes[-1][2] = "Curve"
    nodes.pop()  # the contour closes on its first point
    nodes[0][2] = "Curve"
    return {"nodes": [[round(x, 1), round(y, 1), k] for x, y, k in nodes], "closed": True}


def ring(cx, cy, rx, ry, stroke):
    return [ellipse(cx, cy, rx, ry), ellipse(cx, cy, rx - stroke, ry - stroke, clockwise=True)]


def glyphs_at(stem, bar):
    """Outlines of every glyph for one master: stem is the vertical stroke,
    bar the horizontal one."""
    g = {}
    g["space"] = (250, [])
    g["H"] = (640, [rect(70, 0, 70 + stem, 700), rect(570 - stem, 0, 570, 700),
                    rect(70, 330, 570, 330 + bar)])
    g["O"] = (720, ring(360, 350, 300, 360, stem))
    g["I"] = (140 + stem, [rect(70, 0, 70 + stem, 700)])
    g["o"] = (560, ring(280, 250, 230, 260, stem * 0.9))
    g["n"] = (560, [rect(60, 0, 60 + stem, 320), rect(500 - stem, 0, 500, 300),
                    arch(60, 500, 300, 500, stem, bar)])
    g["i"] = (120 + stem, [rect(60, 0, 60 + stem, 500),
                           ellipse(60 + stem / 2, 640, stem * 0.7, stem * 0.7)])
    g["l"] = (120 + stem, [rect(60, 0, 60 + stem, 740)])
    g["period"] = (120 + stem, [ellipse(60 + stem / 2, stem * 0.7, stem * 0.7, stem * 0.7)])
    return g


CODES = {"space": 32, "H": 72, "O": 79, "I": 73, "o": 111, "n": 110, "i": 105, "l": 108,
         "period": 46}


def font():
    masters = [("light", "Light", 300, 40, 34), ("bold", "Bold", 700, 120, 90)]
    per_master = {mid: glyphs_at(stem, bar) for mid, _, _, stem, bar in masters}
    glyphs = []
    for name, code in CODES.items():
        layers = {}
        for mid, *_ in masters:
            width, contours = per_master[mid][name]
            layers[mid] = {"width": round(width), "contours": contours}
        glyphs.append({"name": name, "unicodes": [code], "export": True, "layers": layers})
    return {
        "format": "tarvenel/1",
        "info": {"family": "Specimen", "upm": 1000, "version_major": 1, "version_minor": 0,
                 "description": "The sample font of Tarvenel Control", "license": "CC0"},
        "axes": [{"tag": "wght", "name": "Weight", "min": 300, "default": 300, "max": 700}],
        "masters": [{"id": mid, "name": name, "location": {"wght": w}, "ascender": 750,
                     "descender": -250, "x_height": 500, "cap_height": 700}
                    for mid, name, w, _, _ in masters],
        "glyphs": glyphs,
    }


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "Specimen.tarvenel"
    with open(out, "w") as f:
        json.dump(font(), f, indent=1)
        f.write("\n")
