#!/usr/bin/python3
"""Runs the device gallery on one portrait and one square device and checks what it wrote: every
capture at the device's pixel size, the landscape-shaped window with its title alone, the page
and the contact sheet; and that a bad device string is refused with the form and the defaults.

    test_gallery.py --tool tools/gallery --work DIR --binary EXE --resources DIR
"""

import argparse
import struct
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path

SCREENS = ["title", "help", "ready", "climb", "pause", "record", "norecord", "titlebest"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def png_size(path):
    data = path.read_bytes()[:24] if path.is_file() else b""
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


class Images(HTMLParser):
    def __init__(self):
        super().__init__()
        self.sources = []

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.sources.append(dict(attrs)["src"])


def bad_devices(tool):
    # The bad one is named even after a good one.
    for devices, bad in [("12x", "12x"), ("1080*1920", "1080*1920"), ("0x960", "0x960"),
                         ("640x960,wide", "wide"), ("640x960x2", "640x960x2")]:
        done = subprocess.run([tool, "--devices", devices], capture_output=True, text=True)
        ok = (done.returncode == 2 and f"bad device '{bad}'" in done.stderr
              and "WIDTHxHEIGHT" in done.stderr and "1080x1920,1080x2400" in done.stderr)
        check(ok, f"--devices {devices}: expected exit 2 naming the device, the form and the "
                  f"default list, got {done.returncode} '{done.stderr.strip()}'")


def main():
    parser = argparse.ArgumentParser()
    for name in ("--tool", "--work", "--binary", "--resources"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    out = Path(args.work) / "gallery"
    bad_devices(args.tool)
    command = [args.tool, "--binary", args.binary, "--resources", args.resources, "--out",
               str(out), "--devices", "640x960,1000x1000", "--screens", ",".join(SCREENS),
               "--attempts", "6"]
    done = subprocess.run(command, capture_output=True, text=True)
    check(done.returncode == 0, f"{' '.join(command)}: expected exit 0, got {done.returncode}: "
                                f"{done.stderr.strip()}")
    expected = {f"640x960/{s}.png": (640, 960) for s in SCREENS}
    expected["1000x1000/title.png"] = (1000, 1000)
    for name, size in expected.items():
        got = png_size(out / name)
        check(got == size, f"{name}: expected a {size[0]}x{size[1]} PNG, got {got}")
    for screen in SCREENS[1:]:
        check(not (out / "1000x1000" / f"{screen}.png").exists(),
              f"1000x1000/{screen}.png: a landscape-shaped window shows only its title")
    sheet = png_size(out / "contact-sheet.png")
    check(sheet is not None and sheet[0] > 500, f"contact-sheet.png: got {sheet}")
    page = out / "index.html"
    if page.is_file():
        images = Images()
        images.feed(page.read_text())
        shown = set(images.sources)
        missing = sorted((set(expected) | {"contact-sheet.png"}) - shown)
        check(not missing, f"index.html: expected every capture, {missing} not shown")
    else:
        failures.append("no index.html")
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"{len(expected)} captures checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
