#!/usr/bin/env python3
"""Runs one seeded script through the executable and through the Java host, and compares the traces.

The executable has no host, so its boolean host calls answer false; the Java host answers from
its own state. The traces must agree line by line (frames included) except where the host's
answers differ, and there only in the ways those answers explain:

  -Dcloudstepper.storagePermission=true: permissionCheckExternalStorage answers true in the Java
    host. The executable goes on to requestPermissionExternalStorage (false) and tweets the text
    alone (launchTwitterWithMessage); the Java host shows the indicator, captures result.png in
    the next frame, hides the indicator and tweets the text with the image
    (launchTwitterWithImage).
  -Dcloudstepper.storagePermission=false: both check and find no permission; the request then
    answers true in the Java host, which asks "the player" and answers from a thread of its own
    tens of milliseconds later. The executable tweets the text alone at once; the Java host's
    answer comes as a hostcall (requestPermissionsResultExternalStorage [true]) at whatever frame
    real time gives, the permission event follows a frame later, and then the same indicator,
    capture and tweet with the image as above. Those lines may fall between the common ones.

Everything else, the tweet's text included, must be the same.

  CompareHostTrace.py --executable EXE --java JAVA --classes DIR --library-dir DIR
                      --resources DIR --script FILE --work DIR
"""

import argparse
import json
import shutil
import subprocess
import sys
from pathlib import Path

SEED = "5"


def host(name, **fields):
    return dict(ev="host", name=name, **fields)


def captured(name):
    # The game's own capture, written into the data folder.
    return lambda line: (line.get("ev") == "capture" and line.get("ok") is True
                         and str(line.get("path", "")).endswith("/" + name))


# (boolean call, executable's answer, Java host's answer) -> (lines only the executable has,
# lines only the Java host has), in order.
CONSEQUENCES = {
    ("permissionCheckExternalStorage", False, True): (
        [host("requestPermissionExternalStorage", args=[], result=False),
         host("launchTwitterWithMessage")],
        [host("showIndicator"), captured("result.png"), host("hideIndicator"),
         host("launchTwitterWithImage")],
    ),
    ("requestPermissionExternalStorage", False, True): (
        [host("launchTwitterWithMessage")],
        [dict(ev="hostcall", name="requestPermissionsResultExternalStorage", args=[True]),
         dict(ev="event", name="PermissionsResultExternalStorage", data=True),
         host("showIndicator"), captured("result.png"), host("hideIndicator"),
         host("launchTwitterWithImage")],
    ),
}


def matches(pattern, line):
    if callable(pattern):
        return pattern(line)
    return all(line.get(key) == value for key, value in pattern.items())


def describe(pattern):
    return "a capture of result.png" if callable(pattern) else json.dumps(pattern,
                                                                          ensure_ascii=False)


def read_trace(path):
    lines = []
    for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        try:
            lines.append((number, text, json.loads(text)))
        except json.JSONDecodeError as error:
            sys.exit(f"{path}:{number}: not a JSON line ({error}): {text}")
    return lines


