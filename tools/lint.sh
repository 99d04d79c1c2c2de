#!/usr/bin/env bash
# Checks every C++ file against .clang-format and the project's sources against .clang-tidy;
# any difference or warning fails. Needs BUILD_DIR/compile_commands.json (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
jobs=${LINT_JOBS:-$(nproc)}

unformatted=()
while IFS= read -r file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done < <(git ls-files '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "lint: these files differ from .clang-format (clang-format -i fixes them):" >&2
    printf '    %s\n' "${unformatted[@]}" >&2
    exit 1
fi

if [ ! -f "$build_dir/compile_commands.json" ]; then
    echo "lint: $build_dir/compile_commands.json is missing; configure the build first" >&2
    exit 1
fi
# The compile commands come from GCC; clang-tidy skips the GCC-only warning flags quietly.
if ! run-clang-tidy-14 -p "$build_dir" -j "$jobs" -quiet -warnings-as-errors='*' \
    -extra-arg=-Wno-unknown-warning-option \
    "^$PWD/(engine|Classes|desktop|tests|bench|tools/assetgen)/" >"$build_dir/clang-tidy.log" 2>&1; then
    grep -E '(warning|error):' "$build_dir/clang-tidy.log" | sort -u >&2 || true
    echo "lint: clang-tidy found the warnings above (full log: $build_dir/clang-tidy.log)" >&2
    exit 1
fi
echo "lint: clang-format and clang-tidy clean"
