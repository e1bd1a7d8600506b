#!/usr/bin/env bash
# What the whole program costs with a live presence page: runs the end-to-end
# test build of the program (build/SarvikZiruvavo/tests/sarvik_e2e_PresenceSession)
# under Xvfb, which finds and configures the simulated presence module, holds
# the live presence page for HOLD seconds, then the page of the 3-second
# recording it made there, played at 20 times its pace, for HOLD seconds
# more, and for HOLD seconds while that playback is recorded (then how long
# stopping that recording took). Prints the program's resident memory and its share of one core
# (all its threads) every SAMPLE seconds, and each hold's share over the
# whole hold and its first and last memory figure. The program's run goes on
# after the holds (the rest of its end-to-end test); the script ends with its
# exit status, and prints why it failed.
#
#   scripts/measure-presence-page.sh [HOLD s, default 600] [build dir, default build] [SAMPLE s, default 10]
#
# SARVIK_E2E_MODULE_RATE, when set, is the simulated module's rate (packets
# per second on each of its two streams; scripts/measure-flood.sh sets it).
# Measure a build without sanitizers (RelWithDebInfo): their shadow memory
# and quarantine would hide what the program itself holds.
set -euo pipefail

hold=${1:-600}
build=${2:-build}
sample=${3:-10}
program=$build/SarvikZiruvavo/tests/sarvik_e2e_PresenceSession
[ -x "$program" ] || { echo "no $program: build the target sarvik_e2e_PresenceSession" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run SARVIK_E2E_HOLD_SECONDS=$hold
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
  start_ticks=$(cpu_ticks)
  last_ticks=$start_ticks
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
  awk -v n="$name" -v t="$((last_ticks - start_ticks))" -v hz="$ticks" -v s="$(($(date +%s) - start))" \
      -v w="$sample" -v first="${first:-n/a}" -v end="${mb:-n/a}" \
      'BEGIN { printf "%s: %.1f %% of a core over %d s; resident %s MB after %d s, %s MB at the end\n",
               n, (s > 0 ? 100 * t / hz / s : 0), s, first, w, end }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); module rate: ${SARVIK_E2E_MODULE_RATE:-its own} packets/s on each of two streams"
measure live
measure playback-x20
measure playback-recording
status=0
wait "$runner" || status=$?
echo "the program ended with exit $status"
grep -h "^FAILED" "$out" || true
grep -h "^STOPPED playback-recording" "$out" || true
grep -h "WARNING: the module sends more data" "$out" | head -1 || true
exit "$status"
