#!/bin/sh
# Rebuilds the package for this processor with fused multiply-add allowed,
# with gcc and with clang, and reruns the bit-for-bit comparison against
# each build. Skips when the processor has no FMA.
set -eu
if ! grep -qw fma /proc/cpuinfo 2>/dev/null; then
  echo "fma: this processor has no FMA; FMA builds skipped"
  exit 0
fi
sh tools/need.sh clang++ clang
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for cxx in g++ clang++; do
  if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "fma: $cxx not found; skipped"
    continue
  fi
  lib="$work/lib-$cxx"
  mkdir -p "$lib"
  printf 'CXX = %s\nCXX11 = %s\nCXX14 = %s\nCXX17 = %s\nCXXFLAGS = -O2 -march=native -fpic\nCXX11FLAGS = -O2 -march=native -fpic\nCXX14FLAGS = -O2 -march=native -fpic\nCXX17FLAGS = -O2 -march=native -fpic\n' \
    "$cxx" "$cxx" "$cxx" "$cxx" >"$work/Makevars-$cxx"
  R_MAKEVARS_USER="$work/Makevars-$cxx" R CMD INSTALL --preclean -l "$lib" . >"$work/install-$cxx.log" 2>&1 ||
    { cat "$work/install-$cxx.log"; exit 1; }
  grep -q -- "-march=native" "$work/install-$cxx.log" || { echo "fma: flags not used"; exit 1; }
  fused=$(objdump -d "$lib/quorvane/libs/quorvane.so" | grep -cE 'vfn?m(add|sub)' || true)
  echo "fma: $cxx -O2 -march=native build, fused instructions in the library: $fused"
  CXX_NAME="$cxx" R_LIBS="$lib" QUORVANE_EXPECT_LIB="$lib" Rscript -e '
    stopifnot(startsWith(normalizePath(find.package("quorvane")), normalizePath(Sys.getenv("QUORVANE_EXPECT_LIB"))))
    r <- as.data.frame(testthat::test_dir("tests/testthat", filter = "reference|distTail|findZ|instabilityQuantile",
                                          package = "quorvane", load_package = "installed",
                                          reporter = "summary", stop_on_failure = TRUE))
    cat(sprintf("fma: %s: %d expectations passed, %d failed\n", Sys.getenv("CXX_NAME"), sum(r$passed), sum(r$failed)))' ||
    { echo "fma: $cxx build differs from the reference"; exit 1; }
done
