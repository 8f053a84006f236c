#!/usr/bin/env bash
# The README's four screenshots of the ranking page: builds kelvash-rank and kelvash-dbgen, makes
# the showcase server's page (tools/page_showcase.sh) in build/native/page-showcase and takes the
# screenshots of it in headless Chromium (tests/browser/page_screenshots.py).
#
# Usage: scripts/page_screenshots.sh [OUTDIR]   (default docs: the README's own pictures)
source "$(dirname "$0")/common.sh"

out=${1:-docs}
build_targets native "kelvash-rank kelvash-dbgen" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
bash tools/page_showcase.sh build/native/page-showcase build/native/bin >/dev/null
/usr/bin/python3 tests/browser/page_screenshots.py build/native/page-showcase/web "$out"
