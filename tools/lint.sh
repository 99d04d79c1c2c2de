#!/usr/bin/env bash
# Checks every C++ file against .clang-format and the project's sources against .clang-tidy;
# any difference or warning fails. Needs BUILD_DIR/compile_commands.json (default: build).
#
#   tools/lint.sh [--all] [BUILD_DIR]
#
# clang-tidy reads the engine, the game, the runner and the asset pipeline; --all adds the
# tests and the benchmarks (about twice the time: the test command leaves them out to stay
# short on a 2-core machine).
set -euo pipefail
cd "$(dirname "$0")/.."
sources="engine|Classes|desktop(?!/tests)|tools/assetgen(?!/tests)"
if [ "${1:-}" = "--all" ]; then
    sources="engine|Classes|desktop|tests|bench|tools/assetgen"
    shift
fi
build_dir=${1:-build}
jobs=${LINT_JOBS:-$(nproc)}

command -v clang-format run-clang-tidy-14 >/dev/null
failed=0
# clang-format names each file that differs in its "file:line:col: error:" lines.
unformatted=$(git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u || true)
if [ -n "$unformatted" ]; then
    echo "lint: these files differ from .clang-format (clang-format -i fixes them):" >&2
    sed 's/^/    /' <<<"$unformatted" >&2
    failed=1
fi

if [ ! -f "$build_dir/compile_commands.json" ]; then
    echo "lint: $build_dir/compile_commands.json is missing; configure the build first" >&2
    exit 1
fi
# The compile commands come from GCC; clang-tidy skips the GCC-only warning flags quietly.
# This run-clang-tidy has no -warnings-as-errors, so any warning or error line in its log fails.
log="$build_dir/clang-tidy.log"
tidy_status=0
run-clang-tidy-14 -p "$build_dir" -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option \
    "^$PWD/($sources)/" >"$log" 2>&1 || tidy_status=$?
problems=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error):' | sort -u || true)
if [ "$tidy_status" -ne 0 ] || [ -n "$problems" ]; then
    printf '%s\n' "$problems" >&2
    echo "lint: clang-tidy failed or warned (status $tidy_status, full log: $log)" >&2
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "lint: clang-format and clang-tidy clean"
