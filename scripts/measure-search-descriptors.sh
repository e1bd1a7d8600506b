#!/usr/bin/env bash
# What the device search costs the whole program in descriptors and threads,
# and whether the program survives a low limit on open files: starts MODULES
# simulated modules of every model on pseudo-terminals, names them and
# MISSING paths that do not exist in SARVIK_EXTRA_SERIAL_PORTS, and runs the
# program (build/SarvikZiruvavo/SarvikZiruvavo) under Xvfb with `ulimit -n
# NOFILE` for SECONDS. Prints the most descriptors and threads the program
# held meanwhile (sampled every 20 ms), whether it was still running at the
# end and its exit status, and the warnings it logged about descriptors.
#
#   scripts/measure-search-descriptors.sh [NOFILE, default 1024] [SECONDS, default 25] \
#     [MODULES, default 24] [MISSING, default 8] [build dir, default build]
set -euo pipefail

nofile=${1:-1024}
seconds=${2:-25}
count=${3:-24}
missing=${4:-8}
build=${5:-build}
program=$(realpath "$build/SarvikZiruvavo/SarvikZiruvavo")
simmodule=$build/tools/simmodule/simmodule
[ -x "$program" ] || { echo "no $program: build the target SarvikZiruvavo" >&2; exit 1; }
[ -x "$simmodule" ] || { echo "no $simmodule: build the target simmodule_program" >&2; exit 1; }

home=$(mktemp -d)
modules=()
cleanup() {
  [ ${#modules[@]} -eq 0 ] || kill "${modules[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run SARVIK_LOG_LEVEL=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

models=(osprey falcon merlin gannet corvid dax)
ports=()
for i in $(seq 0 $((count - 1))); do
  "$simmodule" --pty --personality "${models[$((i % ${#models[@]}))]}" > "$home/module-$i" 2>/dev/null &
  modules+=($!)
done
for i in $(seq 0 $((count - 1))); do
  for _ in $(seq 1 100); do
    [ -s "$home/module-$i" ] && break
    sleep 0.05
  done
  ports+=("$(head -n 1 "$home/module-$i")")
done
for i in $(seq 1 "$missing"); do
  ports+=("$home/missing-port-$i")
done
SARVIK_EXTRA_SERIAL_PORTS=$(IFS=:; echo "${ports[*]}")
export SARVIK_EXTRA_SERIAL_PORTS

out=$home/out
(ulimit -n "$nofile" && exec xvfb-run -a -s "-screen 0 1280x1064x24" "$program") > "$out" 2>&1 &
runner=$!
pid=""
for _ in $(seq 1 300); do
  pid=$(pgrep -f "^$program" | head -n 1 || true)
  [ -n "$pid" ] && break
  sleep 0.02
done
[ -n "$pid" ] || { echo "the program did not start" >&2; cat "$out"; exit 1; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); ulimit -n $nofile; $count modules and $missing missing names"
descriptors=0
threads=0
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ] && kill -0 "$pid" 2>/dev/null; do
  now=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
  [ "$now" -gt "$descriptors" ] && descriptors=$now
  now=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
  [ "$now" -gt "$threads" ] && threads=$now
  sleep 0.02
done
if kill -0 "$pid" 2>/dev/null; then
  running=yes
  kill "$pid"
else
  running=no
fi
status=0
wait "$runner" || status=$?
echo "at the most $descriptors descriptors and $threads threads; still running after $seconds s: $running; exit status $status"
grep -h -e "GLib-ERROR" -e "file descriptors" "$out" | sort | uniq -c | sort -rn | head -n 5 || true
