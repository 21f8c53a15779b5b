#!/usr/bin/env bash
# Checks that every tracked C and C++ file is laid out as .clang-format says,
# changing nothing: prints each file that differs and exits non-zero if any
# does. Arguments name files or folders to check instead of the whole tree.
#   tools/run/check_format.sh                 the whole tree
#   tools/run/check_format.sh planner_core    one package
# To lay a file out: clang-format -i FILE.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed (./run setup)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- "${@:-.}" | grep -E '\.(c|cc|cpp|h|hpp)$' || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no C or C++ file under ${*:-the tree}" >&2
  exit 2
fi

bad=0
for f in "${files[@]}"; do
  if ! clang-format --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=$((bad + 1))
  fi
done
echo "check_format: ${#files[@]} files, $bad not formatted"
[ "$bad" -eq 0 ]
