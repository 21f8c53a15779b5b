# Functions behind ./run; sourced by it with ROOT, BUILD_DIR and JOBS set.

# Test programs run side by side, at most four and no more than the cores
# (the closed-loop node tests keep a 50 Hz rhythm and need a core each).
DEFAULT_TEST_JOBS=$(( $(nproc) < 4 ? $(nproc) : 4 ))

# One ./run that builds or uses the build at a time in a build folder: the
# lock is the open file descriptor 9 on $BUILD_DIR/run.lock, held until this
# ./run (or the program it execs) ends, whichever way it ends. The file says
# who holds it, for the refusal of the next one.
hold_build_lock() {
  local verb="$1" lock="$BUILD_DIR/run.lock"
  mkdir -p "$BUILD_DIR"
  exec 9>>"$lock"
  if ! flock -n 9; then
    local holder
    holder="$(head -c 200 "$lock" 2>/dev/null || true)"
    echo "run: refused: another ./run ${holder:-(unknown)} is using the build folder $BUILD_DIR;" \
         "wait until it ends, or give this one its own folder (BUILD_DIR=...)" >&2
    exit 3
  fi
  printf '%s (pid %d, since %s)' "$verb" "$$" "$(date -u +%H:%M:%SZ)" >"$lock"
}

# The tests' ROS files (node logs, the files nodes write under ~/.ros) go
# into the build folder, so a home that is read-only or missing breaks no
# test; said once, because a node that cannot write shows it only inside the
# result files.
test_ros_home() {
  export ROS_HOME="$1/ros-home"
  mkdir -p "$ROS_HOME"
  echo "test: ROS_HOME=$ROS_HOME (the tests' ROS logs and node files, not ~/.ros)"
}

packages_wanted() { grep -v -e '^#' -e '^[[:space:]]*$' "$ROOT/tools/run/debian-packages.txt"; }

do_setup() {
  local missing=()
  local p
  for p in $(packages_wanted); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: every package is installed"
    return 0
  fi
  echo "setup: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# do_build DIR [PKG...]; further cmake arguments come in the array EXTRA_CMAKE_ARGS.
EXTRA_CMAKE_ARGS=()
do_build() {
  local dir="$1"; shift
  local whitelist
  whitelist="$(IFS=';'; echo "$*")"
  mkdir -p "$dir/build"
  touch "$dir/CATKIN_IGNORE"   # the folder may sit inside the source space
  # catkin fixes the test environment (build/catkin_generated/setup_cached.sh)
  # at configure time and puts only existing folders on PYTHONPATH: the
  # folder of the generated Python messages must exist before the first
  # configure, or Python test nodes cannot import car_model's messages.
  mkdir -p "$dir/devel/lib/python3/dist-packages"
  # shellcheck disable=SC2086
  cmake -S "$ROOT" -B "$dir/build" \
    -DCATKIN_DEVEL_PREFIX="$dir/devel" \
    -DPYTHON_EXECUTABLE=/usr/bin/python3 \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCATKIN_ENABLE_TESTING=ON \
    -DCATKIN_WHITELIST_PACKAGES="$whitelist" \
    -DWARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-ON}" \
    "${EXTRA_CMAKE_ARGS[@]}" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "build: configure failed" >&2; return 1; }
  local status=0
  local targets="all"
  # The test programs only exist when testing is on (not in the fuzz build).
  local help_text
  help_text="$(make -C "$dir/build" help 2>/dev/null || true)"
  if grep -q '^\.\.\. tests$' <<<"$help_text"; then targets="all tests"; fi
  targets="${BUILD_TARGETS:-$targets}"
  # shellcheck disable=SC2086
  make -C "$dir/build" -j"$JOBS" -k $targets >"$dir/build.log" 2>&1 || status=$?
  # g++ has been seen to crash now and then on this kind of machine ("internal
  # compiler error: Segmentation fault") on a file that compiles the next time;
  # such a build is made once more, so a crash of the compiler is not taken
  # for a fault of the code (a real error fails again).
  if [ "$status" -ne 0 ] && grep -q 'internal compiler error' "$dir/build.log"; then
    echo "build: the compiler crashed (internal compiler error); building once more" >&2
    mv "$dir/build.log" "$dir/build-compiler-crash.log"
    status=0
    # shellcheck disable=SC2086
    make -C "$dir/build" -j"$JOBS" -k $targets >"$dir/build.log" 2>&1 || status=$?
  fi
  grep -v -E '^make\[[0-9]+\]: (Entering|Leaving)|^\[ *[0-9]+%\] (Built target|Building|Linking|Generating|Automatic)' "$dir/build.log" \
    | grep -E -i -B2 -A6 'error|warning' | head -200 || true
  if [ "$status" -ne 0 ]; then
    echo "build: failed (full log: $dir/build.log)" >&2
    return 1
  fi
  echo "build: ok ($dir)"
}

