#!/usr/bin/python3
# fontTools reading a compiled font and drawing every glyph with a pen: the
# peer of a screenshot run of the same font (bench_screenshot_start).
# usage: fonttools_draw.py FONT
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
glyphs = font.getGlyphSet()
segments = 0
for name in font.getGlyphOrder():
    pen = RecordingPen()
    glyphs[name].draw(pen)
    segments += len(pen.value)
print(f"{len(font.getGlyphOrder())} glyphs, {segments} pen calls")
