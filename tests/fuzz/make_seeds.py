#!/usr/bin/env python3
"""Writes the small generated seed files of the Image and Font fuzz targets (run with Debian's python3,
which has fontTools). The seeds are committed; this keeps them reproducible. The other files
in corpus/Image and corpus/Font are inputs the fuzzers found, kept as regression seeds."""
import struct
import sys
import zlib
from pathlib import Path

here = Path(__file__).resolve().parent / "corpus"


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, colour_type, depth, rows, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp(width, height):
    row = b"".join(bytes((x * 80, 40, 200)) for x in range(width))
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 54) + info + pixels


def images():
    out = here / "Image"
    out.mkdir(exist_ok=True)
    (out / "rgba-2x2.png").write_bytes(png(2, 2, 6, 8, [b"\xff\0\0\xff\0\xff\0\x80"] * 2))
    (out / "palette-3x1.png").write_bytes(
        png(3, 1, 3, 8, [b"\0\1\2"], chunk(b"PLTE", b"\xff\0\0\0\xff\0\0\0\xff") +
            chunk(b"tRNS", b"\xff\x80")))
    (out / "grey-4x1.png").write_bytes(png(4, 1, 0, 8, [b"\0\x40\x80\xff"]))
    (out / "rgb-3x2.bmp").write_bytes(bmp(3, 2))
    # A header that claims 30000x30000 pixels over one row of data: refused before decoding.
    (out / "png-claiming-30000x30000.png").write_bytes(png(30000, 30000, 0, 8, [b"\0\0"]))


def font():
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    def box(left, bottom, right, top):
        pen = TTGlyphPen(None)
        pen.moveTo((left, bottom))
        pen.lineTo((left, top))
        pen.lineTo((right, top))
        pen.lineTo((right, bottom))
        pen.closePath()
        return pen.glyph()

    names = [".notdef", "zero", "one", "B", "uni30B9"]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({0x30: "zero", 0x31: "one", 0x42: "B", 0x30B9: "uni30B9"})
    builder.setupGlyf({name: box(50, 0, 450 + 50 * i, 700) for i, name in enumerate(names)})
    builder.setupHorizontalMetrics({name: (600, 50) for name in names})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Seed", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    out = here / "Font"
    out.mkdir(exist_ok=True)
    builder.save(str(out / "boxes.ttf"))


images()
if "--no-font" not in sys.argv:
    font()
