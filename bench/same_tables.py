#!/usr/bin/python3
"""Whether two builds of a font hold the same tables, as fontTools reads
them: each table's compiled bytes compared, the head table's dates and
checksum left out (they say when a build ran, not what it built); for a
table that differs, the first glyph or field that does.

    /usr/bin/python3 bench/same_tables.py A.ttf B.ttf

Exits 0 when every table is the same, 1 otherwise.
"""
import sys

from fontTools.ttLib import TTFont


def table_bytes(font, tag):
    if tag == "head":
        head = font["head"]
        saved = head.created, head.modified, head.checkSumAdjustment
        head.created = head.modified = head.checkSumAdjustment = 0
        data = head.compile(font)
        head.created, head.modified, head.checkSumAdjustment = saved
        return data
    return font.reader[tag] if font.reader and tag in font.reader else font[tag].compile(font)


def first_difference(a, b, tag):
    if tag in ("glyf", "gvar"):
        for name in a.getGlyphOrder():
            if tag == "glyf":
                ga, gb = a["glyf"][name], b["glyf"][name]
                if ga.compile(a["glyf"]) != gb.compile(b["glyf"]):
                    return f"glyph {name}"
            else:
                va, vb = a["gvar"].variations.get(name), b["gvar"].variations.get(name)
                if repr(va) != repr(vb):
                    return f"variations of {name}"
    table_a, table_b = a[tag], b[tag]
    for key in sorted(set(vars(table_a)) | set(vars(table_b))):
        if key.startswith("_") or key in ("tableTag", "reader"):
            continue
        if repr(getattr(table_a, key, None)) != repr(getattr(table_b, key, None)):
            return f"field {key}"
    return "the compiled bytes"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    a, b = TTFont(sys.argv[1]), TTFont(sys.argv[2])
    same = True
    if a.getGlyphOrder() != b.getGlyphOrder():
        print("glyph orders differ")
        same = False
    tags = sorted(set(a.keys()) | set(b.keys()))
    for tag in tags:
        if tag == "GlyphOrder":
            continue
        if tag not in a or tag not in b:
            print(f"{tag}: only in {'the first' if tag in a else 'the second'}")
            same = False
            continue
        if table_bytes(a, tag) != table_bytes(b, tag):
            print(f"{tag}: differs ({first_difference(a, b, tag)})")
            same = False
    print("same tables" if same else "tables differ")
    return 0 if same else 1


sys.exit(main())
