#!/usr/bin/env bash
# Builds the libraries the engine links, for the browser, from Debian's own source packages:
# zlib, FreeType, HarfBuzz, pugixml, SDL2, SDL2_image, SDL2_ttf and SDL2_mixer, compiled with
# emcc into a prefix kept in a cache outside the clone, so that a clean clone (and CI) builds
# them once per machine. Prints the prefix's path as its last line.
#
#   tools/web/build-deps.sh           # builds what is missing (about 5 minutes from scratch)
#   tools/web/build-deps.sh --prefix  # prints the prefix when it is complete, else exits 1
#
# The cache is ${CLOUDSTEPPER_CACHE:-${XDG_CACHE_HOME:-~/.cache}/cloudstepper}/web-deps-KEY,
# KEY derived from this script's content and emscripten's version (what decides the build);
# the source packages and their apt lists are kept beside it, in web-sources, for any key.
# Emscripten's own ports would be downloaded, which this machine cannot do; apt can fetch
# source packages through the machine's own (signed) apt sources, so no host is named here.
set -euo pipefail

mode=build
case ${1:-} in
'') ;;
--prefix) mode=prefix ;;
*)
    echo "usage: tools/web/build-deps.sh [--prefix]" >&2
    exit 2
    ;;
esac

emscripten=$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null) ||
    { echo "web deps: emscripten is not installed (tools/setup.sh installs it)" >&2; exit 1; }
key=$( (cat "$0" && echo "emscripten $emscripten") | sha256sum | cut -c 1-16)
cache=${CLOUDSTEPPER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cloudstepper}
deps="$cache/web-deps-$key"
prefix="$deps/prefix"
if [ "$mode" = prefix ]; then
    [ -f "$deps/complete" ] || exit 1
    echo "$prefix"
    exit 0
fi
if [ -f "$deps/complete" ]; then
    echo "$prefix"
    exit 0
fi
apt_dir="$cache/web-sources/apt"
src="$cache/web-sources/src"
mkdir -p "$prefix" "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$src" "$deps/build"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# At -O2 emcc's JavaScript optimiser needs acorn, which Debian installs here.
export NODE_PATH=/usr/share/nodejs

say() { printf 'web deps: %s\n' "$*" >&2; }

# A private apt configuration: the machine's own sources, as deb-src, with their signing keys.
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/none.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root")
write_apt_sources() {
    : >"$apt_dir/none.list"
    local out="$apt_dir/sources.list.d"
    rm -f "$out"/*
    local found=0
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed -E 's/^Types:.*$/Types: deb-src/' "$file" >"$out/$(basename "$file")"
        found=1
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$file" >"$out/$(basename "$file")"
        found=1
    done
    [ "$found" = 1 ] || { say "no apt sources found under /etc/apt"; exit 1; }
}

# Fetches and unpacks one source package; tries each version apt knows, newest first, since a
# mirror may list a security update whose files it no longer serves.
fetch_source() {
    local package=$1 folder
    folder=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n 1)
    if [ -n "$folder" ]; then
        echo "$folder"
        return
    fi
    local versions
    versions=$(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' |
        sort -r -V -u)
    [ -n "$versions" ] || { say "apt knows no source package '$package'"; exit 1; }
    local version
    for version in $versions; do
        if (cd "$src" && apt-get "${apt_options[@]}" source --download-only -q \
            "$package=$version" >&2); then
            local dsc
            dsc=$(ls "$src/${package}_${version#*:}.dsc")
            # apt checked the files against the signed index; dpkg-source checks their sums.
            (cd "$src" && dpkg-source -x "$dsc" >&2)
            find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n 1
            return
        fi
        say "version $version of $package could not be fetched; trying an older one"
    done
    say "no version of '$package' could be fetched"
    exit 1
}

stamp() { echo "$deps/build/$1.done"; }

cmake_library() {
    local name=$1 source=$2
    shift 2
    [ -f "$(stamp "$name")" ] && return
    say "building $name"
    emcmake cmake -S "$source" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
        >"$deps/build/$name.log" 2>&1 || { say "configuring $name failed: $deps/build/$name.log"; exit 1; }
    cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build/$name.log" 2>&1 &&
        cmake --install "$deps/build/$name" >>"$deps/build/$name.log" 2>&1 ||
        { say "building $name failed: $deps/build/$name.log"; exit 1; }
    touch "$(stamp "$name")"
}

for tool in emcc emcmake apt-get dpkg-source; do
    command -v "$tool" >/dev/null || { say "'$tool' is missing (Debian packages: emscripten, node-acorn, dpkg-dev)"; exit 1; }
done

write_apt_sources
if [ ! -f "$apt_dir/updated" ]; then
    say "reading the source package lists"
    apt-get "${apt_options[@]}" update -q >&2
    touch "$apt_dir/updated"
fi

zlib_src=$(fetch_source zlib)
if [ ! -f "$(stamp zlib)" ]; then
    say "building zlib"
    # Debian's zlib source lacks the files its CMake list names for Windows; its configure works.
    rm -rf "$deps/build/zlib"
    cp -r "$zlib_src" "$deps/build/zlib"
    (cd "$deps/build/zlib" && emconfigure ./configure --static --prefix="$prefix" &&
        emmake make -j "$jobs" libz.a && emmake make install) >"$deps/build/zlib.log" 2>&1 ||
        { say "building zlib failed: $deps/build/zlib.log"; exit 1; }
    touch "$(stamp zlib)"
fi
zlib_options=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

cmake_library freetype "$(fetch_source freetype)" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON "${zlib_options[@]}"
# Lean: without what the game's shaping does not use (colour and bitmap glyphs, drawing, CFF,
# variations, vertical text...), 73 KB less of the page; the shapes, and so the labels' sizes,
# are still the native ones.
cmake_library harfbuzz "$(fetch_source harfbuzz)" -DCMAKE_C_FLAGS=-DHB_LEAN \
    -DCMAKE_CXX_FLAGS=-DHB_LEAN -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_ICU=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIR_ft2build="$prefix/include/freetype2" \
    -DFREETYPE_INCLUDE_DIR_freetype2="$prefix/include/freetype2"
cmake_library pugixml "$(fetch_source pugixml)" -DPUGIXML_BUILD_TESTS=OFF
cmake_library sdl2 "$(fetch_source libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
sdl_options=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
cmake_library sdl2-image "$(fetch_source libsdl2-image)" "${sdl_options[@]}" \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF
cmake_library sdl2-ttf "$(fetch_source libsdl2-ttf)" "${sdl_options[@]}" \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=ON -Dharfbuzz_LIBRARY="$prefix/lib/libharfbuzz.a" \
    -Dharfbuzz_INCLUDE_PATH="$prefix/include/harfbuzz" \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
cmake_library sdl2-mixer "$(fetch_source libsdl2-mixer)" "${sdl_options[@]}" \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON \
    -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVPACK=OFF
# Which source packages went in, for whoever reads the cache.
(cd "$src" && ls -d -- */) >"$deps/sources.txt"
# The build trees are not needed again; their logs stay.
find "$deps/build" -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
touch "$deps/complete"
say "libraries in $prefix"
echo "$prefix"
