#!/usr/bin/env bash
# The Debian package, as a player gets it: built by tools/package.sh, unpacked with dpkg-deb
# into a scratch folder and run from another folder without --resources. The game must find
# the resources installed beside it (not the build's) and show the title.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() { # check DESCRIPTION COMMAND...
    if ! "${@:2}"; then
        echo "FAIL: $1" >&2
        failures=$((failures + 1))
    fi
}

if ! bash "$source/tools/package.sh" "$build" >"$scratch/package.log" 2>&1; then
    cat "$scratch/package.log" >&2
    echo "FAIL: tools/package.sh" >&2
    exit 1
fi
deb="$build/cloudstepper_${version}_amd64.deb"
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
check "Package is cloudstepper, got '$(field Package)'" test "$(field Package)" = cloudstepper
check "Version is $version, got '$(field Version)'" test "$(field Version)" = "$version"
check "Architecture is amd64, got '$(field Architecture)'" test "$(field Architecture)" = amd64
depends=$(field Depends)
for library in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0; do
    check "Depends names $library with a version: $depends" \
        grep -Eq "(^|, )$library \(>= [^)]+\)(,|$)" <<<"$depends"
done
check "every entry is owned by root/root" \
    bash -c "! dpkg-deb -c '$deb' | awk '{print \$2}' | grep -v '^root/root$'"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/games/cloudstepper usr/share/applications/cloudstepper.desktop \
    usr/share/doc/cloudstepper/copyright usr/share/cloudstepper/images/title_gameimage.png \
    usr/share/cloudstepper/fonts/Tanpel_Basic.LICENSE.txt \
    usr/share/icons/hicolor/{64x64,128x128,256x256}/apps/cloudstepper.png; do
    check "the package has /$file" test -s "$root/$file"
done
check "the executable is executable" test -x "$root/usr/games/cloudstepper"
entry="$root/usr/share/applications/cloudstepper.desktop"
for line in "Exec=cloudstepper" "Icon=cloudstepper" "Categories=Game;ArcadeGame;"; do
    check "the desktop entry has $line" grep -qxF "$line" "$entry"
done
check "the copyright file carries the font's licence" \
    grep -qF "$(head -n 3 "$root/usr/share/cloudstepper/fonts/Tanpel_Basic.LICENSE.txt")" \
    "$root/usr/share/doc/cloudstepper/copyright"

# From elsewhere, with the player's data in a fresh data home.
mkdir -p "$scratch/elsewhere"
printf 'frames 120\ndump title.json\n' >"$scratch/title.txt"
status=0
(cd "$scratch/elsewhere" &&
    XDG_DATA_HOME="$scratch/data" "$root/usr/games/cloudstepper" --headless \
        --script "$scratch/title.txt" >"$scratch/out" 2>&1) || status=$?
check "the unpacked game exits 0, got $status: $(head -c 2000 "$scratch/out")" test "$status" = 0
check "the game read the package's resources: $(grep -m1 'resources' "$scratch/out")" \
    grep -qF "resources $root/usr/share/cloudstepper," "$scratch/out"
dump="$scratch/data/cloudstepper/title.json"
check "the dump went into the XDG data home" test -s "$dump"
if [ -s "$dump" ]; then
    check "the dump shows the title with its logo and start button" python3 - "$dump" <<'PY'
import json, sys

scene = json.load(open(sys.argv[1]))
frames = set()
def walk(node):
    if node.get("visible"):
        if "frame" in node:
            frames.add(node["frame"])
        for child in node["children"]:
            walk(child)
walk(scene)
missing = {"title_title.png", "title_btn_start.png"} - frames
if scene["class"] != "TitleLayer" or missing:
    sys.exit(f"scene {scene['class']}, missing frames {sorted(missing)}, saw {sorted(frames)}")
PY
fi
[ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package test: $deb passed"
