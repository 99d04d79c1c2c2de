#!/usr/bin/python3
"""The browser check's picture comparison accepts what a second renderer changes and refuses a
moved picture, another screen, a tint and another size; on the native build's own captures."""

import argparse
import os
import subprocess
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import picture  # noqa: E402

ARGS = None
DEVICE = "1170x2532"


def capture(name, lines):
    """The native capture after the script's lines, at the check's phone frame."""
    folder = os.path.join(ARGS.work, name)
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "shot.script")
    with open(script, "w") as out:
        out.write("\n".join(lines + ["capture shot.png"]) + "\n")
    subprocess.run([ARGS.binary, "--headless", "--seed", "7", "--device", DEVICE,
                    "--resources", ARGS.resources, "--data-dir", os.path.join(folder, "data"),
                    "--script", script, "--log-level", "error"], check=True, timeout=120)
    return picture.load(os.path.join(folder, "data", "shot.png"))


def moved(image, dy, dx):
    """The picture moved by whole pixels, its edge rows and columns repeated."""
    height, width, _ = image.shape
    padded = np.pad(image, ((abs(dy),) * 2, (abs(dx),) * 2, (0, 0)), mode="edge")
    return padded[abs(dy) - dy:abs(dy) - dy + height, abs(dx) - dx:abs(dx) - dx + width]


class PictureComparison(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.title = capture("title", ["frames 120"])
        cls.game = capture("game", ["frames 60", "tap-node 7/14", "wait 2"])

    def test_what_a_second_renderer_changes_passes(self):
        # Bilinear sampling half a texel off, an edge a pixel away, blending a level or two off.
        half_pixel = (self.title + moved(self.title, 1, 1)) // 2
        cases = {"itself": self.title, "half a pixel off, filtered": half_pixel,
                 "one pixel down": moved(self.title, 1, 0),
                 "two levels lighter": np.minimum(self.title + 2, 255)}
        for name, actual in cases.items():
            with self.subTest(name):
                result = picture.compare(self.title, actual)
                self.assertTrue(result.ok, result.text)

    def test_a_wrong_picture_fails(self):
        cases = {"3 pixels down": moved(self.title, 3, 0),
                 "3 pixels left": moved(self.title, 0, -3),
                 "8 pixels up": moved(self.title, -8, 0),
                 "the play scene": self.game,
                 "tinted by 12 levels": np.minimum(self.title + 12, 255),
                 "another size": self.title[:-2]}
        for name, actual in cases.items():
            with self.subTest(name):
                self.assertFalse(picture.compare(self.title, actual).ok)

    def test_a_failed_comparison_marks_the_pixels_that_matched_nothing(self):
        actual = self.title.copy()
        actual[1000:1100, 200:300] = (0, 255, 0)
        result = picture.compare(self.title, actual)
        path = os.path.join(ARGS.work, "diff.png")
        picture.save_diff(self.title, actual, result, path)
        sheet = picture.load(path)
        self.assertEqual(sheet.shape, (2532, 2 * 1170, 3))
        # Expected on the left, the actual one darkened with the square in red on the right.
        self.assertEqual(tuple(sheet[1050, 1170 + 250]), (255, 0, 0))
        self.assertTrue((sheet[:, 1170:][~result.off] <= 85).all())
        self.assertTrue((sheet[:, :1170] == self.title).all())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--resources", required=True)
    parser.add_argument("--work", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
