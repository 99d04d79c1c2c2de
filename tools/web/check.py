#!/usr/bin/env python3
"""Checks the built page in Debian's headless Chromium, through the DevTools protocol over
--remote-debugging-pipe: a QA script runs in the page (its trace and dumps on the console, equal
to the native build's with --native), the page loads and draws its first frame, the title
renders (screenshots in --out), a touch on START starts a game, touches climb to the result
screen, and what the game stored is back after a reload.

    tools/web/check.py [--site build-web/site] [--out build-web/check] [--size 390x844x3]

Exits 0 when every check passed; each check prints one line."""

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


def native_run(executable, seed, device):
    """The trace lines and dumps of the same script, seed and device in the native build."""
    folder = tempfile.mkdtemp(prefix="cloudstepper-native-")
    try:
        script = os.path.join(folder, "check.script")
        with open(script, "w") as out:
            out.write(QA_SCRIPT)
        run = subprocess.run([executable, "--headless", "--seed", str(seed), "--device", device,
                              "--data-dir", os.path.join(folder, "data"), "--script", script,
                              "--trace", "-"], capture_output=True, text=True, timeout=300)
        dumps = {}
        for name in ("title.json", "game.json"):
            with open(os.path.join(folder, "data", name)) as dump:
                dumps[name] = dump.read().rstrip("\n")
        # The page's QA data folder is /qa-data/; only the folder's own name may differ.
        data = os.path.join(folder, "data") + "/"
        trace = [l.replace(data, "/qa-data/") for l in run.stdout.splitlines()
                 if l.startswith("{")]
        return run.returncode, trace, dumps
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def find_node(node, path):
    for tag in path:
        node = next((c for c in node["children"] if c["tag"] == tag), None)
        if node is None:
            return None
    return node


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default="build-web/site")
    parser.add_argument("--out", default="build-web/check")
    parser.add_argument("--size", default="390x844x3", help="CSS width x height x pixel ratio")
    parser.add_argument("--native", help="the native executable: its trace and dumps of the "
                        "same script must equal the page's")
    args = parser.parse_args()
    width, height, ratio = args.size.split("x")
    width, height, ratio = int(width), int(height), float(ratio)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.site, "check.script"), "w") as script:
        script.write(QA_SCRIPT)

    handler = functools.partial(Quiet, directory=args.site)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    profile = tempfile.mkdtemp(prefix="cloudstepper-chromium-")
    failures = []

    def check(ok, text):
        print(("ok   " if ok else "FAIL ") + text)
        if not ok:
            failures.append(text)
        return ok

    browser = Browser(profile)
    try:
        browser.call("Runtime.enable")
        browser.call("Page.enable")
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=True)
        browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        pixels = f"{round(width * ratio)}x{round(height * ratio)}"

        # A QA run at the canvas's own frame says where START is.
        browser.call("Page.navigate", url=f"{base}index.html?seed=7&script=check.script"
                     f"&device={pixels}")
        finished = browser.wait_console(lambda l: l.startswith("qa: exit"), 120)
        check(finished == "qa: exit 0", f"a QA script runs in the page ({finished})")
        dump_line = browser.wait_console(lambda l: l.startswith("dump title.json: "), 1)
        start = None
        if check(dump_line is not None, "the script's dump reaches the console"):
            title = json.loads(dump_line[len("dump title.json: "):])
            start = find_node(title, [7, 14])
            check(start is not None, "the title's dump has the start button (7/14)")
        trace = [l for l in browser.console if l.startswith("{")]
        check(all(json.loads(l) is not None for l in trace) and len(trace) > 0,
              f"the trace is on the console, one JSON line per event ({len(trace)} lines)")
        with open(os.path.join(args.out, "console-qa.txt"), "w") as out:
            out.write("\n".join(browser.console) + "\n")
        if args.native:
            status, native_trace, native_dumps = native_run(args.native, 7, pixels)
            check(status == 0, f"the native run of the script exits 0 ({status})")
            differing = next((i for i, (a, b) in enumerate(zip(native_trace, trace)) if a != b),
                             None)
            if differing is None and len(native_trace) != len(trace):
                differing = min(len(native_trace), len(trace))
            check(differing is None, f"the page's trace is the native trace, byte for byte "
                  f"({len(trace)} lines"
                  + ("" if differing is None else f"; first difference at line {differing + 1}")
                  + ")")
            for name, native_dump in native_dumps.items():
                line = browser.wait_console(lambda l, n=name: l.startswith(f"dump {n}: "), 1)
                page_dump = line[len(f"dump {name}: "):] if line else None
                check(page_dump == native_dump, f"the page's dump {name} is the native one")

        browser.console.clear()
        loaded = time.time()
        browser.call("Page.navigate", url=base + "index.html")
        first = browser.wait_console(lambda l: l.startswith("first frame:"), 60)
        check(first is not None, f"the page loads and draws ({first}; "
              f"{time.time() - loaded:.2f} s after the navigation)")
        browser.pump(2.0)
        shot = os.path.join(args.out, "title.png")
        browser.screenshot(shot)
        print(f"     title screenshot: {shot}")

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
            shot = os.path.join(args.out, "after-start.png")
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
        browser.screenshot(os.path.join(args.out, "result.png"))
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
        shot = os.path.join(args.out, "title-after-reload.png")
        browser.screenshot(shot)
        print(f"     the title after the reload: {shot}")
        check(bool(stored) and stored == restored,
              f"the data folder survives a reload ({[name for name, _ in stored]} stored, "
              f"{[name for name, _ in restored]} after the reload)")
        with open(os.path.join(args.out, "console-play.txt"), "w") as out:
            out.write("\n".join(browser.console) + "\n")
        errors = [l for l in browser.console if l.startswith("exception")]
        check(not errors, f"no exception on the page ({errors[:1]})")
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        os.remove(os.path.join(args.site, "check.script"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
