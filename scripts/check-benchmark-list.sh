#!/usr/bin/env bash
# Fails when CONTRIBUTING.md leaves out a benchmark of bench/ from its list
# (ctest runs it: contributing.benchmarks, label docs).
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
for source in bench/*_bench.cpp; do
  name="$(basename "$source" .cpp)"
  if ! grep -q "\`$name\`" CONTRIBUTING.md; then
    echo "CONTRIBUTING.md does not list $name (\"Benchmarks\")"
    missing=1
  fi
done
exit $missing
