#!/usr/bin/python3
"""Checks the built page in Debian's headless Chromium, through the DevTools protocol over
--remote-debugging-pipe, at each --size: a QA script runs in the page (its trace and dumps on
the console; with --native, equal to the native build's, and so is a recorded climb of two
games), the page loads and draws its first frame, the title renders (with --native, its
screenshot matches the native capture of the same frame), a touch on START starts a game,
touches climb to the result screen, and what the game stored is back after a reload.

    tools/web/check.py [--site build-web/site] [--out build-web/check]
        [--size 390x844x3,768x1024x2] [--native build/desktop/cloudstepper]

Exits 0 when every check passed; each check prints one line. Debian's python3 runs it (numpy
and PIL compare the pictures)."""

import argparse
import base64
import functools
import http.server
import json
import os
import select
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

import picture

# A phone at 3x and a 3:4 tablet at 2x: CSS width x height x pixel ratio.
SIZES = ["390x844x3", "768x1024x2"]
FLAGS = ["--headless=new", "--use-gl=angle", "--use-angle=swiftshader",
         "--enable-unsafe-swiftshader", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         "--remote-debugging-pipe"]


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Browser:
    """One Chromium with one page, driven over the pipe (fd 3 in, fd 4 out, NUL-separated)."""

    def __init__(self, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = FLAGS + ["--user-data-dir=" + profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def plumb():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.process = subprocess.Popen(["chromium"] + flags + ["about:blank"],
                                        preexec_fn=plumb, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.console = []
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                 flatten=True)["sessionId"]

    def send(self, method, params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session and not method.startswith("Target."):
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def read(self, timeout):
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.from_browser], [], [], timeout)
            if not ready:
                return None
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed the pipe")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\0", 1)
        message = json.loads(line)
        if message.get("method") == "Runtime.consoleAPICalled":
            args = message["params"]["args"]
            self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                         for a in args))
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.console.append("exception: " + json.dumps(details.get("exception", details)))
        return message

    def call(self, method, **params):
        wanted = self.send(method, params)
        deadline = time.time() + 60
        while time.time() < deadline:
            message = self.read(deadline - time.time())
            if message and message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
        raise RuntimeError(f"{method}: no answer in 60 s")

    def wait_console(self, predicate, timeout):
        """The first console line (new or already read) that predicate accepts, or None."""
        deadline = time.time() + timeout
        seen = 0
        while True:
            for line in self.console[seen:]:
                if predicate(line):
                    return line
            seen = len(self.console)
            left = deadline - time.time()
            if left <= 0:
                return None
            self.read(min(left, 0.5))

    def pump(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.read(deadline - time.time())

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", expression=expression,
                         returnByValue=True)["result"].get("value")

    def close(self):
        try:
            self.send("Browser.close", {})
            self.process.wait(10)
        except Exception:
            self.process.kill()


# Dumps the title, starts a game, climbs a little, captures, and calls in as the host.
QA_SCRIPT = """frames 60
dump title.json
tap-node 7/14
wait 1
tap 80 284
wait 0.5
tap 240 284
wait 0.4
tap 80 284
frames 600
dump game.json
capture game.png
host hintNormCompleted true
host windowSizeY
host requestPermissionsResultExternalStorage true
host tweetCompleted true
frames 30
"""


