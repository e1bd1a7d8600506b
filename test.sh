#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the
# normal build, then the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the library's and the desktop program's), and
# the library's under ThreadSanitizer, each in a build directory of its own;
# each sanitizer build compiles while the tests before it run. At the end
# (also after a failure) it prints the time of each phase and the number of
# tests each run ran.
set -euo pipefail
cd "$(dirname "$0")"

PHASES=()
phase_name=""
phase_start=0
# Starts timing a phase (and ends the one before).
phase() {
  phase_end
  phase_name="$1"
  phase_start=$SECONDS
  echo "== $phase_name =="
}
phase_end() {
  if [ -n "$phase_name" ]; then
    PHASES+=("$(printf '%5d s  %s' $((SECONDS - phase_start)) "$phase_name")")
    phase_name=""
  fi
}
# The number of test cases a build directory's ctest run covers (with the
# ctest arguments given). A GoogleTest program that a sanitizer build runs in
# shards (<program>.shard-<i>-of-<n>) counts the cases it lists, under the
# GTEST_FILTER of the run.
test_count() {
  local total=0 name command
  while IFS=$'\t' read -r name command; do
    case "$name" in
      *.shard-1-of-*)
        total=$((total + $(ASAN_OPTIONS=detect_leaks=0 "$command" --gtest_list_tests \
          --gtest_also_run_disabled_tests | grep -c '^  '))) ;;
      *.shard-*-of-*) ;;
      *) total=$((total + 1)) ;;
    esac
  done < <(ctest --test-dir "$1" -N -V "${@:2}" |
    awk '/: Test command: /{command=$4} /^ *Test +#[0-9]+: /{sub(/^ *Test +#[0-9]+: /, ""); print $0 "\t" command}')
  echo "$total"
}
# Each sanitizer build compiles while the tests before it run: many tests
# mostly wait (for a module's timeout, a reply, a window), and the build,
# at the lowest priority, takes only the processor time they leave. Its
# output goes to <build dir>.log, shown when it fails.
BACKGROUND_PID=""
background_build() {
  local name="$1" dir="$2"
  shift 2
  BACKGROUND_NAME="$name"
  BACKGROUND_DIR="$dir"
  BACKGROUND_START=$SECONDS
  echo "== $name: in the background (log in $dir.log) =="
  # A session of its own, so that a failure elsewhere can stop the whole
  # build (its compilers too) at once.
  setsid nice -n 19 bash -c 'cmake -S . -B "$1" -G Ninja "${@:3}" && cmake --build "$1" -j "$2"' \
    build "$dir" "$JOBS" "$@" >"$dir.log" 2>&1 &
  BACKGROUND_PID=$!
}
# Waits for the background build to end; its time is counted from its start.
wait_background_build() {
  phase "$BACKGROUND_NAME (the rest, after the tests)"
  local status=0
  wait "$BACKGROUND_PID" || status=$?
  BACKGROUND_PID=""
  if [ $status -ne 0 ]; then
    tail -n 200 "$BACKGROUND_DIR.log"
    echo "$BACKGROUND_NAME failed (whole output in $BACKGROUND_DIR.log)"
    return $status
  fi
  tail -n 1 "$BACKGROUND_DIR.log"
  PHASES+=("$(printf '%5d s  %s (from its start, beside the tests)' $((SECONDS - BACKGROUND_START)) "$BACKGROUND_NAME")")
}
stop_background_build() {
  if [ -n "$BACKGROUND_PID" ]; then
    kill -- -"$BACKGROUND_PID" 2>/dev/null || true
    wait "$BACKGROUND_PID" 2>/dev/null || true
  fi
}

COUNTS=()
summary() {
  local status=$?
  stop_background_build
  phase_end
  echo "== phase times (total $SECONDS s) =="
  printf '%s\n' "${PHASES[@]}"
  if [ ${#COUNTS[@]} -gt 0 ]; then
    echo "== tests run =="
    printf '%s\n' "${COUNTS[@]}"
  fi
  [ -n "${XDG_RUNTIME_DIR_CREATED:-}" ] && rm -rf "$XDG_RUNTIME_DIR_CREATED"
  return $status
}
trap summary EXIT

phase "install"
scripts/install-deps.sh

phase "formatting"
scripts/check-format.sh

JOBS="${JOBS:-$(nproc)}"

# The sanitizer builds compile with -O1 and line tables only: the tests run
# faster than at -O0, the reports still name files and lines, and assertions
# stay on (the test programs' own code takes -O0, see linkwell_test_code in
# CMakeLists.txt). They build no benchmarks.
SANITIZER_FLAGS=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
  -DLINKWELL_WERROR=ON -DLINKWELL_BUILD_BENCH=OFF)

phase "build (RelWithDebInfo)"
# The configuration ./run.sh builds its programs in (so nothing it built is
# compiled again), with the desktop program, should ./run.sh have left it out.
scripts/configure-build.sh -DSARVIK_BUILD_GUI=ON
cmake --build build -j "$JOBS"

# The AddressSanitizer build builds no window, QML or end-to-end tests, since
# it does not run them (below).
background_build "build (AddressSanitizer + UndefinedBehaviorSanitizer)" build-asan \
  "${SANITIZER_FLAGS[@]}" -DLINKWELL_SANITIZE=address,undefined -DSARVIK_GUI_TESTS=OFF
phase "tests"
# The desktop program's window tests run under xvfb-run (ctest starts it);
# Qt wants a private runtime folder for them.
XDG_RUNTIME_DIR="$(mktemp -d)"
XDG_RUNTIME_DIR_CREATED="$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
COUNTS+=("$(printf '%5d  build' "$(test_count build)")")
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 300
wait_background_build

# ThreadSanitizer reports inside the uninstrumented Qt, glib and Mesa: the
# library's tests only, without the desktop program and the corpus replays.
background_build "build (ThreadSanitizer, library only)" build-tsan \
  "${SANITIZER_FLAGS[@]}" -DLINKWELL_SANITIZE=thread -DSARVIK_BUILD_GUI=OFF -DLINKWELL_FUZZ_REPLAY=OFF
phase "tests under ASan/UBSan"
# The desktop program's window and QML tests (label gui) are left out here
# until the leaks that Mesa and Qt's QML engine report under Xvfb are sorted
# into system-library suppressions; its offscreen tests run, the runs of the
# whole program (ProgramTest) among them.
COUNTS+=("$(printf '%5d  build-asan' "$(test_count build-asan -L 'liblinkwell|fuzz|sarvik' -LE gui)")")
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 600 -L 'liblinkwell|fuzz|sarvik' -LE gui
wait_background_build

phase "library tests under TSan"
COUNTS+=("$(printf '%5d  build-tsan' "$(test_count build-tsan -L liblinkwell)")")
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$JOBS" --timeout 600 -L liblinkwell
