#!/usr/bin/env python3
"""Writes the corpus of fuzz/folder_session.cpp from the project's fixtures:
one byte of kind (0 UFO, 1 designspace with its UFOs, 2 Glyphs package),
then each file as one byte of name length, the name, two bytes
(little-endian) of size and the bytes."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
fixtures = os.path.join(here, "..", "..", "tests", "fixtures")
out = os.path.join(here, "folder_session")


def archive(kind, folder, rename=lambda p: p):
    blob = bytes([kind])
    for root, _, files in sorted(os.walk(folder)):
        for f in sorted(files):
            path = os.path.join(root, f)
            name = rename(os.path.relpath(path, folder)).encode()
            data = open(path, "rb").read()
            if len(name) > 255 or len(data) > 65535:
                sys.exit(f"{path}: too large for the archive")
            blob += bytes([len(name)]) + name + struct.pack("<H", len(data)) + data
    return blob


def main():
    os.makedirs(out, exist_ok=True)
    cases = {
        "counter-ufo": archive(0, os.path.join(fixtures, "ufo", "Counter.ufo")),
        "light-ufo": archive(0, os.path.join(fixtures, "ufo", "sparse", "Light.ufo")),
        "sparse-designspace": archive(
            1, os.path.join(fixtures, "ufo", "sparse"),
            lambda p: "f.designspace" if p == "Sparse.designspace" else p),
        "pair3-glyphspackage": archive(2, os.path.join(fixtures, "glyphs", "Pair3.glyphspackage")),
    }
    for name, blob in cases.items():
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(blob)


main()