def native_run(executable, seed, device, script_text, dump_names):
    """The trace lines and dumps of a script, seed and device in the native build."""
    folder = tempfile.mkdtemp(prefix="cloudstepper-native-")
    try:
        script = os.path.join(folder, "check.script")
        with open(script, "w") as out:
            out.write(script_text)
        run = subprocess.run([executable, "--headless", "--seed", str(seed), "--device", device,
                              "--data-dir", os.path.join(folder, "data"), "--script", script,
                              "--trace", "-"], capture_output=True, text=True, timeout=300)
        dumps = {}
        for name in dump_names:
            with open(os.path.join(folder, "data", name)) as dump:
                dumps[name] = dump.read().rstrip("\n")
        # The page's QA data folder is /qa-data/; only the folder's own name may differ.
        data = os.path.join(folder, "data") + "/"
        trace = [l.replace(data, "/qa-data/") for l in run.stdout.splitlines()
                 if l.startswith("{")]
        return run.returncode, trace, dumps
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def native_capture(executable, device, frames, path):
    """The native headless capture of the title after that many frames, into path."""
    folder = tempfile.mkdtemp(prefix="cloudstepper-native-")
    try:
        script = os.path.join(folder, "capture.script")
        with open(script, "w") as out:
            out.write(f"frames {frames}\ncapture title.png\n")
        subprocess.run([executable, "--headless", "--device", device, "--data-dir",
                        os.path.join(folder, "data"), "--script", script, "--log-level", "error"],
                       check=True, timeout=120)
        shutil.move(os.path.join(folder, "data", "title.png"), path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def record_climb(executable, seed, device):
    """A script of two whole climbs: the autopilot's touches from the title's START through the
    first result screen, its RETRY and the second climb to its result, as the native build
    recorded them; it ends with a dump of the result screen."""
    folder = tempfile.mkdtemp(prefix="cloudstepper-record-")
    try:
        recording = os.path.join(folder, "climb.script")
        subprocess.run([executable, "--headless", "--seed", str(seed), "--device", device,
                        "--autoplay", "lookahead", "--games", "2", "--record", recording,
                        "--data-dir", os.path.join(folder, "data"), "--log-level", "error"],
                       check=True, timeout=300, capture_output=True)
        with open(recording) as lines:
            # The build line only names the native build; quit would end before the dump.
            kept = [l for l in lines.read().splitlines()
                    if not l.startswith("build ") and l != "quit"]
        return "\n".join(kept + ["dump result.json"]) + "\n"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def find_node(node, path):
    for tag in path:
        node = next((c for c in node["children"] if c["tag"] == tag), None)
        if node is None:
            return None
    return node

def check_resize(browser, base, size, out, check):
    """The canvas resized and turned mid-run. At the title the view follows a new portrait
    canvas (the page logs it, the game's window says so, and the title drawn matches one the
    page started with at that size); turned sideways the portrait frame stays, centred with
    black bars, and a touch on START there starts a game; resized under a game, the view stays.
    """
    import math
    import urllib.parse
    width, height, ratio = size
    # Portrait still, shorter, at another pixel ratio: another window height.
    new_w, new_h, new_ratio = width, round(height * 0.85), 2.0
    pixels_w, pixels_h = round(new_w * new_ratio), round(new_h * new_ratio)

    def metrics(w, h, r, landscape=False):
        orientation = ({"type": "landscapePrimary", "angle": 90} if landscape
                       else {"type": "portraitPrimary", "angle": 0})
        browser.call("Emulation.setDeviceMetricsOverride", width=w, height=h,
                     deviceScaleFactor=r, mobile=True, screenOrientation=orientation)

    def pixels_of(shot_w):
        """A screenshot about shot_w pixels wide, as rows of (r, g, b)."""
        box = browser.evaluate("[innerWidth, innerHeight]")
        data = base64.b64decode(browser.call(
            "Page.captureScreenshot", format="png",
            clip={"x": 0, "y": 0, "width": box[0], "height": box[1],
                  "scale": shot_w / (box[0] * browser.evaluate("devicePixelRatio"))})["data"])
        pixels = picture.decode(data)
        rows = [[tuple(int(v) for v in pixel) for pixel in row] for row in pixels]
        return rows

    def black_share(rows, x0, x1):
        """The share of pure black pixels in the columns from x0 to x1 (fractions of the width)."""
        w = len(rows[0])
        first = int(x0 * w)
        cells = [row[x] for row in rows for x in range(first, max(first + 1, int(x1 * w)))]
        return sum(1 for p in cells if p == (0, 0, 0)) / len(cells)

    def letterbox(area_w, area_h, device_w, device_h):
        scale = min(area_w / device_w, area_h / device_h)
        w, h = max(1, math.floor(device_w * scale)), max(1, math.floor(device_h * scale))
        return math.floor((area_w - w) / 2), math.floor((area_h - h) / 2), w, h

    def bars_and_frame(rows, area_w, area_h, device_w, device_h):
        """How black the side bars and the frame between them are, for a frame of the device's
        aspect centred in the area."""
        bar_x, _, bar_w, _ = letterbox(area_w, area_h, device_w, device_h)
        left, right = bar_x / area_w, (bar_x + bar_w) / area_w
        bars = min(black_share(rows, 0, left * 0.9), black_share(rows, 1 - (1 - right) * 0.9, 1))
        return bars, black_share(rows, left + 0.02, right - 0.02)

    def view_lines():
        return [l for l in browser.console if l.startswith("I/web: view ")]

    def scenes():
        return browser.evaluate("Module.host.scenes.join(',')")

    # The title laid out for the new size from the start: where START is, and how it looks.
    metrics(new_w, new_h, new_ratio)
    script = urllib.parse.quote("data:,frames 60\ndump title.json\n", safe="")
    browser.console.clear()
    browser.call("Page.navigate", url=f"{base}index.html?seed=7&script={script}"
                 f"&device={pixels_w}x{pixels_h}")
    line = browser.wait_console(lambda l: l.startswith("dump title.json: "), 120)
    if not check(line is not None, "resize: a QA run at the new size dumps the title"):
        return
    start = find_node(json.loads(line[len("dump title.json: "):]), [7, 14])
    browser.console.clear()
    browser.call("Page.navigate", url=base + "index.html")
    browser.wait_console(lambda l: l.startswith("first frame:"), 60)
    browser.pump(1.5)
    fresh_height = browser.evaluate("Module._web_windowSizeY()")
    reference = pixels_of(160)

    # The page at its own size, then resized at the title.
    metrics(width, height, ratio)
    browser.console.clear()
    browser.call("Page.navigate", url=base + "index.html")
    browser.wait_console(lambda l: l.startswith("first frame:"), 60)
    browser.pump(1.0)
    old_height = browser.evaluate("Module._web_windowSizeY()")
    metrics(new_w, new_h, new_ratio)
    wanted = f"view {pixels_w}x{pixels_h} pixels, 320x{fresh_height:g} design units"
    line = browser.wait_console(lambda l: wanted in l, 10)
    check(line is not None and fresh_height != old_height,
          f"resize: at the title the view follows the canvas, 320x{old_height:g} to "
          f"320x{fresh_height:g} ({line})")
    browser.pump(1.5)
    height_now = browser.evaluate("Module._web_windowSizeY()")
    check(height_now == fresh_height, f"resize: the game's window is {height_now:g} high, as "
          f"a page started at {new_w}x{new_h}x{new_ratio:g} has it ({fresh_height:g})")
    relaid = pixels_of(160)
    browser.screenshot(os.path.join(out, "resized-title.png"))
    difference = 255
    if len(relaid) == len(reference):
        total = sum(abs(a - b) for r1, r2 in zip(relaid, reference) for p1, p2 in zip(r1, r2)
                    for a, b in zip(p1, p2))
        difference = total / (3 * len(relaid) * len(relaid[0]))
    check(difference < 8 and black_share(relaid, 0, 1) < 0.01,
          f"resize: the re-laid title fills the canvas and looks as the fresh one does "
          f"(mean difference {difference:.1f} of 255)")

    # Turned sideways: the portrait frame stays, centred, with bars.
    views = len(view_lines())
    metrics(new_h, new_w, new_ratio, landscape=True)
    browser.pump(1.5)
    kept = browser.evaluate("Module._web_windowSizeY()")
    check(kept == fresh_height and len(view_lines()) == views,
          f"turn: landscape keeps the portrait view (window {kept:g} high)")
    sideways = pixels_of(320)
    browser.screenshot(os.path.join(out, "turned-title.png"))
    bars, inside = bars_and_frame(sideways, new_h, new_w, pixels_w, pixels_h)
    check(bars > 0.99 and inside < 0.01, f"turn: the frame is centred between black bars "
          f"(bars {bars:.0%} black, frame {inside:.0%} black)")
    if start is not None:
        x, y, w, h = start["world"]
        u, v = (x + w / 2) / 320, 1 - (y + h / 2) / fresh_height
        box_x, box_y, box_w, box_h = letterbox(new_h, new_w, pixels_w, pixels_h)
        point = {"x": box_x + u * box_w, "y": box_y + v * box_h, "id": 1}
        browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
        browser.pump(0.1)
        browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        browser.pump(2.5)
        check(scenes().endswith(",0"), f"turn: a touch on START in the turned frame "
              f"({point['x']:.0f},{point['y']:.0f}) starts a game (scenes {scenes()})")

    # Under a game the view stays: the game reads its window as it plays.
    metrics(width, height, ratio)
    browser.pump(1.5)
    browser.screenshot(os.path.join(out, "resized-game.png"))
    during = browser.evaluate("Module._web_windowSizeY()")
    check(during == fresh_height and len(view_lines()) == views,
          f"resize: a game under way keeps its view (window {during:g} high)")

    # Opened sideways: a 9:16 portrait frame of the canvas's height, between bars.
    metrics(new_h, new_w, new_ratio, landscape=True)
    browser.console.clear()
    browser.call("Page.navigate", url=base + "index.html")
    browser.wait_console(lambda l: l.startswith("first frame:"), 60)
    browser.pump(1.5)
    frame_w, frame_h = pixels_w * 9 // 16, pixels_w
    expected = math.ceil(frame_h * 320 / frame_w)
    opened = browser.evaluate("[Module._web_windowSizeX(), Module._web_windowSizeY()]")
    sideways = pixels_of(320)
    bars, inside = bars_and_frame(sideways, pixels_h, pixels_w, frame_w, frame_h)
    check(opened == [320, expected] and scenes() == "1" and bars > 0.99 and inside < 0.01,
          f"open sideways: the title is laid out for a 9:16 portrait frame, 320x{expected} "
          f"({opened}), between bars ({bars:.0%} black, frame {inside:.0%} black)")
    errors = [l for l in browser.console if l.startswith("exception")]
    check(not errors, f"resize: no exception on the page ({errors[:1]})")


def check_gamepad(browser, base, size, check):
    """A gamepad through the page's Gamepad API: Chromium has no pad of its own, so the page's
    navigator.getGamepads answers with a scripted standard-mapping pad. A press of its A button
    on the title presses the focused START and a game starts."""
    width, height, ratio = size
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=ratio, mobile=True)
    browser.console.clear()
    browser.call("Page.navigate", url=base + "index.html")
    browser.wait_console(lambda l: l.startswith("first frame:"), 60)
    browser.pump(1.0)
    browser.evaluate("""(() => {
        const pad = {id: 'check pad', index: 0, mapping: 'standard', connected: true,
                     timestamp: 1, axes: [0, 0, 0, 0],
                     buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
        Object.defineProperty(navigator, 'getGamepads', {value: () => [pad],
                                                         configurable: true});
        window.checkPad = (button, pressed) => {
            pad.buttons[button] = {pressed: pressed, value: pressed ? 1 : 0};
            pad.timestamp += 1;
        };
        const plugged = new Event('gamepadconnected');
        plugged.gamepad = pad;
        window.dispatchEvent(plugged);
    })()""")
    browser.pump(0.5)
    for pressed in (True, False):
        browser.evaluate(f"checkPad(0, {'true' if pressed else 'false'})")
        browser.pump(0.2)
    browser.pump(2.5)
    scenes = browser.evaluate("Module.host.scenes.join(',')")
    check(scenes.endswith(",0"), f"gamepad: the A button on the title starts a game "
          f"(scenes entered: {scenes})")


