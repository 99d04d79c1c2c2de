#!/usr/bin/env python3
"""Pinned outputs of seeded runs, so a change in random-number use or timing cannot pass unseen
just because two runs of the same build agree with each other.

  tests/pins/pins.py check  --binary build/desktop/cloudstepper --resources build/Resources
  tests/pins/pins.py update --binary build/desktop/cloudstepper --resources build/Resources

`check` exits 1 naming each pin that moved; `update` rewrites tests/pins/pinned.json, for a
change that is meant to move them (say which and why in its commit message).
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys
import tempfile

PINS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pinned.json")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Column letters of the enemy field: an enemy, a super item, an empty cell.
ENEMY_ROWS_SCRIPT = """seed 5
frames 30
tap-node 7/14
wait 1.2
dump play.json
"""


def run(args, binary, resources, data):
    command = [binary, "--headless", "--resources", resources, "--data-dir", data] + args
    done = subprocess.run(command, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        sys.exit(f"pins: {' '.join(command)} exited {done.returncode}:\n{done.stderr}")
    return done.stdout


def demo_trace_sha256(binary, resources, work):
    data = os.path.join(work, "demo")
    trace = os.path.join(work, "demo.jsonl")
    script = os.path.join(SOURCE, "desktop", "demo", "demo.script")
    run(["--seed", "7", "--script", script, "--trace", trace], binary, resources, data)
    with open(trace, "rb") as f:
        # Captures name the data folder, which differs from run to run.
        text = f.read().replace(os.path.join(data, "").encode(), b"DATA/")
    return hashlib.sha256(text).hexdigest()


def autoplay_line(policy, seed):
    def compute(binary, resources, work):
        data = os.path.join(work, f"autoplay-{policy}-{seed}")
        out = run(["--seed", str(seed), "--autoplay", policy], binary, resources, data)
        lines = out.strip().splitlines()
        if len(lines) != 1:
            sys.exit(f"pins: --autoplay {policy} --seed {seed} printed {len(lines)} lines")
        return lines[0]
    return compute


def enemy_rows(binary, resources, work):
    data = os.path.join(work, "rows")
    script = os.path.join(work, "rows.script")
    with open(script, "w") as f:
        f.write(ENEMY_ROWS_SCRIPT)
    run(["--script", script], binary, resources, data)
    with open(os.path.join(data, "play.json")) as f:
        scene = json.load(f)

    def find(node, name):
        if node["class"] == name:
            return node
        for child in node.get("children", []):
            found = find(child, name)
            if found:
                return found
        return None

    field = find(scene, "EnemyLayer")
    if field is None:
        sys.exit("pins: the play scene's dump holds no EnemyLayer")
    rows = []
    for row in field["children"]:
        cells = ["."] * 7
        for thing in row["children"]:
            # Objects are tagged by their cell, counted from 1.
            picture = thing["children"][0].get("frame", "") if thing.get("children") else ""
            cells[thing["tag"] - 1] = "E" if picture.startswith("main_enemy") else "S"
        rows.append("".join(cells))
    return rows


COMPUTE = {
    "demo trace sha256 (seed 7, desktop/demo/demo.script)": demo_trace_sha256,
    "autoplay lookahead --seed 3": autoplay_line("lookahead", 3),
    "autoplay random --seed 21": autoplay_line("random", 21),
    "enemy field rows from the bottom (seed 5)": enemy_rows,
}


def main():
    parser = argparse.ArgumentParser(description="Check or update the pinned seeded outputs.")
    parser.add_argument("mode", choices=["check", "update"])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--resources", required=True)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="cloudstepper-pins-") as work:
        now = {name: compute(options.binary, options.resources, work)
               for name, compute in COMPUTE.items()}
    if options.mode == "update":
        with open(PINS, "w") as f:
            json.dump(now, f, indent=1, ensure_ascii=False)
            f.write("\n")
        print(f"pins: wrote {PINS}")
        return 0
    with open(PINS) as f:
        pinned = json.load(f)
    moved = [name for name in COMPUTE if pinned.get(name) != now[name]]
    for name in moved:
        print(f"pins: '{name}' moved\n  pinned: {pinned.get(name)}\n  now:    {now[name]}")
    if moved:
        print("pins: if the change is meant to move them, run tests/pins/pins.py update "
              "(see tests/README.md) and say so in the commit message")
        return 1
    print(f"pins: all {len(COMPUTE)} pins hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
