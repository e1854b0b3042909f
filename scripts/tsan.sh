#!/usr/bin/env bash
# Builds the worker tests under ThreadSanitizer (build/tsan) and runs them:
# the workers' own tests, the workers' players and message channels and their run loop, the core's interrupt and safepoint tests, the
# builtin classes' tests of Mutex, Condition and values crossing between
# workers, a stream's sound played out with a pulling device thread, stream
# queues started and stopped on a feeder thread while the headless sink mixes
# them, and FixedMalloc's tests (its classes and thread caches). Not
# part of CI: the build is separate from the sanitizer build and slow. Extra
# arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"
bash scripts/setup.sh

BUILD=build/tsan
# One CTest entry per suite, so that the suites below run without their
# neighbours.
cmake -S . -B "$BUILD" -G Ninja -DVH_TSAN=ON -DVH_BUILD_BENCHMARKS=OFF -DVH_TEST_BATCH_SUITES=1 \
    -DCMAKE_BUILD_TYPE=None >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target workers_tests workerplayer_tests platform_ios_tests vm_tests builtins_tests gc_tests media_sound_tests \
    platform_ios_audio_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1"
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --timeout 600 \
    -R '^workers\.|^workerplayer\.|^platform\.ios\.RunLoop\.|^vm\.TvmCoreTest\.|^builtins\.(ConcurrentClassesTest|WorkerTransferTest)\.|^gc\.FixedMallocTest\.|^media\.sound\.StreamAudio|^platform\.ios\.audio\.(ClockedStreamMixingTest|AudioQueueStreamOutputTest)$' "$@"