def page_run(browser, base, site, name, script_text, seed, pixels):
    """Runs a QA script in the page; its exit line, its trace lines and the console."""
    with open(os.path.join(site, name), "w") as script:
        script.write(script_text)
    browser.console.clear()
    browser.call("Page.navigate", url=f"{base}index.html?seed={seed}&script={name}"
                 f"&device={pixels}")
    finished = browser.wait_console(lambda l: l.startswith("qa: exit"), 300)
    trace = [l for l in browser.console if l.startswith("{")]
    return finished, trace, list(browser.console)


def compare_with_native(check, what, browser, trace, native):
    """The page's trace and dumps against the native run's (status, trace, dumps)."""
    status, native_trace, native_dumps = native
    check(status == 0, f"the native run of {what} exits 0 ({status})")
    differing = next((i for i, (a, b) in enumerate(zip(native_trace, trace)) if a != b), None)
    if differing is None and len(native_trace) != len(trace):
        differing = min(len(native_trace), len(trace))
    detail = ""
    if differing is not None:
        page_line = trace[differing] if differing < len(trace) else "(none)"
        native_line = native_trace[differing] if differing < len(native_trace) else "(none)"
        detail = (f"; first difference at line {differing + 1}: page {page_line}, "
                  f"native {native_line}")
    check(differing is None, f"the page's trace of {what} is the native trace, byte for byte "
          f"({len(trace)} lines{detail})")
    for name, native_dump in native_dumps.items():
        line = browser.wait_console(lambda l, n=name: l.startswith(f"dump {n}: "), 1)
        page_dump = line[len(f"dump {name}: "):] if line else None
        detail = ""
        if page_dump is not None and page_dump != native_dump:
            at = next((i for i, (a, b) in enumerate(zip(page_dump, native_dump)) if a != b),
                      min(len(page_dump), len(native_dump)))
            detail = (f" (first difference at character {at}: page "
                      f"...{page_dump[max(0, at - 60):at + 40]}..., native "
                      f"...{native_dump[max(0, at - 60):at + 40]}...)")
        check(page_dump == native_dump,
              f"the page's dump {name} of {what} is the native one{detail}")


