#!/usr/bin/env bash
# Sets everything up like run.sh, then runs the whole test suite. Drawing tests need a display:
# an Xvfb (Mesa's llvmpipe gives OpenGL 3.3 core there) is started on a free display number
# and stopped afterwards; audio goes to SDL's dummy driver.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do display=$((display + 1)); done
# -noreset: by default Xvfb resets itself whenever its last client leaves, and a client that
# connects during that reset is refused (about one connection in a thousand when tests start and
# stop games in turn); SDL then reports "x11 not available".
Xvfb ":${display}" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display}" ] && break; sleep 0.1; done

export DISPLAY=":${display}"
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER=dummy
export LIBGL_ALWAYS_SOFTWARE=1

ctest --test-dir build --output-on-failure -j 2

# The suites again under AddressSanitizer and UndefinedBehaviorSanitizer, reusing the asset
# tree built above. Leaks are checked on the suites that use no GL (the GL driver keeps
# allocations of its own until exit); the GL suites run with leak detection off.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVW_SANITIZE=ON -DVW_ASSETS=OFF >/dev/null
cmake --build build-asan -j "$(nproc)" --target velderwick_tests
gl_suites='^(EffectsDraw|PixelArt|AppLifecycle|TextureLoader|Draw|Renderer|Font|FontFailure|Frame|Text|FieldDraw|FieldDrawOrder|FieldPopIn|FieldShadows|GameScreen|GameOverlays|Hud|MenuDrawTest|SoakGame|ReplayView|PadPlay|MainLoop)[.]'
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/fuzz/ubsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# The test of start-up's heap handed back measures glibc's own heap (memory returned by
# malloc_trim); the sanitizer brings an allocator of its own, so it runs above only.
glibc_heap_tests='^(AppLifecycle[.]StartupHeapTrimmedOnceTheWindowIsShown)$'
# The generator's own determinism test and the process-driving binary are not rebuilt here.
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j 2 -E "$gl_suites|^SfxgenOutput[.]|_NOT_BUILT|$glibc_heap_tests"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j 2 -R "$gl_suites" -E "$glibc_heap_tests"

# Fuzz targets: a sanitizer build with clang, replaying the saved corpora and then fuzzing
# each parser briefly.
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVW_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets
  scripts/run_fuzzers.sh build-fuzz
fi
echo "All tests passed."
