#!/usr/bin/env bash
# Installs what is missing, builds Release, runs the benchmarks and prints one table of
# sprite-frame medians with ratios: ours through the scene graph (OpenGL window, SDL_Renderer
# window, offscreen software surface) beside raw SDL baselines; then the other figures, the
# store flush's ratio to a raw durable write among them.
#
#   tools/bench.sh [--rounds N] [--peers DIR] [--peer-results FILE]...
#
# --peers DIR (default ../shared/peers beside the repository): the comparison programs (raw SDL2,
#   SFML, LOVE). Its run-all.sh runs once in the same session as ours and its rows join the
#   table; its raw SDL program (src/sdlmark.c) also runs in every round of ours. Without the
#   folder the table holds our rows and our own raw SDL baselines.
# --peer-results FILE: RESULT lines from another run of the comparison programs, added to the
#   table as they are (the ratios then name the fastest of them).
# Window runs use a virtual X server with software OpenGL (LIBGL_ALWAYS_SOFTWARE=1). The machine
# should be otherwise idle: software OpenGL uses every core.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

rounds=3
peers="$repo/../shared/peers"
peer_results=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --peers) peers=$2; shift 2 ;;
    --peer-results) peer_results+=("$2"); shift 2 ;;
    *) echo "usage: tools/bench.sh [--rounds N] [--peers DIR] [--peer-results FILE]..." >&2; exit 2 ;;
  esac
done

bash tools/setup.sh
# Profiling and the window runs: perf, a virtual X server, the OpenGL info tool.
extra=(linux-perf xvfb xauth mesa-utils libsfml-dev love lame)
missing=()
for p in "${extra[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${CLOUDSTEPPER_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLOUDSTEPPER_BENCH=ON >/dev/null
cmake --build "$build" --target benchmarks cloudstepper -j "$(nproc)"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
results="$work/results.txt"
: > "$results"

peer_sdl=
if [ -f "$peers/src/sdlmark.c" ] && [ -f "$peers/src/gen_assets.py" ]; then
  mkdir -p "$work/peer"
  cp -r "$peers/src" "$work/peer/"
  (cd "$work/peer" && python3 src/gen_assets.py . >/dev/null &&
    gcc -O2 -o sdlmark src/sdlmark.c $(pkg-config --cflags --libs sdl2 SDL2_image)) &&
    peer_sdl="$work/peer/sdlmark"
  echo "bench: raw SDL comparison program built from $peers"
else
  echo "bench: no comparison programs at $peers (pass --peers DIR); the table holds our rows" \
       "and our own raw SDL baselines only"
fi

# A private display big enough for a 1080 x 1920 window.
display=:$((150 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x2048x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 2
export LIBGL_ALWAYS_SOFTWARE=1
quiet() { grep -v 'vertical sync not supported' || true; }
run_ours() { "$repo/$build/bench/benchmarks" --benchmark_filter="$1" 2>/dev/null | grep '^RESULT' || true; }

for round in $(seq "$rounds"); do
  echo "bench: round $round of $rounds"
  SDL_VIDEODRIVER=dummy run_ours 'engineSpriteFrames/.*/backend:2|rawSdlSpriteFrames/.*/backend:2' >> "$results"
  DISPLAY=$display SDL_VIDEODRIVER=x11 run_ours 'engineSpriteFrames/.*/backend:[01]|rawSdlSpriteFrames/.*/backend:1' >> "$results"
  if [ -n "$peer_sdl" ]; then
    (cd "$work/peer" &&
      SDL_VIDEODRIVER=dummy ./sdlmark soft geom 1000 10000 50000 2>&1 | quiet | grep '^RESULT' &&
      DISPLAY=$display SDL_VIDEODRIVER=x11 ./sdlmark gl geom 1000 10000 50000 2>&1 | quiet | grep '^RESULT') >> "$results" || true
  fi
  DISPLAY=$display SDL_VIDEODRIVER=x11 run_ours 'playSceneWindowFrame' >> "$results"
done

if [ -x "$peers/run-all.sh" ] || [ -f "$peers/run-all.sh" ]; then
  echo "bench: running the comparison programs ($peers/run-all.sh)"
  bash "$peers/run-all.sh" > "$work/peers.txt" 2>&1 || echo "bench: run-all.sh failed; see its rows below"
  grep '^RESULT ' "$work/peers.txt" >> "$results" || true
  grep -E '^INFO|^RESULT_X' "$work/peers.txt" || true
fi

echo
echo "== other figures (one run each)"
"$repo/$build/bench/benchmarks" --benchmark_filter='captureMainThreadCost$|userDefault|playSceneFrame' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median' || true
DISPLAY=$display "$repo/$build/bench/benchmarks" --benchmark_filter='captureMainThreadCostOpenGl' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median' || true
# The store's flush as a ratio to a raw durable write of the same bytes (write, fsync, rename,
# folder fsync) in the same folder and run: this disk's fsync time drifts by milliseconds from
# run to run, so only the paired ratio compares. Goal: at most 1.2.
flush_ratio=$("$repo/$build/bench/benchmarks" --benchmark_filter='storeFlushToRawWriteRatio' 2>/dev/null |
  grep '^STORE_FLUSH_RATIO' || true)
if [ -n "$flush_ratio" ]; then
  set -- $flush_ratio
  echo "store flush / raw durable write of the same bytes: $2x (median of $4 paired ratios;" \
       "flush $6 ms, raw $8 ms)"
else
  echo "store flush / raw durable write: not measured (the benchmark failed)"
fi
start=$(date +%s%N)
"$repo/$build/desktop/cloudstepper" --headless --frames 1 --data-dir "$work/data" --log-level error
echo "launch to first frame, headless, whole process: $(( ($(date +%s%N) - start) / 1000000 )) ms"

echo
echo "================ TABLE (median ms per frame; frame = move + clear + draw N sprites + present) ================"
python3 bench/result_table.py "$results" "${peer_results[@]}"
DISPLAY=$display glxinfo -B 2>/dev/null | grep -E '^OpenGL renderer string' || true
