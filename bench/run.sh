#!/bin/sh
# Sets up, builds and runs the benchmark; prints a Markdown table.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
sh tools/setup.sh bench
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target pelquin bare_lister fake_odbc >/dev/null
cmake --preset iodbc >/dev/null
cmake --build --preset iodbc -j "$(nproc)" --target pelquin bare_lister fake_odbc >/dev/null
exec python3 bench/run_bench.py "$@"
