#!/usr/bin/env bash
# Every test: the unit tests natively, again under AddressSanitizer + UndefinedBehaviorSanitizer,
# as 32-bit code (qemu-i386) and on Windows (x86_64 under Wine); the i686 build with its tests;
# the end-to-end comparison of the Windows and native programs; the release archive. Stops at
# the first failure.
source "$(dirname "$0")/common.sh"

# Each step's header says how long the run has taken so far.
step() { printf '\n=== %s (at %dm%02ds)\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

# The native tree compiles each file alone, so that a file missing an include of its own fails
# here; the others compile batches of files together (KELVASH_UNITY), which halves their time.
step "native build and unit tests"
build_tree native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVASH_TESTS=ON
ctest --test-dir build/native --output-on-failure --no-tests=error -j "$(nproc)"

step "the slow-disk benchmark's file system: mount, one cold read of a small file, unmount"
bash bench/slow_disk.sh --smoke

step "the ranking page in a real browser (headless chromium)"
rm -rf build/native/ranking-pages
build/native/bin/make_ranking_pages build/native/ranking-pages >/dev/null
/usr/bin/python3 tests/browser/ranking_page_test.py build/native/ranking-pages

step "the README's page screenshots of a showcase server's page, taken into build/ (docs/ stays as it is)"
bash scripts/page_screenshots.sh build/native/page-screenshots

step "the page's own files: syntax, and their pure parts under Node's test runner"
for script in src/export/page/*.js; do node --check "$script"; done
node --test tests/export/page/

step "unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
build_tree asan -DKELVASH_UNITY=ON -DCMAKE_BUILD_TYPE=Debug -DKELVASH_SANITIZE=ON -DKELVASH_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$(nproc)"

step "the portable core's unit tests as 32-bit code (i386 Linux under qemu-i386)"
# Only the unit tests: the rest of the tree adds nothing that runs here.
build_targets linux-i686 kelvash_tests -DKELVASH_UNITY=ON -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/linux-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELVASH_TESTS=ON
ctest --test-dir build/linux-i686 --output-on-failure --no-tests=error

step "Windows builds (x86_64 and i686), tests included"
build_tree win64 -DKELVASH_UNITY=ON -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release -DKELVASH_TESTS=ON
build_tree win32 -DKELVASH_UNITY=ON -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release -DKELVASH_TESTS=ON
bash tests/e2e/static_runtime.sh build/win64/bin/kelvash-rank.exe build/win32/bin/kelvash-rank.exe \
  build/win64/bin/kelvash.exe build/win32/bin/kelvash.exe
bash tests/e2e/static_runtime_test.sh

step "unit tests and window tests on Windows x86_64 under Wine (ANSI code page 936)"
xvfb_start
wine_start
KELVASH_EXPECT_ACP=936 KELVASH_EXPECT_DPI=96 LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 \
  ctest --test-dir build/win64 --output-on-failure --no-tests=error -LE texts

step "window tests again under ANSI code page 1252 and at 144 dpi: texts and layout must not depend on them"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wine_restart
# The window tests check that these conditions took effect, so this pass cannot quietly repeat the first.
KELVASH_EXPECT_ACP=1252 KELVASH_EXPECT_DPI=144 LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  ctest --test-dir build/win64 --output-on-failure --no-tests=error -L texts

step "kelvash-rank.exe gives the native program's bytes, its text on a console, in the user's language"
bash tests/e2e/blocks_match.sh build/native/bin build/win64/bin
bash tests/e2e/console_text.sh build/native/bin build/win64/bin
bash tests/e2e/rank_language.sh build/native/bin build/win64/bin

step "the release archive, built twice, checked and run from a fresh folder"
bash tests/e2e/release_check.sh build/native/bin build/win64/bin

printf '\nAll tests passed in %dm%02ds.\n' $((SECONDS / 60)) $((SECONDS % 60))
