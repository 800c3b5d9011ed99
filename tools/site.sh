#!/bin/sh
# make site: the package's pkgdown site, built offline into site/ and then
# opened page by page in headless Chromium (tools/site/check.mjs), which
# fails on a page that does not load, a broken internal link or image, a
# malformed external link, or an error in the browser's console. As root on
# Debian it installs what is missing: pandoc, node and npm, chromium, and
# the system libraries pkgdown's R dependencies build against; pkgdown
# itself from CRAN (tools/deps.R), playwright-core and pkgdown's script
# files from npm (tools/site/package-lock.json).
set -eu
cd "$(dirname "$0")/.."
. tools/lib.sh

if ! Rscript -e 'quit(status = !requireNamespace("pkgdown", quietly = TRUE))' >/dev/null 2>&1; then
  # curl, xml2, systemfonts, textshaping and ragg compile against these
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    turn=
    command -v flock >/dev/null 2>&1 && turn="flock /tmp/quorvane-need.lock"
    set -- libcurl4-openssl-dev libssl-dev libxml2-dev libfontconfig-dev libfreetype-dev \
      libharfbuzz-dev libfribidi-dev libpng-dev libtiff-dev libjpeg-dev libwebp-dev
    { $turn apt-get install -y -q "$@" || { $turn apt-get update -q && $turn apt-get install -y -q "$@"; }; } \
      >/dev/null 2>&1 || true
  fi
  Rscript tools/deps.R pkgdown >/dev/null
fi
# downlit, which runs the examples, needs evaluate 1.0 or later; Debian's
# r-cran-evaluate may be older
Rscript -e 'if (packageVersion("evaluate") < "1.0.0") {
  lib <- .libPaths()[file.access(.libPaths(), 2) == 0][1]
  if (is.na(lib)) lib <- Sys.getenv("R_LIBS_USER")
  install.packages("evaluate", lib = lib, quiet = TRUE)
}' >/dev/null
sh tools/need.sh pandoc pandoc
sh tools/need.sh npm nodejs npm
sh tools/need.sh chromium chromium
for tool in pandoc node npm; do
  command -v $tool >/dev/null 2>&1 || { without "site: skipped, no $tool"; exit $?; }
done
chromium=${CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || { without "site: skipped, no Chromium at $chromium"; exit $?; }

# playwright-core and the script files, at the versions the lock file pins
(cd tools/site && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

lib=$PWD/site.lib
install_package "$lib" "$lib/install.log" "" --no-docs

# the sources the site is made of, without MAINTAINING.md, which is for
# developers and links to files the site does not hold
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -R DESCRIPTION NAMESPACE R man vignettes README.md NEWS.md _pkgdown.yml "$stage"/
[ ! -d inst ] || cp -R inst "$stage"/
log=$PWD/site.log
R_LIBS="$lib" R_USER_CACHE_DIR="$PWD/site.cache" Rscript tools/site/build.R "$stage" "$PWD/site" \
  "$PWD/tools/site/node_modules" >"$log" 2>&1 || { cat "$log"; echo "site: the build failed"; exit 1; }
echo "site: built into site/ ($(find site -name '*.html' | wc -l) pages; log in site.log)"
CHROMIUM=$chromium node tools/site/check.mjs site