def compare_title(check, browser, executable, pixels, out):
    """Pauses the page's loop on the title, screenshots it and compares it with the native
    capture of the same frame (the logo pulses, so the frame matters)."""
    browser.evaluate("Module.pauseMainLoop()")
    # The last frame drawn reaches the screen before the screenshot.
    browser.pump(0.3)
    frame = int(browser.evaluate("Module._web_frameCount()"))
    shot = os.path.join(out, "title.png")
    browser.screenshot(shot)
    browser.evaluate("Module.resumeMainLoop()")
    print(f"     title screenshot at frame {frame}: {shot}")
    if not executable:
        print("     the title is not compared with the native capture (no --native)")
        return
    native = os.path.join(out, "title-native.png")
    native_capture(executable, pixels, frame, native)
    expected, actual = picture.load(native), picture.load(shot)
    result = picture.compare(expected, actual)
    diff = os.path.join(out, "title-diff.png")
    if result.ok:
        if os.path.exists(diff):
            os.remove(diff)
    else:
        picture.save_diff(expected, actual, result, diff)
    check(result.ok, f"the title's screenshot matches the native capture ({result.text}"
          + ("" if result.ok else f"; the native capture and the page marked: {diff}") + ")")


def check_best_after_reload(browser, check):
    """The reloaded title's best label (tag 23) reads the best score the host was told of."""
    reported = json.loads(browser.evaluate(
        "localStorage.getItem('cloudstepper.ranking.1') || '[]'") or "[]")
    best = max(reported, default=0)
    seen = len(browser.console)
    browser.evaluate("Module._web_dumpScene()")
    line = browser.wait_console(lambda l: l.startswith("dump scene: {"), 10)
    texts = []
    if line and browser.console.index(line) >= seen:
        def walk(node):
            if node.get("tag") == 23 and "text" in node:
                texts.append(node["text"])
            for child in node.get("children", []):
                walk(child)
        walk(json.loads(line[len("dump scene: "):]))
    check(best >= 1 and texts == [f"{best}m"],
          f"after the reload the title shows the best score ({texts}, the host was told of "
          f"{reported})")


