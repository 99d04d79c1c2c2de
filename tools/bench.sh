#!/usr/bin/env bash
# Installs what is missing, builds Release, runs the benchmarks and prints the sprite-frame and
# play-scene figures: ours through the scene graph (OpenGL window, SDL_Renderer window, offscreen
# software surface) beside raw SDL baselines, then the other figures, the store flush's ratio to
# a raw durable write among them.
#
#   tools/bench.sh [--pairs N] [--sizes "N..."] [--groups "G..."] [--before EXE]
#                  [--peers DIR] [--peer-results FILE]...
#
# One run of a case moves by a third on a busy machine, so ours and each of its baselines run
# alternately, one process each (ours, baseline, ours, baseline, ...), and each case reports the
# median of the ratios within a pair (ours / baseline) with their quartiles and range.
# --pairs N (default 7): rounds; each round runs every case of every group once.
# --sizes (default "1000 10000 50000"): sprite counts.
# --groups (default "soft gl sdl play"): soft = offscreen software surface against raw SDL's
#   software renderer; gl = OpenGL window against SFML's vertex array (raw SDL's window when the
#   comparison programs are missing); sdl = SDL_Renderer window against raw SDL's window;
#   play = the play scene mid-climb, null renderer and 1080 x 1920 windows.
# --before EXE: a benchmarks executable built from older code; each of our cases is then also
#   paired with the same case run by EXE (now / before).
# --peers DIR (default ../shared/peers beside the repository): the comparison programs (raw SDL2,
#   SFML, LOVE). Their raw SDL and SFML programs join the pairs one case at a time, and their
#   run-all.sh runs once in the same session; its rows are printed as they are. Without the
#   folder the pairs hold our own raw SDL baselines.
# --peer-results FILE: RESULT lines from another run of the comparison programs, printed in the
#   unpaired table.
# Window runs use a virtual X server with software OpenGL (LIBGL_ALWAYS_SOFTWARE=1). The machine
# should be otherwise idle: software OpenGL uses every core. The load average is printed at the
# start and the end.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

pairs=7
sizes="1000 10000 50000"
groups="soft gl sdl play"
before=
peers="$repo/../shared/peers"
peer_results=()
usage='usage: tools/bench.sh [--pairs N] [--sizes "N..."] [--groups "soft gl sdl play"] [--before EXE] [--peers DIR] [--peer-results FILE]...'
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs | --rounds) pairs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --groups) groups=$2; shift 2 ;;
    --before) before=$(realpath "$2"); shift 2 ;;
    --peers) peers=$2; shift 2 ;;
    --peer-results) peer_results+=("$2"); shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[ -z "$before" ] || [ -x "$before" ] || { echo "bench: $before is not an executable" >&2; exit 2; }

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

