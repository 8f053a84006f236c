# Sourced: configure and build one tree.
#   build_tree DIR [cmake options...]             everything
#   build_targets DIR "TARGETS" [cmake options...]  only the named targets
build_targets() {
  local dir=$1 targets=$2
  shift 2
  cmake -S "$ROOT" -B "$ROOT/build/$dir" -DKELVASH_WERROR=ON "$@" >/dev/null
  # shellcheck disable=SC2086  # the targets are words
  cmake --build "$ROOT/build/$dir" -j "$(nproc)" ${targets:+--target $targets}
}
build_tree() {
  local dir=$1
  shift
  build_targets "$dir" "" "$@"
}
