#!/usr/bin/env bash
# Builds the installable Debian package of the desktop game:
#   tools/package.sh [BUILD_DIR]   (default build) -> BUILD_DIR/cloudstepper_<version>_amd64.deb
# The game is installed under /usr (cmake --install, stripped) into a staging folder, its
# dependencies are read off the libraries the executable links, and dpkg-deb packs it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
cd "$repo"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)" --target cloudstepper resources icons

# The control file with the version filled in by CMake, from the project's version.
control_in="$build/packaging/control.in"
version=$(sed -n 's/^Version: //p' "$control_in")
[ -n "$version" ] || { echo "package: no version in $control_in" >&2; exit 1; }

# dpkg-shlibdeps wants a source tree's layout: debian/control and the package's files in
# debian/<package>.
work="$build/packaging/tree"
root="$work/debian/cloudstepper"
rm -rf "$work"
mkdir -p "$root/DEBIAN"
printf 'Source: cloudstepper\n\nPackage: cloudstepper\nArchitecture: amd64\n' >"$work/debian/control"
DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >/dev/null

# Whatever the umask was, the package's files are world-readable and only the game runs.
find "$root/usr" -type d -exec chmod 0755 {} +
find "$root/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/games/cloudstepper"

depends=$(cd "$work" && dpkg-shlibdeps -O -edebian/cloudstepper/usr/games/cloudstepper |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s|{{DEPENDS}}|$depends|" -e "s|{{INSTALLED_SIZE}}|$installed_size|" "$control_in" \
    >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb="$build/cloudstepper_${version}_amd64.deb"
dpkg-deb --build --root-owner-group "$root" "$deb" >/dev/null
echo "$deb"
