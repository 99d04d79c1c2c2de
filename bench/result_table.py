#!/usr/bin/env python3
"""Prints one table from RESULT lines ("RESULT who what N median_ms frames"), ours and the
comparison programs' alike. Files may hold several rounds of the same cells: a cell shows the
median of its rounds. Ratios: each of our window rows against the fastest other window row at
that N, each of our surface rows against the fastest other surface RenderGeometry row."""
import collections
import statistics
import sys


def main(paths):
    cells = collections.OrderedDict()
    for path in paths:
        for line in open(path, encoding="utf-8", errors="replace"):
            p = line.split()
            if len(p) < 6 or p[0] != "RESULT":
                continue
            who, what, n, med = p[1], " ".join(p[2:-3]), int(p[-3]), float(p[-2])
            cells.setdefault((who, what), {}).setdefault(n, []).append(med)
    if not cells:
        print("no RESULT lines found")
        return 1
    table = {key: {n: statistics.median(v) for n, v in row.items()} for key, row in cells.items()}
    rounds = {key: {n: len(v) for n, v in row.items()} for key, row in cells.items()}
    ours = lambda who: who.startswith("cloudstepper")
    # The SFML and LOVE programs only run in a window (under the same Xvfb).
    group = lambda who: "window" if "(Xvfb)" in who or who in ("sfml", "love") else "surface"

    def reference(who, n):
        best = None
        for (w, what), row in table.items():
            if ours(w) or group(w) != group(who) or n not in row:
                continue
            if group(w) == "surface" and "RenderGeometry" not in what:
                continue
            if best is None or row[n] < best[0]:
                best = (row[n], w + " " + what)
        return best

    sprite_ns = sorted({n for (w, what), row in table.items() if "play scene" not in what
                        for n in row})
    print(f"{'who':36} {'what':30} " + " ".join(f"{'N=' + str(n):>10}" for n in sprite_ns)
          + "   rounds")
    for (who, what), row in table.items():
        if "play scene" in what:
            continue
        cells_text = " ".join(f"{row[n]:10.2f}" if n in row else f"{'-':>10}" for n in sprite_ns)
        r = max(rounds[(who, what)].values())
        print(f"{who:36} {what:30} {cells_text}   {r}")
    print("\nratios (ours / fastest other of the same kind; at most 1.0 in a window and 1.1 on "
          "the surface is the goal):")
    for (who, what), row in table.items():
        if not ours(who) or "play scene" in what:
            continue
        parts = []
        for n in sprite_ns:
            ref = reference(who, n)
            if n in row and ref:
                parts.append(f"N={n}: {row[n] / ref[0]:.2f} vs {ref[1]}")
        print(f"  {who} {what}: " + ("; ".join(parts) if parts else "no reference row"))
    play = [(k, v) for k, v in table.items() if "play scene" in k[1]]
    if play:
        print("\nplay scene mid-climb, median ms per frame (goal 8.3):")
        for (who, what), row in play:
            print(f"  {who:36} {what:30} {row[min(row)]:8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
