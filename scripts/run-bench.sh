#!/usr/bin/env bash
# Runs every benchmark program; each reports its figures against a baseline
# measured in the same run.
set -euo pipefail
build=${1:?build folder}
for b in "$build"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true
done