# Result files of one build: gtest XML of unit tests and the rostest summaries.
count_results() {
  /usr/bin/python3 -m stack_tools.results.count_results "$@"
}

ws_env() {
  # shellcheck disable=SC1091
  set +u; source "$1/devel/setup.bash"; set -u
}

do_test() {
  local sanitize=1 pkgs=()
  local a
  for a in "$@"; do
    case "$a" in
      --no-sanitize) sanitize=0 ;;
      --sanitize) sanitize=2 ;;
      *) pkgs+=("$a") ;;
    esac
  done
  do_setup
  local build_ok=1
  if [ "$sanitize" -eq 2 ]; then
    do_sanitize_build "${pkgs[@]}" || build_ok=0
    local dir="$BUILD_DIR-asan"
  else
    do_build "$BUILD_DIR" "${pkgs[@]}" || build_ok=0
    local dir="$BUILD_DIR"
  fi
  rm -rf "$dir/build/test_results"
  if [ "$build_ok" -eq 1 ]; then
    ws_env "$dir"
    test_ros_home "$dir"
    [ "$sanitize" -eq 2 ] && sanitizer_env "$dir"
    echo "test: running unit tests and rostests"
    ( cd "$dir/build" && make -k -j"${TEST_JOBS:-$DEFAULT_TEST_JOBS}" run_tests ) >"$dir/test.log" 2>&1 || true
    grep -E '^\[ *(RUN|OK|FAILED|PASSED) *\]|^\[ROSTEST\]|^\[Testcase|FAILURE|Error' "$dir/test.log" | grep -v -E '^\[ *(RUN|OK) *\]' || true
    if [ "$sanitize" -eq 2 ]; then sanitizer_results "$dir"; else quick_memcheck "$dir"; format_check "$dir"; fi
  fi
  local results=("$dir/build/test_results")
  if [ "$sanitize" -eq 1 ] && [ "$build_ok" -eq 1 ]; then
    do_sanitize_test "${pkgs[@]}" || build_ok=0
    results+=("$BUILD_DIR-asan/build/test_results")
  fi
  local extra=""
  [ "$build_ok" -eq 1 ] || extra="--build-failed"
  count_results $extra "${results[@]}"
}

# The sanitizer pass: every package built with ASan/UBSan (halt on error),
# then every package's GoogleTest unit tests, which need no ROS master.
do_sanitize_build() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  local link="-fsanitize=address,undefined"
  EXTRA_CMAKE_ARGS=("-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$link"
                    "-DCMAKE_SHARED_LINKER_FLAGS=$link" "-DSANITIZE=ON")
  BUILD_TYPE=Debug do_build "$BUILD_DIR-asan" "$@"
  local status=$?
  EXTRA_CMAKE_ARGS=()
  return $status
}

do_sanitize_test() {
  do_sanitize_build "$@" || return 1
  local dir="$BUILD_DIR-asan"
  rm -rf "$dir/build/test_results"
  ws_env "$dir"
  test_ros_home "$dir"
  sanitizer_env "$dir"
  local targets
  targets="$(make -C "$dir/build" help | sed -n 's/^\.\.\. \(run_tests_[A-Za-z0-9_]*_gtest\)$/\1/p')"
  echo "sanitize: running the unit tests under ASan/UBSan"
  # shellcheck disable=SC2086
  ( cd "$dir/build" && make -j"${TEST_JOBS:-$DEFAULT_TEST_JOBS}" -k $targets ) >"$dir/test.log" 2>&1 || true
  grep -E '^\[ *FAILED *\]' "$dir/test.log" || true
  sanitizer_results "$dir"
}

# Sanitizer settings of every program of a test run, the nodes that rostest
# launches included (they inherit the environment). Both sanitizers halt on
# the first error; leaks are looked for at every exit (detect_leaks=1: none of
# our programs nor the ROS libraries they use leaves unreachable memory, so
# any report is ours to fix). Reports go to files, one per process, so that a
# report written after a test program saved its results (a leak or a use
# after free at exit) or by a launched node still counts: sanitizer_results
# turns each into a failed test case.
sanitizer_env() {
  local logs="$1/build/sanitizer_logs"
  rm -rf "$logs"
  mkdir -p "$logs"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$logs/asan:log_exe_name=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan:log_exe_name=1"
}

