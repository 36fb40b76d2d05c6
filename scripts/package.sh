#!/usr/bin/env bash
# Builds the Debian packages quillet and quillet-server into build-deb/packages
# (a build of its own, with Debian's hardening flags) and checks them with
# lintian, desktop-file-validate and appstreamcli. Extra arguments go to the
# CMake configure step (e.g. -DQLET_SERVICE_BASE_URL=...).
#
#   scripts/package.sh            prints the paths of the two .deb files last
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install.sh

build_dir=${QLET_PACKAGE_BUILD_DIR:-build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >/dev/null
MAKEFLAGS="-l $(nproc)" cmake --build "$build_dir" -j "$(scripts/build-jobs.sh)" \
  --target quillet quillet-server quillet_packaging_docs quillet_packaging_icons
rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G DEB -B "$PWD/packages" >/dev/null)
debs=("$build_dir"/packages/*.deb)

# Any error or warning of lintian fails the build.
lintian_out=$(lintian --fail-on none "${debs[@]}" 2>/dev/null)
if [ -n "$lintian_out" ]; then
  printf '%s\n' "$lintian_out" >&2
  echo "package: lintian reported the tags above" >&2
  exit 1
fi
desktop-file-validate "$build_dir/packaging/com.quillet.app.desktop"
appstreamcli validate --no-net --pedantic "$build_dir/packaging/com.quillet.app.metainfo.xml" >/dev/null
printf '%s\n' "${debs[@]}"
