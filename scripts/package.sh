#!/usr/bin/env bash
# Builds a release of korva, korvacfg, korvaupg and korvachk and makes the
# Debian package korva_<version>_<arch>.deb in the top directory, then prints
# its path.
#   KORVA_PACKAGE_BUILD_DIR  package the build in this directory as it is
#                            configured (the plain build/, say), building only
#                            what the package needs; default: a release build
#                            of its own in build-release, with Debian's
#                            hardening flags
#   KORVA_PACKAGE_OUT        where the package goes (default: the top directory)
#   KORVA_JOBS               parallel compile jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh

if [ -n "${KORVA_PACKAGE_BUILD_DIR:-}" ]; then
  build=$KORVA_PACKAGE_BUILD_DIR
  [ -f "$build/CMakeCache.txt" ] || { echo "package: $build is no configured build directory" >&2; exit 1; }
else
  build=build-release
  # Debian's hardening, all of it (bindnow too).
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVA_BUILD_TESTS=OFF -DKORVA_BUILD_BENCH=OFF \
    -DKORVA_WERROR=ON "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
fi
build=$(cd "$build" && pwd)
cmake --build "$build" -j"${KORVA_JOBS:-$(nproc)}" --target korva korvacfg korvaupg korvachk korva_man_pages \
  korva_package_files >&2

# The version is the project's with the Debian revision of the package's
# changelog; the two must agree.
version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
project=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ "${version%-*}" != "$project" ]; then
  echo "package: packaging/changelog is at $version, the project at $project" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps looks for the package tree under debian/ beside its control.
stage=$work/src/debian/korva
for component in korva debian; do
  DESTDIR=$stage cmake --install "$build" --prefix /usr --component "$component" --strip >/dev/null
done
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*
# What the linker notes of its own is no use to the programs.
strip --remove-section=.comment "$stage"/usr/bin/*

# Depends: the shared libraries the programs link, as dpkg-shlibdeps finds
# them (it wants a debian/control beside the package tree).
mkdir "$stage/DEBIAN"
printf 'Source: korva\n\nPackage: korva\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O debian/korva/usr/bin/* | sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --apparent-size --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  packaging/control >"$stage/DEBIAN/control"
install -m 0644 packaging/conffiles "$stage/DEBIAN/conffiles"
install -m 0755 packaging/postinst packaging/prerm packaging/postrm "$stage/DEBIAN/"
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"

out=${KORVA_PACKAGE_OUT:-$root}
mkdir -p "$out"
deb=$(cd "$out" && pwd)/korva_${version}_${arch}.deb
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp) \
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