sanitizer_results() {
  /usr/bin/python3 -m stack_tools.results.sanitizer_reports "$1/build/sanitizer_logs" \
    "$1/build/test_results/sanitizer/script-sanitizer-reports.xml" || true
}

# valgrind memcheck of planner_selfcheck, a few seconds, in every test run;
# the short runs of every node under valgrind are ./run check-memory.
quick_memcheck() {
  local dir="$1"
  if [ ! -x "$dir/devel/lib/car_model/planner_selfcheck" ]; then
    echo "test: memcheck of planner_selfcheck skipped (car_model not built)"
    return 0
  fi
  echo "test: valgrind memcheck of planner_selfcheck"
  /usr/bin/python3 -m stack_tools.memcheck --devel "$dir/devel" --out "$dir/build/memcheck" \
    --junit "$dir/build/test_results/memcheck/script-memcheck.xml" selfcheck || true
}

# The layout of every tracked C and C++ file against .clang-format, counted
# as one test case (its failure lists the files to run clang-format -i on).
format_check() {
  local out="$1/build/test_results/format"
  mkdir -p "$out"
  echo "test: layout of the C and C++ files (.clang-format)"
  local report status=0
  report="$("$ROOT/tools/run/check_format.sh" 2>&1)" || status=$?
  echo "$report" | tail -1
  /usr/bin/python3 - "$out/script-format.xml" "$status" "$report" <<'PY'
import sys
from xml.sax.saxutils import escape
path, status, report = sys.argv[1], int(sys.argv[2]), sys.argv[3]
failure = "" if status == 0 else '<failure message="files not laid out as .clang-format says">%s</failure>' % escape(report)
with open(path, "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="format" tests="1" failures="%d" errors="0">'
            '<testcase classname="format" name="ClangFormatLayout">%s</testcase></testsuite>\n' % (status != 0, failure))
PY
}

# A stop request (SIGINT, SIGTERM, SIGHUP) while the demo is still being set
# up or built: the step stopped by its process group and one closing line.
# The steps run in process groups of their own (set -m) and are waited for
# with `wait`, which a trapped signal interrupts at once.
demo_step() {
  DEMO_STAGE="$1"; shift
  set -m
  "$@" &
  DEMO_STEP_PID=$!
  set +m
  local status=0
  wait "$DEMO_STEP_PID" || status=$?
  DEMO_STEP_PID=""
  return $status
}

demo_stopped() {
  local name="$1" number="$2"
  trap '' INT TERM HUP
  if [ -n "${DEMO_STEP_PID:-}" ]; then
    kill -TERM -- "-$DEMO_STEP_PID" 2>/dev/null || true
    wait "$DEMO_STEP_PID" 2>/dev/null || true
  fi
  # The terminal may be gone (SIGHUP): the line is then lost, not an error.
  echo "demo: stopped by SIG$name during the $DEMO_STAGE; nothing of the demo was started" >&2 2>/dev/null || true
  exit $((128 + number))
}

do_demo() {
  DEMO_STAGE="start" DEMO_STEP_PID=""
  trap 'demo_stopped INT 2' INT
  trap 'demo_stopped TERM 15' TERM
  trap 'demo_stopped HUP 1' HUP
  demo_step setup do_setup || return 1
  demo_step build do_build "$BUILD_DIR" || return 1
  DEMO_STAGE="start"
  ws_env "$BUILD_DIR"
  # exec: Ctrl-C, SIGTERM and SIGHUP reach the demo itself, which stops what it started.
  exec /usr/bin/python3 -m stack_tools.demo "$@"
}

do_bench() {
  local dir="$BUILD_DIR-release" status=0
  EXTRA_CMAKE_ARGS=("-DBUILD_BENCHMARKS=ON")
  # A package that does not build must not hide the figures of the others
  # (nor a warning that only the optimiser of a Release build gives).
  WARNINGS_AS_ERRORS=OFF BUILD_TYPE=Release do_build "$dir" || { status=1; echo "bench: build failed; running the programs that built" >&2; }
  EXTRA_CMAKE_ARGS=()
  /usr/bin/python3 -m stack_tools.results.bench_report "$dir" "$@" || status=1
  return $status
}

do_fuzz() {
  "$ROOT/tools/run/fuzz.sh" "$@"
}

do_shell() {
  ws_env "$BUILD_DIR"
  exec bash "$@"
}

# The fault runs too long for every test run: floods of each node, the car's
# setup across two network namespaces (tools/faults/README.md).
do_faults() {
  do_setup >/dev/null
  do_build "$BUILD_DIR" || return 1
  ws_env "$BUILD_DIR"
  "$ROOT/tools/faults/run_faults.sh" "$@"
}
