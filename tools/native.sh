#!/bin/sh
# Runs the test suite's calls under valgrind memcheck and under a gcc
# AddressSanitizer + UndefinedBehaviorSanitizer build, then the core from 32
# threads at once under ThreadSanitizer. Any report or difference fails.
set -eu
# valgrind's emulated long double changes how R parses some decimal
# literals, so under it only the tests that compare the library with R's own
# arithmetic, not with written-out constants, are run.
vgtests='arguments|boundary|routines|reference'
tests='arguments|boundary|routines|distTail|findZ|instabilityQuantile|reference'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_tests='r <- as.data.frame(testthat::test_dir("tests/testthat", filter = Sys.getenv("QUORVANE_TESTS"),
  package = "quorvane", load_package = "installed", reporter = "summary", stop_on_failure = TRUE))
cat(sprintf("%s: %d expectations passed, %d failed\n", Sys.getenv("QUORVANE_RUN"), sum(r$passed), sum(r$failed)))'

sh tools/need.sh valgrind valgrind

# valgrind: the ordinary build
lib="$work/lib-plain"; mkdir -p "$lib"
R CMD INSTALL --preclean -l "$lib" . >"$work/plain.log" 2>&1 || { cat "$work/plain.log"; exit 1; }
if command -v valgrind >/dev/null 2>&1; then
  R_LIBS="$lib" QUORVANE_TESTS="$vgtests" QUORVANE_RUN=valgrind \
    R -d "valgrind --error-exitcode=1 --quiet --log-file=$work/valgrind.%p.log" --vanilla --no-echo -e "$run_tests" ||
    { cat "$work"/valgrind.*.log; echo "valgrind: failed"; exit 1; }
  # --quiet leaves the log empty unless memcheck found something
  if grep -qE "ERROR SUMMARY: [1-9]|Invalid|uninitialised" "$work"/valgrind.*.log; then
    cat "$work"/valgrind.*.log; echo "valgrind: failed"; exit 1
  fi
  echo "valgrind: 0 errors"
else
  echo "valgrind: not installed; skipped"
fi

# AddressSanitizer + UndefinedBehaviorSanitizer, at -O0 where gcc's cast check works
san='-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=float-divide-by-zero -fno-sanitize-recover=all'
lib="$work/lib-asan"; mkdir -p "$lib"
printf 'CXX = g++\nCXX11 = g++\nCXX14 = g++\nCXX17 = g++\nCXXFLAGS = -O0 -g -fpic %s\nCXX11FLAGS = -O0 -g -fpic %s\nCXX14FLAGS = -O0 -g -fpic %s\nCXX17FLAGS = -O0 -g -fpic %s\nLDFLAGS = %s\n' \
  "$san" "$san" "$san" "$san" "$san" >"$work/Makevars-asan"
R_MAKEVARS_USER="$work/Makevars-asan" R CMD INSTALL --preclean --no-test-load -l "$lib" . >"$work/asan.log" 2>&1 ||
  { cat "$work/asan.log"; exit 1; }
R_LIBS="$lib" QUORVANE_TESTS="$tests" QUORVANE_RUN=sanitizers \
  LD_PRELOAD="$(gcc -print-file-name=libasan.so)" ASAN_OPTIONS=detect_leaks=0 \
  UBSAN_OPTIONS=print_stacktrace=1 Rscript -e "$run_tests" 2>"$work/asan.err" ||
  { cat "$work/asan.err"; echo "sanitizers: failed"; exit 1; }
if grep -qE "runtime error|ERROR: AddressSanitizer" "$work/asan.err"; then cat "$work/asan.err"; exit 1; fi
echo "sanitizers: no report from AddressSanitizer or UndefinedBehaviorSanitizer"

# ThreadSanitizer: the core called from 32 threads at once, every result
# compared with the bits of one thread
g++ -O1 -g -fsanitize=thread -pthread -o "$work/threads" tools/native/threads.cpp src/tail_quantile.cpp
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$work/threads" 32 2>"$work/tsan.err" ||
  { cat "$work/tsan.err"; echo "threads: failed"; exit 1; }
if grep -q "ThreadSanitizer" "$work/tsan.err"; then cat "$work/tsan.err"; echo "threads: failed"; exit 1; fi
echo "threads: no report from ThreadSanitizer"
