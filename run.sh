#!/usr/bin/env bash
# Sets up, builds what changed in the programs (the designer, lvtool, the players and the
# benchmarks, all in build/bin) and starts the designer with the arguments given:
#
#   ./run.sh                       an empty designer
#   ./run.sh my.sho                the designer with my.sho open
#   ./run.sh /r my.sho             plays my.sho once from its first slide, then ends
#
# It needs a desktop session (an X or Wayland display); without one, try it on a virtual screen:
#   xvfb-run -a ./run.sh my.sho
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

"$here/scripts/setup"
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/lumenvale-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
if [ ! -f "$here/build/build.ninja" ]; then
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Every program the README names: the designer, lvtool, the players and the benchmarks.
cmake --build "$here/build" -j "${LUMENVALE_JOBS:-$(nproc)}" --target lumenvale_programs
exec "$here/build/bin/lvmaker" "$@"
