#!/usr/bin/python3
"""Names the tables of two fonts whose data differ, "head" compared with its
dates and checksum adjustment cleared, one a line, and "head bounds" when
the font's bounding boxes differ:
    table_differences.py FONT FONT"""
import sys

from fontTools.ttLib import TTFont


def data(font, tag):
    raw = bytearray(font.reader[tag])
    if tag == "head":
        raw[8:12] = bytes(4)  # checkSumAdjustment
        raw[20:36] = bytes(16)  # created, modified
    return bytes(raw)


a, b = TTFont(sys.argv[1]), TTFont(sys.argv[2])
for tag in sorted(set(a.reader.keys()) | set(b.reader.keys())):
    if tag not in a.reader or tag not in b.reader or data(a, tag) != data(b, tag):
        print(tag)
if "head" in a.reader and "head" in b.reader and data(a, "head")[36:44] != data(b, "head")[36:44]:
    print("head bounds")
