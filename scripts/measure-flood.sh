#!/usr/bin/env bash
# The program's memory under a flood: the presence run of
# scripts/measure-presence-page.sh with its simulated module sending RATE
# packets per second on each of its two streams, live and then played back
# at 20 times its pace (RATE x 20 a second, far more than the program can
# show), sampled every SAMPLE seconds. Memory must stay flat however far the
# program falls behind.
#
#   scripts/measure-flood.sh [HOLD s, default 600] [RATE, default 3000] [build dir, default build] [SAMPLE s, default 30]
set -euo pipefail
SARVIK_E2E_MODULE_RATE=${2:-3000} exec "$(dirname "$0")/measure-presence-page.sh" "${1:-600}" "${3:-build}" "${4:-30}"