def check_size(args, base, size, out, check):
    """Every check at one CSS size and pixel ratio, in a browser of its own (a fresh profile:
    nothing stored yet)."""
    width, height, ratio = size.split("x")
    width, height, ratio = int(width), int(height), float(ratio)
    os.makedirs(out, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="cloudstepper-chromium-")
    browser = Browser(profile)
    try:
        browser.call("Runtime.enable")
        browser.call("Page.enable")
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=True)
        browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        pixels = f"{round(width * ratio)}x{round(height * ratio)}"

        # A QA run at the canvas's own frame says where START is.
        finished, trace, console = page_run(browser, base, args.site, "check.script",
                                            QA_SCRIPT, 7, pixels)
        check(finished == "qa: exit 0", f"a QA script runs in the page ({finished})")
        dump_line = browser.wait_console(lambda l: l.startswith("dump title.json: "), 1)
        start = None
        if check(dump_line is not None, "the script's dump reaches the console"):
            title = json.loads(dump_line[len("dump title.json: "):])
            start = find_node(title, [7, 14])
            check(start is not None, "the title's dump has the start button (7/14)")
        check(all(json.loads(l) is not None for l in trace) and len(trace) > 0,
              f"the trace is on the console, one JSON line per event ({len(trace)} lines)")
        with open(os.path.join(out, "console-qa.txt"), "w") as text:
            text.write("\n".join(console) + "\n")
        if args.native:
            compare_with_native(check, "the script", browser, trace,
                                native_run(args.native, 7, pixels, QA_SCRIPT,
                                           ["title.json", "game.json"]))
            # Two whole climbs with a retry between them, as the native autopilot played them.
            climb = record_climb(args.native, 7, pixels)
            finished, trace, console = page_run(browser, base, args.site, "climb.script", climb,
                                                7, pixels)
            check(finished == "qa: exit 0", f"a recorded climb runs in the page ({finished})")
            with open(os.path.join(out, "console-climb.txt"), "w") as text:
                text.write("\n".join(console) + "\n")
            results = sum(1 for l in trace if '"ev":"scene","name":"ClearLayer"' in l)
            check(results == 2, f"the recorded climb reaches the result screen twice ({results})")
            compare_with_native(check, "the recorded climb", browser, trace,
                                native_run(args.native, 7, pixels, climb, ["result.json"]))

        browser.console.clear()
        loaded = time.time()
        browser.call("Page.navigate", url=base + "index.html")
        first = browser.wait_console(lambda l: l.startswith("first frame:"), 60)
        check(first is not None, f"the page loads and draws ({first}; "
              f"{time.time() - loaded:.2f} s after the navigation)")
        browser.pump(2.0)
        compare_title(check, browser, args.native, pixels, out)

        if start is not None:
            x, y, w, h = start["world"]
            window_w = 320.0
            window_h = title["world"][3] if "world" in title else None
            scene_h = title["size"][1] if title.get("size", [0, 0])[1] else window_h
            css_x = (x + w / 2) / window_w * width
            css_y = (1 - (y + h / 2) / scene_h) * height
            scenes = browser.evaluate("Module.host.scenes.join(',')")
            check(scenes.endswith("1"), f"the title is the scene shown (scenes entered: {scenes})")
            touch = [{"x": css_x, "y": css_y, "id": 1}]
            browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=touch)
            browser.pump(0.1)
            browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            browser.pump(2.5)
            shot = os.path.join(out, "after-start.png")
            browser.screenshot(shot)
            print(f"     after the touch on START ({css_x:.0f},{css_y:.0f}): {shot}")
            scenes = browser.evaluate("Module.host.scenes.join(',')")
            # The play scene says 0 when it is entered.
            check(scenes.endswith(",0"), f"a touch on START starts a game (scenes entered: {scenes})")
        # Touches on one side climb into the wall's enemies sooner or later: the result shows.
        deadline = time.time() + 60
        while start is not None and time.time() < deadline:
            if browser.evaluate("Module.host.scenes[Module.host.scenes.length - 1]") == 2:
                break
            touch = [{"x": width * 0.25, "y": height * 0.5, "id": 2}]
            browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=touch)
            browser.pump(0.05)
            browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            browser.pump(0.4)
        scenes = browser.evaluate("Module.host.scenes.join(',')")
        check(scenes.endswith(",2"), f"touches climb to the result screen (scenes: {scenes})")
        browser.screenshot(os.path.join(out, "result.png"))
        # What the game stored reaches IndexedDB and is back after a reload.
        listing = ("JSON.stringify(FS.readdir('/data').filter(n => n[0] != '.').sort()"
                   ".map(n => [n, Array.from(FS.readFile('/data/' + n)).join(',')]))")
        browser.pump(1.0)
        stored = json.loads(browser.evaluate(listing) or "[]")
        browser.console.clear()
        browser.call("Page.reload")
        again = browser.wait_console(lambda l: l.startswith("first frame:"), 60)
        restored = json.loads(browser.evaluate(listing) or "[]") if again else []
        browser.pump(2.0)
        shot = os.path.join(out, "title-after-reload.png")
        browser.screenshot(shot)
        print(f"     the title after the reload: {shot}")
        check(bool(stored) and stored == restored,
              f"the data folder survives a reload ({[name for name, _ in stored]} stored, "
              f"{[name for name, _ in restored]} after the reload)")
        check_best_after_reload(browser, check)
        with open(os.path.join(out, "console-play.txt"), "w") as text:
            text.write("\n".join(browser.console) + "\n")
        errors = [l for l in browser.console if l.startswith("exception")]
        check(not errors, f"no exception on the page ({errors[:1]})")
        check_resize(browser, base, (width, height, ratio), out, check)
        check_gamepad(browser, base, (width, height, ratio), check)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default="build-web/site")
    parser.add_argument("--out", default="build-web/check",
                        help="screenshots and consoles, a folder per size")
    parser.add_argument("--size", default=",".join(SIZES),
                        help="CSS width x height x pixel ratio, comma-separated")
    parser.add_argument("--native", help="the native executable: its traces and dumps of the "
                        "same scripts and its capture of the title must match the page's")
    args = parser.parse_args()
    sizes = args.size.split(",")
    for size in sizes:
        parts = size.split("x")
        if len(parts) != 3 or not all(p.replace(".", "", 1).isdigit() for p in parts):
            parser.error(f"--size takes WxHxR sizes, comma-separated, not '{size}'")

    handler = functools.partial(Quiet, directory=args.site)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    failures = []
    try:
        for size in sizes:
            def check(ok, text, size=size):
                print(("ok   " if ok else "FAIL ") + f"[{size}] " + text)
                if not ok:
                    failures.append(text)
                return ok
            check_size(args, base, size, os.path.join(args.out, size), check)
    finally:
        server.shutdown()
        for name in ("check.script", "climb.script"):
            path = os.path.join(args.site, name)
            if os.path.exists(path):
                os.remove(path)
    print(f"{'FAIL' if failures else 'ok'}: {len(failures)} of the checks failed at "
          f"{', '.join(sizes)}" if failures else f"ok: every check passed at {', '.join(sizes)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
