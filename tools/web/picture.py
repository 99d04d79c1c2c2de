"""Compares the page's screenshot of a screen with the native headless capture of the same frame.

The two renderers draw the same quads at the same places but do not rasterise them alike: the
native capture is SDL's software renderer (vertices rounded to half a pixel, textures sampled
at the nearest texel, 8-bit blending), the page is SDL's OpenGL ES renderer on WebGL (float
vertices, bilinear sampling, the GPU's blending; SwiftShader in the check). So an edge may
land up to a device pixel away, and flat colours differ by a few levels. The tolerance:

- a pixel matches when it lies within OFF_LEVELS of the range of the other picture's pixels
  within one device pixel (its 3x3 neighbourhood) on every channel, so any blend of
  neighbouring pixels that a filter makes matches; both ways round;
- at most OFF_SHARE of the pixels may fail to match (measured on the title: 0.01 % at
  390x844 at 3x, 0.2 % at 768x1024 at 2x, where the atlases are magnified most, all on sprite
  outlines; the title moved by 2 device pixels has 0.6 to 1.4 %, by 3 pixels 2.9 to 3.7 %,
  another screen far more);
- the mean difference, pixel for pixel, is at most MEAN_LEVELS (measured 1.3 to 2.3; a tint
  of the whole picture or a wrong blend moves it past that even where outlines still match).
"""

import io

import numpy as np
from PIL import Image

OFF_LEVELS = 32
OFF_SHARE = 0.01
MEAN_LEVELS = 4.0


def load(path):
    """The picture as an array of height x width x RGB (alpha dropped: both are opaque)."""
    with Image.open(path) as picture:
        return np.asarray(picture.convert("RGB"), dtype=np.int16)


def decode(data):
    """A PNG's bytes, as load() gives a file."""
    return load(io.BytesIO(data))


def _outside_neighbourhood(source, target):
    """For each pixel of target, how far (the largest channel's distance) it lies outside the
    range of source's pixels within one pixel of the same place: 0 for any blend of them."""
    height, width, _ = target.shape
    padded = np.pad(source, ((1, 1), (1, 1), (0, 0)), mode="edge")
    low = high = source
    for dy in range(3):
        for dx in range(3):
            here = padded[dy:dy + height, dx:dx + width]
            low = np.minimum(low, here)
            high = np.maximum(high, here)
    return np.maximum(low - target, target - high).max(axis=2)


class Comparison:
    def __init__(self, ok, text, off=None):
        self.ok = ok
        self.text = text
        # True where a pixel matched nothing near it (None when the sizes differ).
        self.off = off


def compare(expected, actual):
    if expected.shape != actual.shape:
        return Comparison(False, f"sizes differ: {expected.shape[1]}x{expected.shape[0]} "
                          f"against {actual.shape[1]}x{actual.shape[0]}")
    off = np.maximum(_outside_neighbourhood(expected, actual),
                     _outside_neighbourhood(actual, expected)) > OFF_LEVELS
    share = float(off.mean())
    mean = float(np.abs(expected - actual).mean())
    ok = share <= OFF_SHARE and mean <= MEAN_LEVELS
    return Comparison(ok, f"{share * 100:.2f} % of the pixels off by more than {OFF_LEVELS} "
                      f"levels within a pixel (at most {OFF_SHARE * 100:g} %), mean difference "
                      f"{mean:.2f} levels (at most {MEAN_LEVELS:g})", off)


def save_diff(expected, actual, comparison, path):
    """The actual picture darkened, with the pixels that matched nothing near them in red, beside
    the expected one; or the two side by side when their sizes differ."""
    if comparison.off is None:
        height = max(expected.shape[0], actual.shape[0])
        sheet = np.zeros((height, expected.shape[1] + actual.shape[1], 3), dtype=np.uint8)
        sheet[:expected.shape[0], :expected.shape[1]] = expected
        sheet[:actual.shape[0], expected.shape[1]:] = actual
    else:
        marked = (actual // 3).astype(np.uint8)
        marked[comparison.off] = (255, 0, 0)
        sheet = np.concatenate([expected.astype(np.uint8), marked], axis=1)
    Image.fromarray(sheet).save(path)
