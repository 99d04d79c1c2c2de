#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once for a while (10 minutes each by default),
# each growing its own corpus from the committed seeds, and prints what each found.
#   bash tests/fuzz/run_all.sh build-asan [seconds]
# Findings land in BUILD/fuzzrun/<Name>/ as crash-*, leak-*, oom-* or timeout-* files.
set -uo pipefail
build=$(cd "${1:?usage: run_all.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-600}
source_dir=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$source_dir/../../tools/lsan.supp"

pids=()
names=()
for target in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=${target##*/fuzz_}
    out="$build/fuzzrun/$name"
    mkdir -p "$out/corpus"
    (cd "$out" && exec "$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$out/" "$out/corpus" "$source_dir/corpus/$name" >"$out/log.txt" 2>&1) &
    pids+=($!)
    names+=("$name")
done
[ ${#pids[@]} -gt 0 ] || { echo "no fuzz targets in $build/tests/fuzz" >&2; exit 1; }

status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}"
    code=$?
    out="$build/fuzzrun/${names[$i]}"
    runs=$(grep -a 'stat::number_of_executed_units' "$out/log.txt" | awk '{print $2}')
    cov=$(grep -aoE 'cov: [0-9]+ ft: [0-9]+' "$out/log.txt" | tail -1)
    found=$(ls "$out" | grep -E '^(crash|leak|oom|timeout)-' | tr '\n' ' ')
    echo "${names[$i]}: exit $code, ${runs:-?} inputs, ${cov:-no coverage line}, findings: ${found:-none}"
    [ "$code" -eq 0 ] && [ -z "$found" ] || status=1
done
exit $status
