#!/usr/bin/env bash
# The program's memory under a flood: runs the end-to-end test build of the
# program (build/SarvikZiruvavo/tests/sarvik_e2e_PresenceSession) under Xvfb
# with its simulated presence module sending RATE packets per second on each
# of its two streams, holds the live presence page for HOLD seconds, then
# the page of the 3-second recording it made there, played at 20 times its
# pace (RATE x 20 a second, far more than the program can show), for HOLD
# seconds more. Prints the program's resident memory and its share of one
# core every SAMPLE seconds, and each hold's first and last figure.
#
#   scripts/measure-flood.sh [HOLD s, default 600] [RATE, default 3000] [build dir, default build] [SAMPLE s, default 30]
#
# Measure a build without sanitizers (RelWithDebInfo): their shadow memory
# and quarantine would hide what the program itself holds.
set -euo pipefail

hold=${1:-600}
rate=${2:-3000}
build=${3:-build}
sample=${4:-30}
program=$build/SarvikZiruvavo/tests/sarvik_e2e_PresenceSession
[ -x "$program" ] || { echo "no $program: build the target sarvik_e2e_PresenceSession" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
export SARVIK_E2E_HOLD_SECONDS=$hold SARVIK_E2E_MODULE_RATE=$rate
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out=$home/out
xvfb-run -a -s "-screen 0 1280x1064x24" "$program" > "$out" 2>&1 &
runner=$!

ticks=$(getconf CLK_TCK)
page_size=$(getconf PAGESIZE)
# The program: the test build, a child of xvfb-run.
pid=""
for _ in $(seq 1 300); do
  pid=$(pgrep -P "$runner" -f "^$program" || true)
  [ -n "$pid" ] && break
  sleep 0.2
done
[ -n "$pid" ] || { echo "the program did not start" >&2; cat "$out"; exit 1; }

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
resident_mb() { awk -v p="$page_size" '{ printf "%.1f", $2 * p / 1e6 }' "/proc/$pid/statm"; }

measure() { # the name of the hold
  local name=$1 start start_ticks last_ticks now first="" mb
  until grep -q "^HOLD $name " "$out"; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before the $name page" >&2; cat "$out"; exit 1; }
    sleep 0.5
  done
  start=$(date +%s)
  last_ticks=$(cpu_ticks)
  printf '%-13s %6s %12s %10s\n' "$name" "s" "resident MB" "% of a core"
  while ! grep -q "^HOLD END $name" "$out"; do
    sleep "$sample"
    kill -0 "$pid" 2>/dev/null || break
    now=$(cpu_ticks)
    mb=$(resident_mb)
    [ -n "$first" ] || first=$mb
    awk -v n="$name" -v s="$(($(date +%s) - start))" -v mb="$mb" -v t="$((now - last_ticks))" -v hz="$ticks" \
        -v w="$sample" 'BEGIN { printf "%-13s %6d %12s %10.0f\n", n, s, mb, 100 * t / hz / w }'
    last_ticks=$now
  done
  echo "$name: resident $first MB after $sample s, $mb MB at the end"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $rate packets/s on each of two streams"
measure live
measure playback-x20
wait "$runner" && echo "the program ended with exit 0" || echo "the program ended with exit $?"
grep -h "WARNING: the module sends more data" "$out" | head -1 || true