# A private display big enough for a 1080 x 1920 window.
display=:$((150 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x2048x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 2
export LIBGL_ALWAYS_SOFTWARE=1
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "bench: load average at the start $(load) ($(getconf _NPROCESSORS_ONLN) cores)"

# ---- Sprite and play-scene pairs
bench_exe="$repo/$build/bench/benchmarks"
peer_dir=
pairs_file="$work/pairs.tsv"

# The raw SDL and SFML comparison programs, built from a copy of their sources.
build_peers() {
  if ! [ -f "$peers/src/sdlmark.c" ] || ! [ -f "$peers/src/sfmlmark.cpp" ] ||
     ! [ -f "$peers/src/gen_assets.py" ]; then
    echo "bench: no comparison programs at $peers (pass --peers DIR); the pairs hold our own" \
         "raw SDL baselines only"
    return 0
  fi
  mkdir -p "$work/peer"
  cp -r "$peers/src" "$work/peer/"
  if (cd "$work/peer" && python3 src/gen_assets.py . >/dev/null &&
      gcc -O2 -o sdlmark src/sdlmark.c $(pkg-config --cflags --libs sdl2 SDL2_image) &&
      g++ -std=c++20 -O2 -Isrc -o sfmlmark src/sfmlmark.cpp \
        $(pkg-config --cflags --libs sfml-graphics sfml-window sfml-system) -lGL); then
    peer_dir="$work/peer"
    echo "bench: raw SDL and SFML comparison programs built from $peers"
  else
    echo "bench: the comparison programs at $peers did not build; the pairs hold our own" \
         "baselines only"
  fi
}

# One RESULT line from one case of a benchmarks executable: exe filter [VAR=value...].
ours_result() {
  local exe=$1 filter=$2
  shift 2
  env "$@" "$exe" --benchmark_filter="$filter" 2>/dev/null | grep -m1 '^RESULT' || true
}

# The null-renderer play scene is a plain timed loop; its mean frame becomes a RESULT line.
null_play_result() {
  "$1" --benchmark_filter='^playSceneFrame' --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /playSceneFrame/ && $5 == "us" {
      printf "RESULT cloudstepper-null play scene mid-climb (null renderer) 1 %.4f %s\n", $3 / 1000, $2 }'
}

peer_result() {
  (cd "$peer_dir" && env "$@" 2>/dev/null | grep -m1 '^RESULT') || true
}

# Runs one case once, in its own process, and prints its RESULT line: case N [exe].
run_case() {
  local exe=${3:-$bench_exe} n=$2
  local win=(DISPLAY="$display" SDL_VIDEODRIVER=x11)
  case "$1" in
    ours-soft) ours_result "$exe" "engineSpriteFrames/sprites:$n/backend:2/filter:1/" SDL_VIDEODRIVER=dummy ;;
    ours-gl) ours_result "$exe" "engineSpriteFrames/sprites:$n/backend:0/filter:1/" "${win[@]}" ;;
    ours-sdl) ours_result "$exe" "engineSpriteFrames/sprites:$n/backend:1/filter:1/" "${win[@]}" ;;
    ours-play-null) null_play_result "$exe" ;;
    ours-play-gl) ours_result "$exe" 'playSceneWindowFrame/backend:0/' "${win[@]}" ;;
    ours-play-sdl) ours_result "$exe" 'playSceneWindowFrame/backend:1/' "${win[@]}" ;;
    raw-soft) ours_result "$exe" "rawSdlSpriteFrames/sprites:$n/backend:2/" SDL_VIDEODRIVER=dummy ;;
    raw-window) ours_result "$exe" "rawSdlSpriteFrames/sprites:$n/backend:1/" "${win[@]}" ;;
    peer-sdl-soft) peer_result SDL_VIDEODRIVER=dummy ./sdlmark soft geom "$n" ;;
    peer-sdl-window) peer_result "${win[@]}" ./sdlmark gl geom "$n" ;;
    peer-sfml-va) peer_result DISPLAY="$display" ./sfmlmark vertexarray "$n" ;;
    *) echo "bench: no case $1" >&2; return 1 ;;
  esac
}

# Each line: one of our cases, then the baselines it is paired with.
group_cases() {
  case "$1" in
    soft) echo "ours-soft raw-soft${peer_dir:+ peer-sdl-soft}" ;;
    gl) if [ -n "$peer_dir" ]; then echo "ours-gl peer-sfml-va"; else echo "ours-gl raw-window"; fi ;;
    sdl) echo "ours-sdl raw-window${peer_dir:+ peer-sdl-window}" ;;
    play) printf '%s\n' ours-play-null ours-play-gl ours-play-sdl ;;
    *) echo "bench: no group $1" >&2; return 1 ;;
  esac
}

# RESULT line -> "median<TAB>who what".
result_fields() { awk '{ l = $2; for (i = 3; i <= NF - 3; ++i) l = l " " $i; print $(NF - 1) "\t" l }'; }

# Rows of $pairs_file: round, our case, N, our median, our label, then the baseline's case,
# median and label (empty for our own figure of that run).
record() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(result_fields <<< "$4")" "$5" \
    "$([ -n "$6" ] && result_fields <<< "$6" || printf '\t')" >> "$pairs_file"
}

