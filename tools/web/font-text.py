#!/usr/bin/env python3
"""Prints every character the game can draw: printable ASCII (numbers, scores, names) and
every other character in the string literals of the game's sources (its labels' texts).

    tools/web/font-text.py SOURCE_DIR... > glyphs.txt"""

import pathlib
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')

chars = {chr(code) for code in range(0x20, 0x7F)}
for folder in sys.argv[1:]:
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        for literal in LITERAL.findall(path.read_text(encoding="utf-8")):
            chars.update(c for c in literal if ord(c) > 0x7E)
sys.stdout.write("".join(sorted(chars)) + "\n")
