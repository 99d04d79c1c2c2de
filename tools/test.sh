#!/usr/bin/env bash
# Installs what is missing, builds the release, a build without a JDK and the sanitizer build,
# and runs every test; with the web libraries cached, also builds the page and checks it in
# headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLOUDSTEPPER_WERROR=ON
cmake --build build -j "$jobs"
# Formatting and static checks read the release build's compile_commands.json.
LINT_JOBS=$jobs bash tools/lint.sh build
# The OpenGL backend's tests need a display: without one, the release tests run under a
# virtual X server (the sanitizer build skips them).
display_run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    display_run=(xvfb-run -a -s "-screen 0 1280x1280x24 -nolisten tcp")
fi
"${display_run[@]}" ctest --test-dir build -j "$jobs" --output-on-failure

# The page and its check in the browser at both sizes, against the release build. The web
# libraries take minutes to build (far longer on 2 cores), so they are built only by
# tools/web.sh, into a cache outside the clone; without it this part is skipped.
if bash tools/web/build-deps.sh --prefix >/dev/null 2>&1; then
    CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash tools/web.sh --build-only
    /usr/bin/python3 tools/web/check.py --native build/desktop/cloudstepper
else
    echo "test: SKIPPED the web build and the browser check: the web libraries are not cached" \
        "(run tools/web.sh --build-only once to build and cache them: about 6 minutes on 6 cores)"
fi

# Without a JDK (CLOUDSTEPPER_JAVA=OFF) CMake never looks for one, so nothing can include jni.h
# (which only the JDK has); the engine and game tests run against the bridge with no VM.
cmake -S . -B build-nojava -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLOUDSTEPPER_WERROR=ON \
    -DCLOUDSTEPPER_JAVA=OFF -DCLOUDSTEPPER_BENCH=OFF >/dev/null
cmake --build build-nojava -j "$jobs" --target resources engine_tests game_tests cloudstepper
build-nojava/tests/engine/engine_tests --gtest_brief=1
build-nojava/tests/game/game_tests --gtest_brief=1
build-nojava/desktop/cloudstepper --headless --frames 30 --data-dir "$(mktemp -d)" >/dev/null

# Sanitizer build of the tests; leaks that system libraries keep by design are listed in
# tools/lsan.supp.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
# Sanitizer build of the tests in a folder of its own; libFuzzer targets run bounded here.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCLOUDSTEPPER_WERROR=ON -DCLOUDSTEPPER_SANITIZE=ON -DCLOUDSTEPPER_FUZZ=ON \
    -DCLOUDSTEPPER_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -j "$jobs" --output-on-failure
