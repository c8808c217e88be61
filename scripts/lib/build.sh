# Build settings shared by scripts/test and scripts/stress-selfcheck.
# Needs $root (the checkout).

# shellcheck source=scripts/lib/update_key.sh
source "$root/scripts/lib/update_key.sh"

# Sanitizer settings at run time. The program ends through exit() with GTK's
# and WebKit's process-wide allocations still held, so leak checking is for
# the unit tests only.
ZENVARO_ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
ZENVARO_UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ZENVARO_TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/lib/tsan.supp"
# The ThreadSanitizer build compiles at -O1, as its authors advise for speed.
# The AddressSanitizer build compiles at -O0: with the undefined-behaviour
# checks beside it, -O1 doubles that build's compile time, which is far
# longer than its tests run either way; the checks are the same.
ZENVARO_ASAN_FLAGS="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -DNDEBUG"
ZENVARO_TSAN_FLAGS="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"

# zenvaro_configure BUILD-DIR [CMAKE-ARGS...]: the tests' settings, built
# optimised as released, against the development host, with the build
# folder's own update key.
zenvaro_configure() {
  local build=$1
  shift
  zenvaro_update_key "$build"
  # Clones of the checkout share compiled objects through ccache.
  export CCACHE_BASEDIR=$root
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
    -DZENVARO_SERVICE_HOST=zenvaro.test "-DZENVARO_UPDATE_PUBKEY=$ZENVARO_DEV_PUBKEY" \
    "-DZENVARO_DEV_UPDATE_SECRET_KEY=$ZENVARO_DEV_SECRET_KEY" "$@" >/dev/null
}
