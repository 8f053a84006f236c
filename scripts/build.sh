# Sourced: configure and build one tree. Usage: build_tree DIR [cmake options...]
build_tree() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$ROOT/build/$dir" -DKELVASH_WERROR=ON "$@" >/dev/null
  cmake --build "$ROOT/build/$dir" -j "$(nproc)"
}
