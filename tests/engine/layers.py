#!/usr/bin/env python3
"""Checks the #include lines of engine/** against the engine's layers.

A file may include only its own layer and the layers below it (the same list engine/CMakeLists.txt
links), no two folders include each other, not even inside one layer, and nothing outside
engine/backends includes SDL or a backend header. Prints every offending line; exits 1 on any.
Usage: layers.py [engine folder]
"""
import pathlib
import re
import sys

# Where a path under engine/ lives; the first matching prefix wins.
PLACES = [
    ("platform/JniHelper.", "jni"),
    ("platform/ModifiedUtf8.", "jni"),
    ("base/", "base"),
    ("math/", "base"),
    ("platform/", "platform"),
    ("media/", "platform"),
    ("render/", "platform"),
    ("audio/", "platform"),
    ("scene/", "scene"),
    ("actions/", "scene"),
    ("events/", "scene"),
    ("runtime/", "runtime"),
    ("backends/", "sdl"),
]
MAY_USE = {
    "base": {"base"},
    "platform": {"base", "platform"},
    "jni": {"base", "jni"},
    "scene": {"base", "platform", "scene"},
    "runtime": {"base", "platform", "scene", "runtime"},
    "sdl": {"base", "platform", "sdl"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SDL_HEADER = re.compile(r"^SDL[^/]*\.h$|^SDL2/")


def layer_of(relative):
    for prefix, layer in PLACES:
        if relative.startswith(prefix):
            return layer
    return None


def folder_of(relative):
    return relative.rsplit("/", 1)[0]


def check(engine):
    faults = []
    folder_edges = {}
    files = sorted(p for p in engine.rglob("*") if p.suffix in (".h", ".cpp"))
    if not files:
        return [f"no engine sources under {engine}"]
    for path in files:
        relative = path.relative_to(engine).as_posix()
        layer = layer_of(relative)
        if layer is None:
            faults.append(f"{relative}: in no layer (add its folder to layers.py and CMake)")
            continue
        in_backends = relative.startswith("backends/")
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            where = f"engine/{relative}:{number}: {line.strip()}"
            header = match.group(2)
            if SDL_HEADER.search(header) and not in_backends:
                faults.append(f"{where}: only the backends see SDL")
                continue
            if not header.startswith("engine/"):
                continue
            target = header[len("engine/"):]
            if target.startswith("backends/") and not in_backends:
                faults.append(f"{where}: only the runner registers backends")
                continue
            target_layer = layer_of(target)
            if target_layer is None:
                faults.append(f"{where}: includes a header in no layer")
            elif target_layer not in MAY_USE[layer]:
                faults.append(f"{where}: layer {layer} may not use layer {target_layer}")
            if folder_of(target) != folder_of(relative):
                folder_edges.setdefault((folder_of(relative), folder_of(target)), where)
    for (source, target), where in sorted(folder_edges.items()):
        if (target, source) in folder_edges and source < target:
            faults.append(f"folders {source} and {target} include each other: {where} and "
                          f"{folder_edges[(target, source)]}")
    return faults


def main():
    engine = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                          pathlib.Path(__file__).resolve().parents[2] / "engine")
    faults = check(engine)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
