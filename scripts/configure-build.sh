#!/usr/bin/env bash
# Configures build/, for ./run.sh and ./test.sh alike (extra arguments go to
# cmake). One configuration for both: ./run.sh builds the programs in it and
# ./test.sh the rest, so that ./test.sh after ./run.sh compiles none of the
# programs' objects again. Warnings are errors in both, as in CI: the
# scripts are made for one toolchain (Debian 12's), on which the project
# builds without a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKWELL_WERROR=ON "$@" >/dev/null
