#!/bin/sh
# Runs the test suite's calls under valgrind memcheck (memory errors and
# leaks of the C and C++ heap) and under a gcc
# AddressSanitizer + UndefinedBehaviorSanitizer build, then the core from 32
# threads at once under ThreadSanitizer. Any report or difference fails.
# Each run takes the test files that list its subset (tools/suite.R).
set -eu
. tools/lib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh tools/need.sh valgrind valgrind

# valgrind: the ordinary build. Memory that the process can no longer
# reach when it ends (a "definite" leak: the C and C++ heap, which R's gc()
# cannot see) counts as an error; the suite's refused calls are among
# what it runs. Memory R still points to at exit is not a leak.
lib="$work/lib-plain"
install_package "$lib" "$work/plain.log"
if command -v valgrind >/dev/null 2>&1; then
  run_suite "$lib" valgrind valgrind "$work/valgrind.out" Rscript --vanilla --debugger=valgrind \
    "--debugger-args=--error-exitcode=1 --quiet --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite --log-file=$work/valgrind.%p.log" ||
    { cat "$work"/valgrind.*.log; exit 1; }
  # --quiet leaves the log empty unless memcheck found something
  if grep -qE "ERROR SUMMARY: [1-9]|Invalid|uninitialised|definitely lost" "$work"/valgrind.*.log; then
    cat "$work"/valgrind.*.log; echo "valgrind: failed"; exit 1
  fi
  echo "valgrind: 0 errors, no memory lost"
else
  without "valgrind: not installed; skipped" || exit 1
fi

# AddressSanitizer + UndefinedBehaviorSanitizer, at -O0 where gcc's cast check works
san='-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=float-divide-by-zero -fno-sanitize-recover=all'
lib="$work/lib-asan"
write_makevars "$work/Makevars-asan" g++ "-O0 -g -fpic $san" "$san"
install_package "$lib" "$work/asan-install.log" "$work/Makevars-asan" --no-test-load
run_suite "$lib" sanitizers sanitizers "$work/asan.log" LD_PRELOAD="$(gcc -print-file-name=libasan.so)" \
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 Rscript
if grep -qE "runtime error|ERROR: AddressSanitizer" "$work/asan.log"; then cat "$work/asan.log"; exit 1; fi
echo "sanitizers: no report from AddressSanitizer or UndefinedBehaviorSanitizer"

# ThreadSanitizer: the core called from 32 threads at once, every result
# compared with the bits of one thread
g++ -O1 -g -fsanitize=thread -pthread -o "$work/threads" tools/native/threads.cpp src/tail_quantile.cpp
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$work/threads" 32 2>"$work/tsan.err" ||
  { cat "$work/tsan.err"; echo "threads: failed"; exit 1; }
if grep -q "ThreadSanitizer" "$work/tsan.err"; then cat "$work/tsan.err"; echo "threads: failed"; exit 1; fi
echo "threads: no report from ThreadSanitizer"
