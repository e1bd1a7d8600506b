#!/usr/bin/env bash
# What the detail windows cost the whole program: runs the end-to-end test
# build of the program (build/SarvikZiruvavo/tests/sarvik_e2e_DetailWindows)
# under Xvfb with a window manager (openbox, where it is installed), against
# the simulated Falcon module at 17 frames a second. On the adult respiration
# page it opens and closes each detail window CYCLES times, then leaves the
# page and opens it again CYCLES times (opening and closing every window each
# time), and at last holds the pulse-Doppler window open for HOLD seconds.
#
# Prints the program's resident memory on the page before any window showed,
# after each window's cycles and after the page visits, each also as a change
# from the start (the goal: within 10 %); and, over the hold, the processor
# time of the whole program and of its GUI thread as shares of one core, and
# how many frames a second the pulse-Doppler window drew.
#
#   scripts/measure-detail-windows.sh [CYCLES, default 20] [HOLD seconds, default 60] [build dir, default build]
set -euo pipefail

cycles=${1:-20}
hold=${2:-60}
build=${3:-build}
program=$build/SarvikZiruvavo/tests/sarvik_e2e_DetailWindows
[ -x "$program" ] || { echo "no $program: build the target sarvik_e2e_DetailWindows" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
export SARVIK_E2E_WINDOW_CYCLES=$cycles SARVIK_E2E_HOLD_SECONDS=$hold
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
out=$home/out

# A person's desktop has a window manager: it places the windows, as the
# detail windows' placement expects.
cat > "$home/run-program.sh" <<EOF
#!/usr/bin/env bash
if command -v openbox > /dev/null; then openbox & manager=\$!; sleep 1; fi
"$program"
status=\$?
[ -n "\${manager:-}" ] && kill "\$manager"
exit \$status
EOF
chmod +x "$home/run-program.sh"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); $cycles cycles, $hold s hold"
status=0
xvfb-run -a -s "-screen 0 1600x1000x24" "$home/run-program.sh" > "$out" 2> "$home/err" || status=$?

awk '
    $1 == "MEMORY" {
        if (!("start" in seen)) { seen["start"] = $3 }
        change = 100 * ($3 - seen["start"]) / seen["start"]
        printf "resident after %-13s %7.1f MB  (%+5.1f %% of the start)\n", $2, $3, change
    }
    $1 == "CPU" { sub(/^CPU /, ""); print }
' "$out"
if [ "$status" -ne 0 ]; then
    echo "the program ended with exit $status" >&2
    tail -n 20 "$home/err" >&2
    exit "$status"
fi
