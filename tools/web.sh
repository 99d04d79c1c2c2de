#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/ (index.html, cloudstepper.js, .wasm,
# .data) and serves it on 127.0.0.1 (port 8080, or --port N) until stopped.
#
#   tools/web.sh [--build-only] [--port N]
#
# Installs what is missing (tools/setup.sh), builds the libraries once (tools/web/build-deps.sh,
# cached outside the clone), the native resource folder when missing (build/Resources), the
# page's copy of it with the font cut down to the game's glyphs (build-web/resources), then the
# page.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
port=8080
while [ $# -gt 0 ]; do
    case $1 in
    --build-only) build_only=1 ;;
    --port)
        port=${2:?--port takes a number}
        shift
        ;;
    --port=*) port=${1#--port=} ;;
    *)
        echo "usage: tools/web.sh [--build-only] [--port N]" >&2
        exit 2
        ;;
    esac
    shift
done
case $port in
'' | *[!0-9]*)
    echo "web: --port takes a number, not '$port'" >&2
    exit 2
    ;;
esac

say() { printf 'web: %s\n' "$*" >&2; }

# emscripten, acorn for its optimiser, dpkg-dev for the source packages, fonttools, chromium.
bash "$root/tools/setup.sh"
# At -O2 emcc's JavaScript optimiser needs acorn, which Debian installs here.
export NODE_PATH=/usr/share/nodejs

cd "$root"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
prefix=$(bash tools/web/build-deps.sh)
mkdir -p build-web

resources=$root/build/Resources
if [ ! -f "$resources/fonts/Tanpel_Basic.ttf" ]; then
    say "building the resource folder natively (build/)"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --target resources -j "$jobs"
fi

# The page's resources: the native ones with the font cut down to the glyphs the game draws.
web_resources=$root/build-web/resources
font=fonts/Tanpel_Basic.ttf
python3 tools/web/font-text.py Classes >build-web/font-text.txt
if [ ! -f "$web_resources.done" ] || [ -n "$(find "$resources" build-web/font-text.txt \
    -newer "$web_resources.done" -print -quit)" ]; then
    say "subsetting the font"
    rm -rf "$web_resources"
    cp -a "$resources" "$web_resources"
    pyftsubset "$resources/$font" --text-file=build-web/font-text.txt --layout-features='*' \
        --name-IDs='*' --notdef-outline --output-file="$web_resources/$font"
    touch "$web_resources.done"
fi

say "building the page"
emcmake cmake -S web -B build-web/game -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCLOUDSTEPPER_WEB_PREFIX="$prefix" \
    -DCLOUDSTEPPER_WEB_RESOURCES="$web_resources" >build-web/game.log 2>&1 ||
    { say "configuring failed: build-web/game.log"; exit 1; }
cmake --build build-web/game -j "$jobs" >>build-web/game.log 2>&1 ||
    { tail -n 30 build-web/game.log >&2; say "building failed: build-web/game.log"; exit 1; }

site=$root/build-web/site
rm -rf "$site.new"
mkdir -p "$site.new"
cp web/index.html "$site.new/"
cp build-web/game/cloudstepper.js build-web/game/cloudstepper.wasm \
    build-web/game/cloudstepper.data "$site.new/"
rm -rf "$site"
mv "$site.new" "$site"
total=0
for file in "$site"/*; do
    total=$((total + $(gzip -9 -c "$file" | wc -c)))
done
say "page in $site: $(du -cb "$site"/* | tail -n 1 | cut -f 1) bytes, $total gzip-compressed"

[ "$build_only" = 1 ] && exit 0
say "serving http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
