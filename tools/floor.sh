#!/bin/sh
# Builds quorvane against the oldest Rcpp that DESCRIPTION allows, in a
# private library, and runs the test suite there. The Rcpp of the ordinary
# library is left alone.
set -eu
. tools/lib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lib="$work/lib"
mkdir -p "$lib"
floor=$(Rscript tools/floor.R "$lib" 2>"$work/rcpp.log") || { cat "$work/rcpp.log"; exit 1; }
export R_LIBS="$lib"
install_package "$lib" "$work/install.log"
Rscript -e 'stopifnot(as.character(packageVersion("Rcpp")) == commandArgs(TRUE)[1])' "$floor"
echo "floor: the suite against Rcpp $floor"
run_suite "$lib" floor all "$work/tests.log"
