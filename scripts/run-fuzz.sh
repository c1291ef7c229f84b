#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds, starting from its seed corpus:
# the seeds written by fuzz-seeds plus the committed ones under fuzz/corpus/NAME/.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
work="$build/fuzz-work"
rm -rf "$work/seeds"
mkdir -p "$work/seeds"
"$build/fuzz/fuzz-seeds" "$work/seeds"
status=0
for target in "$build"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$work/corpus/$name"
    mkdir -p "$corpus"
    dirs=("$corpus")
    [ -d "$work/seeds/$name" ] && dirs+=("$work/seeds/$name")
    [ -d "$root/fuzz/corpus/$name" ] && dirs+=("$root/fuzz/corpus/$name")
    echo "fuzz: $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$work/" "${dirs[@]}" > "$work/$name.log" 2>&1; then
        echo "fuzz: $name FAILED"; tail -n 60 "$work/$name.log"; status=1
    else
        grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$work/$name.log" | tail -n 2 | sed "s/^/  /"
    fi
done
exit $status
