#!/bin/sh
# Runs a fuzzer for a bounded time from the committed seeds; the corpus it
# grows stays in the build tree. Any finding fails the run.
set -eu
fuzzer=$1 seeds=$2 corpus=$3 seconds=$4
mkdir -p "$corpus"
exec "$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$corpus/../" "$corpus" "$seeds"
