#!/usr/bin/env bash
# build-libtiff.sh TOOLCHAIN_FILE
# Builds a static libtiff for a cross target that Debian ships no libtiff
# for (Windows x86-64, PowerPC), from Debian's own source package (apt-get
# source; install-deps.sh --cross adds the deb-src entry), and prints the
# prefix it is installed in. Only what reading TIFF tags needs is built: no
# codecs, tools or tests. Source and build are cached between runs under
# ${XDG_CACHE_HOME:-~/.cache}/volkit, keyed by the source version and target.
set -euo pipefail
toolchain=$(realpath "$1")
target=$(basename "$toolchain" .cmake)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/volkit/libtiff"
mkdir -p "$cache"
cd "$cache"

source_dir=$(find . -maxdepth 1 -type d -name 'tiff-*' | sort | tail -1)
if [[ -z $source_dir ]]; then
  echo "build-libtiff: fetching Debian's tiff source package" >&2
  # The release suite: the security archive need not carry sources of every update.
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt-get source --download-only "tiff/$release" > fetch.log 2>&1 || { cat fetch.log >&2; exit 1; }
  dpkg-source -x "$(ls tiff_*.dsc | sort | tail -1)" > unpack.log 2>&1 || { cat unpack.log >&2; exit 1; }
  source_dir=$(find . -maxdepth 1 -type d -name 'tiff-*' | sort | tail -1)
fi
version=${source_dir#./tiff-}
prefix="$cache/install-$version-$target"
if [[ ! -f $prefix/.complete ]]; then
  echo "build-libtiff: building libtiff $version for $target" >&2
  options=(-DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_BUILD_TYPE=Release
           -Dzlib=OFF -Dlibdeflate=OFF -Dpixarlog=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djpeg12=OFF -Djbig=OFF
           -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dcxx=OFF
           -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF)
  rm -rf "build-$target" "$prefix"
  cmake -S "$source_dir" -B "build-$target" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" > "build-$target.log" 2>&1 &&
    nice -n 10 cmake --build "build-$target" -j "$(nproc)" >> "build-$target.log" 2>&1 &&
    cmake --install "build-$target" >> "build-$target.log" 2>&1 ||
    { tail -30 "build-$target.log" >&2; exit 1; }
  touch "$prefix/.complete"
fi
echo "$prefix"
