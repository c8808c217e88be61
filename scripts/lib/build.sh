# The one way the scripts configure a build: a preset of CMakePresets.json
# (the settings of each kind of build and its folder, build/<preset>) with the
# build folder's own update key. Shared by scripts/run, scripts/test,
# scripts/bench, scripts/soak and scripts/stress-selfcheck; scripts/package
# and debian/rules use the package presets. Needs $root (the checkout).

# shellcheck source=scripts/lib/update_key.sh
source "$root/scripts/lib/update_key.sh"

# Sanitizer settings at run time. The program ends through exit() with GTK's
# and WebKit's process-wide allocations still held, so leak checking is for
# the unit tests only.
ZENVARO_ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
ZENVARO_UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ZENVARO_TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/lib/tsan.supp"

# zenvaro_configure PRESET [BUILD-DIR [CMAKE-ARGS...]]: configures BUILD-DIR
# (build/PRESET unless given) with PRESET and the folder's update key.
zenvaro_configure() {
  local preset=$1 build=${2:-$root/build/$1}
  shift $(($# < 2 ? $# : 2))
  zenvaro_update_key "$build"
  # Clones of the checkout share compiled objects through ccache.
  export CCACHE_BASEDIR=$root
  cmake -S "$root" -B "$build" --preset "$preset" "-DZENVARO_UPDATE_PUBKEY=$ZENVARO_DEV_PUBKEY" \
    "-DZENVARO_DEV_UPDATE_SECRET_KEY=$ZENVARO_DEV_SECRET_KEY" "$@" >/dev/null
}