def compare(exe_path, java_path, expected_call):
    """Returns a list of problems; empty when the traces agree as the host's answers explain."""
    exe, java = read_trace(exe_path), read_trace(java_path)
    i = j = 0
    exe_only, java_only = [], []  # patterns still owed by each side
    consumed_exe, consumed_java = [], []
    divergences = []
    problems = []

    def where():
        context = [f"  {exe_path.name}:{n}: {t}" for n, t, _ in exe[max(0, i - 3):i]]
        return ("\n".join(context) + "\n" if context else "")

    while i < len(exe) or j < len(java):
        a = exe[i] if i < len(exe) else None
        b = java[j] if j < len(java) else None
        if a and b and a[1] == b[1]:
            i += 1
            j += 1
            continue
        if b and java_only and matches(java_only[0], b[2]):
            consumed_java.append(b[2])
            java_only.pop(0)
            j += 1
            continue
        if a and exe_only and matches(exe_only[0], a[2]):
            consumed_exe.append(a[2])
            exe_only.pop(0)
            i += 1
            continue
        if a and b and a[2].get("ev") == b[2].get("ev") == "host" and "result" in a[2] \
                and {k: v for k, v in a[2].items() if k != "result"} == \
                {k: v for k, v in b[2].items() if k != "result"}:
            key = (a[2]["name"], a[2]["result"], b[2]["result"])
            if key not in CONSEQUENCES:
                problems.append(f"the host answered {key[0]} {key[2]} where the executable "
                                f"answered {key[1]}, which nothing here explains:\n"
                                f"  {exe_path.name}:{a[0]}: {a[1]}\n  {java_path.name}:{b[0]}: {b[1]}")
                return problems
            divergences.append((key, a[2]["frame"]))
            owed_exe, owed_java = CONSEQUENCES[key]
            exe_only.extend(owed_exe)
            java_only.extend(owed_java)
            i += 1
            j += 1
            continue
        owed = ""
        if exe_only:
            owed += f"\n  still owed by the executable: {describe(exe_only[0])}"
        if java_only:
            owed += f"\n  still owed by the Java host: {describe(java_only[0])}"
        problems.append(
            "the traces first differ here:\n" + where() +
            f"  executable {exe_path.name}:{a[0] if a else 'end'}: {a[1] if a else '(no more lines)'}\n"
            f"  Java host  {java_path.name}:{b[0] if b else 'end'}: {b[1] if b else '(no more lines)'}"
            + owed)
        return problems

    for side, owed in (("executable", exe_only), ("Java host", java_only)):
        if owed:
            problems.append(f"the {side}'s trace ended without: "
                            + ", ".join(describe(p) for p in owed))
    if [key for key, _ in divergences] != [expected_call]:
        problems.append(f"expected exactly one host answer to differ, {expected_call}; "
                        f"got {[key for key, _ in divergences]} (did the script reach the share?)")
    if problems:
        return problems

    # What follows from an answer happens after it, and says the same thing.
    first = divergences[0][1]
    for line in consumed_exe + consumed_java:
        if line["frame"] < first:
            problems.append(f"a consequence before the answer (frame {first}): {line}")
    message = next(l for l in consumed_exe if l["name"] == "launchTwitterWithMessage")
    with_image = next(l for l in consumed_java if l.get("name") == "launchTwitterWithImage")
    capture = next(l for l in consumed_java if l.get("ev") == "capture")
    if message["args"][0] != with_image["args"][0]:
        problems.append(f"the tweets' texts differ: {message['args'][0]!r} and "
                        f"{with_image['args'][0]!r}")
    if with_image["args"][1:] != [capture["path"]]:
        problems.append(f"the tweet's image {with_image['args'][1:]} is not the capture "
                        f"{capture['path']}")
    return problems


def run(command, label):
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=100)
    except subprocess.TimeoutExpired:
        sys.exit(f"{label} did not finish in 100 s: {' '.join(command)}")
    if result.returncode != 0:
        sys.exit(f"{label} exited with {result.returncode}: {' '.join(command)}\n"
                 f"{result.stdout}\n{result.stderr}")
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("executable", "java", "classes", "library-dir", "resources", "script", "work"):
        parser.add_argument("--" + option, required=True)
    options = parser.parse_args()
    work = Path(options.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # One data folder for every run, emptied before each: the same store to start from and the
    # same capture paths in the traces.
    data = work / "data"

    def game_options(trace):
        shutil.rmtree(data, ignore_errors=True)
        return ["--headless", "--seed", SEED, "--script", options.script, "--trace", str(trace),
                "--resources", options.resources, "--data-dir", str(data)]

    exe_trace = work / "executable.jsonl"
    run([options.executable] + game_options(exe_trace), "the executable")

    problems = []
    for held, expected_call in (("true", ("permissionCheckExternalStorage", False, True)),
                                ("false", ("requestPermissionExternalStorage", False, True))):
        java_trace = work / f"java-permission-{held}.jsonl"
        output = run([options.java, f"-Dcloudstepper.storagePermission={held}",
                      f"-Djava.library.path={options.library_dir}", "-cp", options.classes,
                      "tanpelgames.cloudstepper.cloudstepper"] + game_options(java_trace),
                     f"the Java host (storagePermission={held})")
        # The host saw the calls the trace says it answered.
        if "host: permissionCheckExternalStorage()" not in output:
            problems.append(f"storagePermission={held}: the host printed no permission check")
        problems += [f"storagePermission={held}: {p}"
                     for p in compare(exe_trace, java_trace, expected_call)]
    if problems:
        print("\n\n".join(problems))
        return 1
    print(f"the Java host's traces match {exe_trace.name} but for the host's answers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
