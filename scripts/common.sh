# Sourced first by the demo and the test command: the tools installed, the build and Wine
# helpers loaded, and whatever Wine and Xvfb the script starts stopped when it ends.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
source scripts/build.sh
source scripts/wine-env.sh
trap 'wine_stop; xvfb_stop' EXIT