run_pairs() {
  : > "$pairs_file"
  local round group ours bases n a b r ns
  for round in $(seq "$pairs"); do
    echo "bench: round $round of $pairs, load $(load)"
    for group in $groups; do
      ns=$sizes
      [ "$group" = play ] && ns=1
      while read -r ours bases; do
        for n in $ns; do
          a=$(run_case "$ours" "$n")
          if [ -z "$a" ]; then
            echo "bench: $ours N=$n gave no result"
            continue
          fi
          record "$round" "$ours" "$n" "$a" "" ""
          for b in $bases ${before:+before}; do
            if [ "$b" = before ]; then r=$(run_case "$ours" "$n" "$before"); else r=$(run_case "$b" "$n"); fi
            if [ -z "$r" ]; then
              echo "bench: $b N=$n gave no result"
              continue
            fi
            record "$round" "$ours" "$n" "$a" "$b" "$r"
            echo "bench:   $ours/$b N=$n: $(result_fields <<< "$a" | cut -f1) / $(result_fields <<< "$r" | cut -f1) ms"
          done
        done
      done < <(group_cases "$group")
    done
  done
}

# Markdown tables from $pairs_file: per case and baseline the median of the paired ratios with
# their quartiles and range; per case our own medians.
paired_table() {
  python3 - "$pairs_file" <<'PY'
import collections, statistics, sys
pairs, solo = collections.OrderedDict(), collections.OrderedDict()
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split("\t")
    if len(f) < 8:
        continue
    rnd, case, n, ms, label, base, bms, blabel = f[:8]
    if base == "before":
        blabel = "before: " + blabel
    if base:
        pairs.setdefault((case, int(n), base), [label, blabel, []])[2].append((float(ms), float(bms)))
    else:
        solo.setdefault((case, int(n)), [label, []])[1].append(float(ms))
def spread(v):
    q = statistics.quantiles(v, n=4, method="inclusive") if len(v) > 1 else [v[0]] * 3
    return q[0], q[2], min(v), max(v)
print("| ours | baseline | N | pairs | ours ms | baseline ms | ratio (median) | IQR | min-max |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
for (case, n, base), (label, blabel, v) in pairs.items():
    ratios = [a / b for a, b in v]
    q1, q3, lo, hi = spread(ratios)
    print(f"| {label} | {blabel} | {n} | {len(v)} | {statistics.median(a for a, _ in v):.4g} "
          f"| {statistics.median(b for _, b in v):.4g} | {statistics.median(ratios):.2f} "
          f"| {q1:.2f}-{q3:.2f} | {lo:.2f}-{hi:.2f} |")
print()
print("| ours | N | runs | median ms | IQR ms | min-max ms |")
print("|---|---:|---:|---:|---:|---:|")
for (case, n), (label, v) in solo.items():
    q1, q3, lo, hi = spread(v)
    print(f"| {label} | {n} | {len(v)} | {statistics.median(v):.4g} | {q1:.4g}-{q3:.4g} | {lo:.4g}-{hi:.4g} |")
PY
}

# The comparison programs' own script, once, in the same session; its rows are printed unpaired.
run_peer_script() {
  : > "$results"
  if [ -f "$peers/run-all.sh" ]; then
    echo "bench: running the comparison programs ($peers/run-all.sh), load $(load)"
    bash "$peers/run-all.sh" > "$work/peers.txt" 2>&1 || echo "bench: run-all.sh failed; see its rows below"
    grep '^RESULT ' "$work/peers.txt" >> "$results" || true
    grep -E '^INFO|^RESULT_X' "$work/peers.txt" || true
  fi
}

build_peers
run_pairs
run_peer_script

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
echo "================ PAIRED (median of ours / baseline within each pair; ms are medians of each side) ================"
paired_table
if [ -s "$results" ] || [ ${#peer_results[@]} -gt 0 ]; then
  echo
  echo "================ COMPARISON PROGRAMS, one run (median ms per frame; frame = move + clear + draw N sprites + present) ================"
  python3 bench/result_table.py "$results" "${peer_results[@]}"
fi
DISPLAY=$display glxinfo -B 2>/dev/null | grep -E '^OpenGL renderer string' || true
echo "load average at the end $(load) ($(getconf _NPROCESSORS_ONLN) cores)"
