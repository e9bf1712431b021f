#!/usr/bin/env bash
# install-deps.sh [--bench] [--tools] [--cross]
# Installs, with apt-get, the Debian packages the build and tests need and
# that are missing, and says what it did. --bench adds the peers that the
# benchmark report compares against (NumPy, SciPy, scikit-image, tifffile),
# threadpoolctl, which names the BLAS kernel the peers run, and matplotlib,
# which draws the report's chart and pictures.
# --tools adds mpmath, for the table generators of exactmath/tools/ and the
# reference values of tests/normality/reference_values.py.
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
# octave-statistics (0.6 MB, nothing else with it): an Octave package of the
# system's own, so that the Octave tests always run beside one, as on many
# users' machines.
packages=(cmake make g++ binutils libgtest-dev libbenchmark-dev libtiff-dev octave liboctave-dev libomp-dev
          octave-statistics clang libclang-rt-14-dev libmpfr-dev)
# The Python package (cmake/Python.cmake, pyproject.toml) and its tests: the
# headers of Debian's Python and NumPy, setuptools, wheel, build, venv and pip
# for the install test, pytest and hypothesis for the suite, tifffile and
# matplotlib for the TIFF tests and the Python demo.
packages+=(python3-dev python3-numpy python3-setuptools python3-wheel python3-build python3-venv python3-pip
           python3-pytest python3-hypothesis python3-tifffile python3-matplotlib)
# Many stacks and chunked arrays: octave-parallel for the parcellfun test;
# Dask with its distributed scheduler for volkit.dask, its tests and the batch
# example (which reads with tifffile, above).
packages+=(octave-parallel python3-dask python3-distributed)
cross=0
for option in "$@"; do
  case "$option" in
    --bench) packages+=(python3 python3-numpy python3-scipy python3-skimage python3-tifffile python3-matplotlib
                   python3-threadpoolctl hyperfine) ;;
    --tools) packages+=(python3 python3-mpmath) ;;
    # g++-12-multilib, not g++-multilib: the latter's gcc-multilib conflicts with the cross compilers.
    --cross) cross=1
             packages+=(g++-12-multilib g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 wine64 qemu-user
                        g++-powerpc-linux-gnu g++-aarch64-linux-gnu dpkg-dev
                        libtiff-dev:i386 libgtest-dev:i386 libmpfr-dev:i386
                        libtiff-dev:arm64 libgtest-dev:arm64 libgomp1:arm64 libmpfr-dev:arm64) ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done

apt_list=/etc/apt/sources.list
apt_parts=/etc/apt/sources.list.d
eval "$(apt-config shell apt_list Dir::Etc::sourcelist/f apt_parts Dir::Etc::sourceparts/d)"
apt_parts=${apt_parts%/}
source_list=$apt_parts/volkit-deb-src.sources

# The source entries libtiff is fetched from, derived from the machine's own
# binary entries of its Debian release (deb822 stanzas and one-line entries
# alike): the same URIs, suites, components and keys with Types: deb-src, so
# that a machine taking its packages from a mirror or proxy fetches sources
# there too. Other repositories (suites not of this release) are left out:
# most publish no sources, and apt-get update would fail on them.
debian_source_entries() {
  local codename file files=()
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [[ -n $codename ]] || return 0
  [[ -f $apt_list ]] && files+=("$apt_list")
  for file in "$apt_parts"/*.list "$apt_parts"/*.sources; do
    [[ -f $file && $file != "$source_list" ]] && files+=("$file")
  done
  [[ ${#files[@]} -gt 0 ]] || return 0
  awk -v codename="$codename" '
    function ours(suites,    n, i, kept, s) {
      n = split(suites, s, /[ \t]+/)
      kept = ""
      for (i = 1; i <= n; i++)
        if (s[i] == codename || index(s[i], codename "-") == 1) kept = kept (kept == "" ? "" : " ") s[i]
      return kept
    }
    function emit(uris, suites, components, options) {
      suites = ours(suites)
      if (suites == "") return
      printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s", (written++ ? "\n" : ""),
             uris, suites, components, options
    }
    # deb822 stanza: fields kept in order, continuation lines included.
    function flush(    i, name, types, uris, suites, components, options) {
      for (i = 1; i <= nfields; i++) {
        name = tolower(field_name[i])
        if (name == "types") types = " " field_value[i] " "
        else if (name == "uris") uris = field_value[i]
        else if (name == "suites") suites = field_value[i]
        else if (name == "components") components = field_value[i]
        else if (name == "enabled") { if (tolower(field_value[i]) == "no") types = "" }
        else if (name != "architectures")
          options = options field_name[i] ":" (field_value[i] ~ /^\n/ ? "" : " ") field_value[i] "\n"
      }
      nfields = 0
      if (types !~ / deb / || types ~ / deb-src /) return
      emit(uris, suites, components, options)
    }
    FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*$/ { flush(); next }
    /^[ \t]*#/ { next }
    deb822 && /^[ \t]/ { field_value[nfields] = field_value[nfields] "\n" $0; next }
    deb822 {
      nfields++
      field_name[nfields] = substr($0, 1, index($0, ":") - 1)
      field_value[nfields] = substr($0, index($0, ":") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", field_value[nfields])
      next
    }
    # One-line entry: deb [option=value ...] URI SUITE COMPONENT...
    $1 == "deb" {
      line = $0
      sub(/#.*/, "", line)
      options = ""
      if (match(line, /\[[^]]*\]/)) {
        n = split(substr(line, RSTART + 1, RLENGTH - 2), o, /[ \t]+/)
        for (i = 1; i <= n; i++) {
          split(o[i], kv, "=")
          if (kv[1] != "" && kv[1] != "arch" && kv[1] != "lang" && kv[1] != "target")
            options = options kv[1] ": " substr(o[i], length(kv[1]) + 2) "\n"
        }
        line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
      }
      n = split(line, w, /[ \t]+/)
      if (w[1] == "") { for (i = 1; i < n; i++) w[i] = w[i + 1]; n-- }
      components = w[4]
      for (i = 5; i <= n; i++) if (w[i] != "") components = components " " w[i]
      emit(w[2], w[3], components, options)
    }
    END { flush() }
  ' "${files[@]}"
}

# The foreign architectures and the source entries the cross stage needs; apt
# has to learn of them before it can say what is missing.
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
  sources=$(debian_source_entries)
  if [[ -z $sources ]]; then
    echo "install-deps: no entry of this Debian release among apt's sources: no source entries added" \
         "(libtiff for PowerPC and Windows cannot be built)" >&2
  elif [[ ! -f $source_list ]] || [[ $(< "$source_list") != "$sources" ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "install-deps: run as root to write $source_list" >&2; exit 1; }
    printf '%s\n' "$sources" > "$source_list"
    echo "install-deps: wrote $source_list from the machine's binary entries"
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
