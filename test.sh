#!/usr/bin/env bash
# Sets up, builds and runs every test: first the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (skip those with LUMENVALE_SKIP_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup
jobs=${LUMENVALE_JOBS:-$(nproc)}

# The compiler cache lives in the user's own cache folder, shared by every checkout.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/lumenvale-ccache}"
# Paths inside the checkout are hashed relative to it, so a fresh clone elsewhere hits the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

# No test may read or write the user's own settings, documents or trash.
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
for d in home config data cache runtime tmp; do mkdir -p "$private/$d"; done
chmod 700 "$private/runtime"
export HOME="$private/home" XDG_CONFIG_HOME="$private/config" XDG_DATA_HOME="$private/data"
export XDG_CACHE_HOME="$private/cache" XDG_RUNTIME_DIR="$private/runtime" TMPDIR="$private/tmp"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  local start=$SECONDS
  cmake --build "$dir" -j "$jobs"
  echo "test.sh: $dir built in $((SECONDS - start)) s"
  start=$SECONDS
  (cd "$dir" && ctest --output-on-failure -j "$jobs" ${CTEST_ARGS:-})
  echo "test.sh: $dir tested in $((SECONDS - start)) s"
}

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENVALE_WERROR=ON
if [ "${LUMENVALE_SKIP_SANITIZE:-0}" != 1 ]; then
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Line tables are all a sanitizer's stack trace needs; full debug information costs build time.
  CTEST_ARGS="-E format_check" run_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DLUMENVALE_WERROR=ON -DLUMENVALE_SANITIZE=ON -DLUMENVALE_BUILD_BENCH=OFF
fi
echo "test.sh: all tests passed"
