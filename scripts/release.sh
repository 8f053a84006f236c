#!/usr/bin/env bash
# Builds the release archive out/kelvash-<version>-windows.zip (or in OUTDIR): the plug-in and
# kelvash-rank for 64-bit and 32-bit Windows (Release, statically linked, stripped), the quick
# start in Chinese and English, the licence and SHA256SUMS.
#
#   bash scripts/release.sh [OUTDIR]
#
# Two runs from the same sources give the same bytes, wherever the sources lie: no build path
# reaches the programs, the linker writes no time stamp, and the archive's times are those of
# the last commit (or SOURCE_DATE_EPOCH when set, as for sources outside git).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
source scripts/build.sh

out_dir=$(mkdir -p "${1:-$ROOT/out}" && cd "${1:-$ROOT/out}" && pwd)
version=$(sed -n 's/^project(Kelvash VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no project version in CMakeLists.txt" >&2; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}

# The source folder is written as "." wherever a compiler would record it (file names in
# messages and debug data), and the build folders lie inside it.
portable_flags="-ffile-prefix-map=$ROOT=."
for arch in x64 x86; do
  case $arch in
    x64) toolchain=mingw-x86_64.cmake ;;
    x86) toolchain=mingw-i686.cmake ;;
  esac
  echo "release: building $arch"
  build_targets "release-$arch" "kelvash kelvash-rank" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release -DKELVASH_TESTS=OFF -DKELVASH_UNITY=ON \
    -DCMAKE_CXX_FLAGS="$portable_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-s -Wl,--no-insert-timestamp" >/dev/null
done

archive="$out_dir/kelvash-$version-windows.zip"
rm -f "$archive"
python3 scripts/make_release_zip.py "$archive" "$version" "$epoch" \
  "使用说明.txt=docs/release/quickstart.zh.txt" \
  "README.txt=docs/release/quickstart.en.txt" \
  "LICENSE=LICENSE" \
  "x64/kelvash.exe=build/release-x64/bin/kelvash.exe" \
  "x64/kelvash-rank.exe=build/release-x64/bin/kelvash-rank.exe" \
  "x86/kelvash.exe=build/release-x86/bin/kelvash.exe" \
  "x86/kelvash-rank.exe=build/release-x86/bin/kelvash-rank.exe"
echo "release: $archive"
