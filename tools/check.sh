#!/bin/sh
# Builds the package and runs R CMD check --as-cran offline. Fails on any
# ERROR or WARNING, and on any NOTE but the incoming-feasibility one that
# every new submission gets, with only its usual items. With
# QUORVANE_STRICT=true, a test skipped for a reason not in
# tools/strict-skips fails it too.
set -eu
out=${1:-check}

# --as-cran renders NEWS.md with pandoc (README.md is not in the tarball:
# .Rbuildignore) and wants qpdf for the vignette; bring them where we can.
sh tools/need.sh pandoc pandoc
sh tools/need.sh qpdf qpdf
# tidy validates the HTML help pages
sh tools/need.sh tidy tidy
rm -rf "$out" && mkdir -p "$out"
R CMD build --no-manual . >"$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }
tarball=$(ls -t quorvane_*.tar.gz | head -n 1)
mv "$tarball" "$out/"
# The PDF manual needs LaTeX, which is large and not installed here; where
# it is at hand, check builds the manual too.
manual=--no-manual
if command -v pdflatex >/dev/null 2>&1; then
  manual=
  # the manual's usual code font comes with a large font package
  kpsewhich inconsolata.sty >/dev/null 2>&1 || export R_RD4PDF=times,hyper
fi
status=0
(cd "$out" && _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=0 \
  R CMD check --as-cran $manual "$tarball") || status=$?
log="$out/quorvane.Rcheck/00check.log"
rout="$out/quorvane.Rcheck/tests/testthat.Rout"
[ -f "$rout" ] || rout="$rout.fail"
if [ -f "$rout" ]; then
  # testthat's closing line, restated in the form CI reads
  summary=$(grep -E '^\[ FAIL [0-9]+ \| WARN [0-9]+ \| SKIP [0-9]+ \| PASS [0-9]+ \]' "$rout" | tail -n 1 || true)
  echo "$summary"
  echo "$summary" | sed -E 's/.*FAIL ([0-9]+).*SKIP ([0-9]+).*PASS ([0-9]+).*/tests: \3 passed, \1 failed, \2 skipped/'
  if [ "${QUORVANE_STRICT:-}" = true ]; then
    # testthat lists each skip's reason, with its count, under this heading
    skips=$(sed -n '/^══ Skipped tests/,/^\(══\|\[ FAIL\)/{s/^• \(.*\) ([0-9]*)$/\1/p}' "$rout")
    grep -v '^#' tools/strict-skips >"$out/strict-skips"
    unallowed=$(printf '%s\n' "$skips" | grep . | grep -vE -f "$out/strict-skips" || true)
    if [ -n "$unallowed" ]; then
      echo "strict: skips that a strict run does not allow (tools/strict-skips):"
      echo "$unallowed"; exit 1
    fi
  fi
fi
[ "$status" -eq 0 ] || { echo "R CMD check failed"; exit 1; }
# Each NOTE, WARNING or ERROR, joined with the line after it: the verdict
# may stand on a line of its own, followed by what it is about.
findings=$(awk 'pending {print pending " | " $0; pending=""}
  /^Status:/ {next}
  /(\.\.\. *|^ )(NOTE|WARNING|ERROR)$/ {pending=$0}' "$log")
allowed='checking CRAN incoming feasibility'
# ...but only for the items every submission from here gets: its
# maintainer, a development version, a first submission
incoming=$(sed -n '/checking CRAN incoming feasibility .*NOTE$/,/^\*/p' "$log" | sed '1d;$d' | grep . || true)
odd=$(printf '%s\n' "$incoming" | grep . |
  grep -vE '^(Maintainer: |Version contains large components|New submission$)' || true)
if [ -n "$odd" ]; then
  echo "R CMD check is not clean: the incoming-feasibility NOTE says more:"; echo "$odd"; exit 1
fi
if ! command -v pandoc >/dev/null 2>&1; then
  # Only a machine where pandoc cannot be installed lands here.
  echo "note: pandoc is missing, so NEWS.md was not rendered"
  allowed="$allowed|cannot be checked without .pandoc."
fi
if ! command -v qpdf >/dev/null 2>&1; then
  echo "note: qpdf is missing, so PDF sizes were not checked"
  allowed="$allowed|qpdf. is needed for checks on size reduction"
fi
bad=$(printf '%s\n' "$findings" | grep -vE "$allowed" | grep . || true)
if [ -n "$bad" ]; then
  echo "R CMD check is not clean:"; echo "$bad"; exit 1
fi
[ -n "$manual" ] && echo "note: no LaTeX, so the PDF manual was not built"
echo "R CMD check clean: $(grep -E '^Status:' "$log")"
