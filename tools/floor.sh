#!/bin/sh
# Builds quorvane against the oldest Rcpp that DESCRIPTION allows, in a
# private library, and runs the test suite there. The Rcpp of the ordinary
# library is left alone.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lib="$work/lib"
mkdir -p "$lib"
floor=$(Rscript tools/floor.R "$lib" 2>"$work/rcpp.log") || { cat "$work/rcpp.log"; exit 1; }
R_LIBS="$lib" R CMD INSTALL --preclean -l "$lib" . >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
R_LIBS="$lib" QUORVANE_FLOOR="$floor" Rscript -e '
  stopifnot(as.character(packageVersion("Rcpp")) == Sys.getenv("QUORVANE_FLOOR"))
  r <- as.data.frame(testthat::test_dir("tests/testthat", package = "quorvane", load_package = "installed",
                                        reporter = "summary", stop_on_failure = TRUE))
  cat(sprintf("\nfloor: the suite against Rcpp %s\nfloor: %d passed, %d failed, %d skipped\n",
              packageVersion("Rcpp"), sum(r$passed), sum(r$failed), sum(r$skipped)))' >"$work/tests.log" 2>&1 ||
  { cat "$work/tests.log"; exit 1; }
tail -n 2 "$work/tests.log"
