#!/usr/bin/env bash
# ./run fuzz [TARGET] [SECONDS]: builds every libFuzzer target with clang
# (ASan + UBSan) and runs TARGET, or each target in turn, for SECONDS
# (default 60 for one target, 20 each for all). New corpus entries go to a
# scratch folder; crash inputs are left as crash-* in the report folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$ROOT/tools/run/lib.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/.ws}"
JOBS="${JOBS:-$(nproc)}"
dir="$BUILD_DIR-fuzz"
target="${1:-}"
secs="${2:-}"
EXTRA_CMAKE_ARGS=("-DFUZZ=ON" "-DCMAKE_C_COMPILER=clang" "-DCMAKE_CXX_COMPILER=clang++" "-DCATKIN_ENABLE_TESTING=OFF")
# clang warns of other things than the gcc of the other builds: warnings only.
WARNINGS_AS_ERRORS=OFF BUILD_TARGETS=all BUILD_TYPE=RelWithDebInfo do_build "$dir"
bin="$dir/devel/lib/fuzz"
report="$ROOT/reports/fuzz"
mkdir -p "$report"
targets=()
if [ -n "$target" ]; then targets=("$target"); secs="${secs:-60}"
else for f in "$bin"/fuzz_*; do targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done; secs="${secs:-20}"; fi
status=0
for t in "${targets[@]}"; do
  corpus="$(cat "$bin/$t.corpus")"
  work="$report/$t"; mkdir -p "$work/new"
  echo "fuzz: $t for ${secs}s (seeds: ${corpus#$ROOT/})"
  if ! ( cd "$work" && "$bin/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
           -print_final_stats=1 "$work/new" "$corpus" >"$work/log.txt" 2>&1 ); then
    echo "fuzz: $t FOUND A FAILURE, see $work/log.txt and $work/crash-*"; status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/log.txt" | sed "s/^/  /" || true
done
exit $status
