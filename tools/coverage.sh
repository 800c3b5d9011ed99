#!/bin/sh
# make check-coverage: covr (and the curl headers it builds against, as
# root on Debian) installed where missing, then tools/coverage.R. Fails if
# covr cannot be had: the gate must not pass unseen.
set -eu
cd "$(dirname "$0")/.."
if ! Rscript -e 'quit(status = !requireNamespace("covr", quietly = TRUE))' >/dev/null 2>&1; then
  sh tools/need.sh curl-config libcurl4-openssl-dev libssl-dev
  Rscript tools/deps.R covr >/dev/null
fi
Rscript tools/coverage.R
