#!/usr/bin/env bash
# install-deps.sh [--bench] [--cross]
# Installs, with apt-get, the Debian packages the build and tests need and
# that are missing, and says what it did. --bench adds the peers that the
# benchmark report compares against (NumPy, SciPy, scikit-image, tifffile).
# --cross adds the toolchains and emulators of the other targets: Linux i386
# (multilib), Windows x86-64 (mingw-w64, run under wine64), PowerPC and ARM64
# (cross compilers, run under qemu-user), the i386 and arm64 libraries the
# tests link, and a deb-src entry from which libtiff is built for the targets
# Debian has no libtiff for (scripts/build-libtiff.sh).
set -euo pipefail

# libomp-dev: LLVM's OpenMP runtime and its Archer tool (the distribution's
# default LLVM version), for the ThreadSanitizer build.
# clang and libclang-rt-14-dev: the fuzzers (libFuzzer and the sanitizer runtimes).
# libmpfr-dev: the reference that the exp and erf/log tests compare against.
packages=(cmake make g++ binutils libgtest-dev libbenchmark-dev libtiff-dev octave liboctave-dev libomp-dev
          clang libclang-rt-14-dev libmpfr-dev)
cross=0
for option in "$@"; do
  case "$option" in
    --bench) packages+=(python3 python3-numpy python3-scipy python3-skimage python3-tifffile hyperfine) ;;
    # g++-12-multilib, not g++-multilib: the latter's gcc-multilib conflicts with the cross compilers.
    --cross) cross=1
             packages+=(g++-12-multilib g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 wine64 qemu-user
                        g++-powerpc-linux-gnu g++-aarch64-linux-gnu dpkg-dev
                        libtiff-dev:i386 libgtest-dev:i386 libmpfr-dev:i386
                        libtiff-dev:arm64 libgtest-dev:arm64 libgomp1:arm64 libmpfr-dev:arm64) ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done

# The foreign architectures and the source entry the cross stage needs; apt
# has to learn of them before it can say what is missing.
source_list=/etc/apt/sources.list.d/volkit-deb-src.sources
need_update=0
if [[ $cross -eq 1 ]]; then
  foreign=$(dpkg --print-foreign-architectures)
  for arch in i386 arm64; do
    if ! grep -qx "$arch" <<< "$foreign"; then
      [[ $(id -u) -eq 0 ]] || { echo "install-deps: run as root to add the $arch architecture" >&2; exit 1; }
      dpkg --add-architecture "$arch"
      need_update=1
    fi
  done
  if [[ ! -f $source_list ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "install-deps: run as root to add $source_list" >&2; exit 1; }
    # Sources from the same archive and suites as the binary packages.
    cat > "$source_list" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    need_update=1
  fi
  if [[ $need_update -eq 1 ]]; then
    apt-get -o DPkg::Lock::Timeout=900 update -q
  fi
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: every needed package is already installed (${packages[*]})"
  exit 0
fi

echo "install-deps: installing missing packages with apt-get: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: run as root (or install the packages above yourself)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -q
apt-get -o DPkg::Lock::Timeout=900 install -y -q "${missing[@]}"
echo "install-deps: installed ${missing[*]}"
