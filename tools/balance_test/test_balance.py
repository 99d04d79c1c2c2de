#!/usr/bin/python3
"""Builds the balance report from a small set of games and checks it: the page and every picture
it shows exist, and each number in its summary table is what the raw game lines say.

The numbers are recomputed here on their own (numpy for the percentiles, the enemy field's score
thresholds written out again), so a slip in the tool's arithmetic or in a band edge shows up.

    test_balance.py --tool tools/balance --work DIR --results FILE     a fixed set of lines
    test_balance.py --tool tools/balance --work DIR --binary EXE       a tiny real run
"""

import argparse
import json
import struct
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path

import numpy

ENEMY_ROW_EDGES = [0, 80, 120, 240, 600]
SPARSE_ROW_EDGES = [0, 180]
PICTURES = {"heights.png", "survival.png", "causes.png", "items.png", "rows.png", "time.png"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.images, self.cells = [], {}

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "img":
            self.images.append(attrs.get("src"))
        if tag == "td" and "data-key" in attrs:
            value = attrs["data-value"]
            self.cells[attrs["data-key"]] = None if value == "None" else float(value)


def png_size(path):
    data = path.read_bytes()[:24]
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def band(score, edges):
    return max(i for i, low in enumerate(edges) if score >= low)


def expected_cells(games):
    cells = {}
    for policy in dict.fromkeys(g["policy"] for g in games):
        mine = [g for g in games if g["policy"] == policy]
        heights = numpy.array([g["height"] for g in mine], dtype=float)
        seconds = numpy.array([g["seconds"] for g in mine], dtype=float)
        cells[f"{policy}.games"] = len(mine)
        for p in (10, 25, 50, 75, 90):
            cells[f"{policy}.height.p{p}"] = numpy.percentile(heights, p)
        cells[f"{policy}.height_mean"] = heights.mean()
        cells[f"{policy}.height_max"] = heights.max()
        for cause in ("enemy", "fall", "cap"):
            cells[f"{policy}.causes.{cause}"] = sum(g["cause"] == cause for g in mine)
        items = sum(g["items"] for g in mine)
        cells[f"{policy}.items"] = items
        cells[f"{policy}.items_per_100m"] = items / heights.sum() * 100 if heights.sum() else 0
        for p in (10, 50, 90):
            cells[f"{policy}.seconds.p{p}"] = numpy.percentile(seconds, p)
        cells[f"{policy}.seconds_total"] = seconds.sum()
        walls = [g["wall_seconds"] for g in mine if "wall_seconds" in g]
        if walls:
            cells[f"{policy}.wall_seconds_median"] = numpy.median(walls)
        for name, parity, edges in (("enemy_rows", 1, ENEMY_ROW_EDGES),
                                    ("sparse_rows", 0, SPARSE_ROW_EDGES)):
            rows = [r for g in mine for r in g["rows"] if r["row"] % 2 == parity]
            for i in range(len(edges)):
                inside = [r for r in rows if band(r["score"], edges) == i]
                cells[f"{policy}.{name}.{i}.rows"] = len(inside)
                cells[f"{policy}.{name}.{i}.enemies_mean"] = (
                    numpy.mean([r["enemies"] for r in inside]) if inside else None)
                if name == "sparse_rows":
                    cells[f"{policy}.{name}.{i}.item_share"] = (
                        numpy.mean([r["items"] > 0 for r in inside]) if inside else None)
    return cells


def check_report(out, games):
    page_path = out / "index.html"
    check(page_path.is_file(), f"no {page_path}")
    if not page_path.is_file():
        return
    page = Page()
    page.feed(page_path.read_text())
    shown = set(page.images)
    check(PICTURES <= shown, f"expected the page to show {sorted(PICTURES)}, got {sorted(shown)}")
    for src in shown:
        size = png_size(out / src)
        check(size is not None and size[0] > 100 and size[1] > 100,
              f"{src}: expected a PNG picture, got {size if size else 'no PNG'}")
    expected = expected_cells(games)
    for key, value in expected.items():
        if key not in page.cells:
            failures.append(f"{key}: expected {value} in the summary table, got no cell")
            continue
        got = page.cells[key]
        same = (got is None and value is None) or (
            got is not None and value is not None and abs(got - float(value)) <= 1e-9 * max(
                1.0, abs(float(value))))
        check(same, f"{key}: expected {value}, got {got}")
    extra = sorted(set(page.cells) - set(expected))
    check(not extra, f"cells nobody recomputed: {extra}")
    summary = json.loads((out / "summary.json").read_text())
    for policy in summary:
        check(summary[policy]["height"]["p50"] == page.cells.get(f"{policy}.height.p50"),
              f"{policy}: summary.json median {summary[policy]['height']['p50']} differs from "
              f"the page's {page.cells.get(f'{policy}.height.p50')}")


def read_lines(path):
    return [json.loads(line) for line in Path(path).read_text().splitlines() if line.strip()]


def bad_inputs(tool, work):
    cases = [("broken.jsonl", '{"policy":"random"', "broken.jsonl:1: not a JSON line"),
             ("short.jsonl", '{"seed":1,"policy":"random","seconds":1,"cause":"fall",'
                             '"items":0,"rows":[]}', "short.jsonl:1: no height"),
             ("empty.jsonl", "", "empty.jsonl: no games")]
    for name, text, message in cases:
        path = work / name
        path.write_text(text + "\n")
        done = subprocess.run([str(tool), "--from-results", str(path), "--out",
                               str(work / "bad")], capture_output=True, text=True)
        check(done.returncode == 1 and message in done.stderr,
              f"{name}: expected exit 1 and '{message}', got {done.returncode} "
              f"'{done.stderr.strip()}'")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--results")
    parser.add_argument("--binary")
    parser.add_argument("--resources")
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    out = work / "report"
    if args.results:
        command = [args.tool, "--from-results", args.results, "--out", str(out)]
    else:
        command = [args.tool, "--binary", args.binary, "--games", "2", "--max-frames", "1800",
                   "--out", str(out)]
        if args.resources:
            command += ["--resources", args.resources]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        print(f"{' '.join(command)} exited {done.returncode}:\n{done.stderr}")
        return 1
    games = read_lines(out / "results.jsonl")
    if args.results:
        check(games == read_lines(args.results),
              "results.jsonl in the report differs from the lines it was built from")
        bad_inputs(Path(args.tool), work)
    else:
        runs = sorted((g["policy"], g["seed"]) for g in games)
        want = sorted((p, s) for p in ("random", "lookahead") for s in (1, 2))
        check(runs == want, f"expected games {want}, got {runs}")
        check("left ~" in done.stderr, f"expected a progress line, got '{done.stderr.strip()}'")
    check_report(out, games)
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"{len(games)} games checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
