#!/usr/bin/env bash
# Sets up, builds and runs every test: first the normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (skip those with LUMENVALE_SKIP_SANITIZE=1),
# then the tests of the code that runs threads under ThreadSanitizer (skip those with
# LUMENVALE_SKIP_TSAN=1).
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
  cmake --build "$dir" -j "$jobs" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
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
if [ "${LUMENVALE_SKIP_TSAN:-0}" != 1 ]; then
  # Only the test programs of the code that runs threads, and of those only the tests that start
  # threads (by test name, which stays when a unit moves to another folder): the video generator
  # and its conversion window and segment encoder, the web page's renderer, the disc image writer,
  # the gather and compilation threads, the burn form, JPEG re-encoding and decodes sharing a
  # memory budget, zip deflating on every core and its buffers, the picture thread, thumbnails,
  # sound threads, transition runs on several threads and their frame memory, the player's sound
  # tracks, clips and slide extraction; and the stage's own proof that a worker racing a queued
  # call is reported with .ci/tsan.supp in force (cmake/tests/TsanProof.cmake).
  # die_after_fork=0: a test process that starts a tool (QProcess) while it runs threads forks,
  # and the child execs the tool at once.
  export TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 second_deadlock_stack=1 history_size=4 suppressions=$PWD/.ci/tsan.supp"
  # A test program that is not there (a folder moved) is left out rather than failing the build.
  tsan_programs="lvtool tsan_slot_race base_tests compose_tests platform_tests pictures_tests transitions_tests player_tests players_tests distribution_tests designer_tests discvideo_tests archive_tests"
  tsan_tests='^(ThreadSanitizerProof|Random|RunTransitionOffScreen|ZoomSpacer|VideoEncoderTest|SegmentedVideoTest|SlideFrameChainTest|VideoGenerator|LvToolVideo|ZoomSpacerRun|SlideJpegRendererTest|AnfyFormTest|LvToolWebExport|DiscBurner|DiscBurnerImage|ReadAheadStreamTest|ZipMasterTest|LargeBuffer|Gather|GatherFonts|CompilationForm|BurnCDForm|JpegRecompressTest|RecompressJpeg|JpegBudget|JPEGCompressionFormTest|ImageLoadThread|ThumbnailBatchTest|SoundThreads|TerminationSignals|FrameMemory|SoundTracks|SoundSystem|SlidePrep|SlidePrepSound|VideoPlayback|AttachedShowRun)\.'
  # Left out: a test that stops the JPEG run at a moment of the normal build's speed.
  tsan_skipped='^(JPEGCompressionFormTest\.StopWhileWriting)'
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DLUMENVALE_WERROR=ON -DLUMENVALE_TSAN=ON -DLUMENVALE_BUILD_BENCH=OFF -DLUMENVALE_BUILD_FUZZ=OFF >/dev/null
  known=$(cmake --build build-tsan --target help | sed -n 's/^\([a-z_]*\): phony$/\1/p')
  targets=""
  for t in $tsan_programs; do
    if grep -qx "$t" <<<"$known"; then targets="$targets $t"; fi
  done
  BUILD_TARGETS="$targets" CTEST_ARGS="-R $tsan_tests -E $tsan_skipped" run_build build-tsan -DLUMENVALE_TSAN=ON
fi
echo "test.sh: all tests passed"
