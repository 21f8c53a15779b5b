#!/usr/bin/env bash
# ./run faults [floods|two-computers|all] [ARGS...]: the fault runs that take
# too long for every test run. Reports go to reports/faults/<UTC time>/
# unless --out is among ARGS. Called by ./run with the workspace sourced.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
what="${1:-all}"
shift || true
out="$ROOT/reports/faults/$(date -u +%Y%m%dT%H%M%SZ)"
status=0
case "$what" in
  floods)        /usr/bin/python3 "$HERE/floods.py" --out "$out/floods" "$@" || status=$? ;;
  two-computers) /usr/bin/python3 "$HERE/two_computers.py" --out "$out/two_computers" "$@" || status=$? ;;
  all)           /usr/bin/python3 "$HERE/floods.py" --out "$out/floods" || status=$?
                 /usr/bin/python3 "$HERE/two_computers.py" --out "$out/two_computers" || status=$? ;;
  *) echo "faults: unknown run '$what' (floods, two-computers or all)" >&2; exit 2 ;;
esac
echo "faults: reports in $out"
exit "$status"
