#!/usr/bin/python3
"""fontmake building one source again and again inside one Python process,
for bench/build: the peer of our in-process build, the start of Python and
the import of fontmake left out of the times.

    /usr/bin/python3 bench/fontmake_in_process.py SOURCE OUTDIR RUNS variable|static

Each run builds as `fontmake ... --keep-overlaps` does: it reads the source
(designspace, UFO or Glyphs file), compiles and writes its font into OUTDIR.
Prints one time in seconds a line; exits 1 when a run fails.
"""
import logging
import sys
import time

from fontmake.font_project import FontProject


def main():
    source, out, runs, kind = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    logging.disable(logging.CRITICAL)
    output = ("variable",) if kind == "variable" else ("ttf",)
    lower = source.lower()
    for _ in range(runs):
        project = FontProject()
        start = time.perf_counter()
        if lower.endswith(".designspace"):
            project.run_from_designspace(source, output=output, output_dir=out, remove_overlaps=False)
        elif lower.endswith((".glyphs", ".glyphspackage")):
            project.run_from_glyphs(source, output=output, output_dir=out, remove_overlaps=False)
        else:
            project.run_from_ufos([source], output=output, output_dir=out, remove_overlaps=False)
        print(f"{time.perf_counter() - start:.6f}", flush=True)


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # the bench says fontmake failed
        print(f"fontmake: {e}", file=sys.stderr)
        sys.exit(1)
