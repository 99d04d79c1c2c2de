#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLOUDSTEPPER_WERROR=ON
cmake --build build -j "$jobs"
# The OpenGL backend's tests need a display: without one, the release tests run under a
# virtual X server (the sanitizer build skips them).
display_run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    display_run=(xvfb-run -a -s "-screen 0 1280x1280x24 -nolisten tcp")
fi
"${display_run[@]}" ctest --test-dir build -j "$jobs" --output-on-failure

# Sanitizer build of the tests; leaks that system libraries keep by design are listed in
# tools/lsan.supp.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
# Sanitizer build of the tests in a folder of its own; libFuzzer targets run bounded here.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCLOUDSTEPPER_WERROR=ON -DCLOUDSTEPPER_SANITIZE=ON -DCLOUDSTEPPER_FUZZ=ON \
    -DCLOUDSTEPPER_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -j "$jobs" --output-on-failure
