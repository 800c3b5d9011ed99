#!/bin/sh
# The suite on other R releases and on 32-bit x86: for each Debian release
# below, a chroot made with debootstrap, with that release's own R and
# testthat from Debian's packages, Rcpp built from CRAN's source (fetched
# here: the chroots reach only Debian's packages), the package installed
# from its tarball and the whole suite run; under the newest R also
# R CMD check --as-cran. Mounts are made in a private mount namespace
# (unshare -m), so nothing stays mounted. The chroots live in check-r/ in
# the work folder and are removed at the end, kept nowhere else.
#   QUORVANE_R_RELEASES  "suite:arch[:check] ..." to run instead
set -eu
. tools/lib.sh
releases=${QUORVANE_R_RELEASES:-"bullseye:amd64 sid:amd64:check bookworm:i386"}
if [ "$(id -u)" != 0 ]; then
  without "check-r: skipped: debootstrap and chroot need root"; exit
fi
sh tools/need.sh debootstrap debootstrap
if ! command -v debootstrap >/dev/null 2>&1 || ! command -v unshare >/dev/null 2>&1; then
  without "check-r: skipped: no debootstrap or unshare (debootstrap cannot be installed)"; exit
fi
# the Debian mirror this machine's apt uses
mirror=$(awk '/^URIs:/ && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || { echo "check-r: no Debian mirror in this machine's apt sources"; exit 1; }

started=$(date +%s)
top=$(pwd)
work="$top/check-r"
# Only ever removes a tree that has nothing mounted in it.
remove() {
  if grep -q " $work" /proc/self/mounts; then
    echo "check-r: something is still mounted under $work; left in place"; return 1
  fi
  rm -rf --one-file-system "$work"
}
remove
mkdir -p "$work/files"
trap 'remove' EXIT

# What goes into every chroot: Rcpp's source, the package's tarball, and
# for the full check the source tree (its tools and tests).
Rscript -e 'invisible(download.packages("Rcpp", destdir = commandArgs(TRUE)[1], type = "source", quiet = TRUE))' \
  "$work/files" >"$work/rcpp.log" 2>&1 || { cat "$work/rcpp.log"; exit 1; }
(cd "$work/files" && R CMD build --no-build-vignettes --no-manual "$top" >build.log 2>&1) ||
  { cat "$work/files/build.log"; exit 1; }
mkdir -p "$work/files/source"
tar -C "$top" --exclude=./check-r --exclude=./check --exclude=./.git -cf - . | tar -C "$work/files/source" -xf -
cat >"$work/files/run.sh" <<'EOF'
# Runs inside the chroot, from /tmp/quorvane.
set -eu
cd /tmp/quorvane
r=$(R --version | sed -n '1s/^R version \([^ ]*\).*/\1/p')
t=$(Rscript -e 'cat(as.character(packageVersion("testthat")))')
R CMD INSTALL Rcpp_*.tar.gz >rcpp.log 2>&1 || { tail -n 30 rcpp.log; exit 1; }
R CMD INSTALL quorvane_*.tar.gz >install.log 2>&1 || { tail -n 30 install.log; exit 1; }
tar xzf quorvane_*.tar.gz
cd quorvane/tests
Rscript /tmp/quorvane/source/tools/suite.R "check-r: $1, R $r, testthat $t" all testthat >tests.log 2>&1 ||
  { cat tests.log; exit 1; }
tail -n 1 tests.log
if [ "${2:-}" = check ]; then
  cd /tmp/quorvane/source
  sh tools/check.sh /tmp/quorvane/check >/tmp/quorvane/check.log 2>&1 || { cat /tmp/quorvane/check.log; exit 1; }
  grep -E '^(tests:|R CMD check clean)' /tmp/quorvane/check.log | sed "s|^|check-r: $1, R $r: |"
  # The release's current mingw-w64 links against UCRT, as R on Windows
  # does since 4.2: where does its exp() come from?
  mingw=x86_64-w64-mingw32ucrt-g++
  if command -v $mingw >/dev/null 2>&1; then
    cd /tmp/quorvane/source
    . tools/lib.sh
    core_object /tmp/quorvane/win.o library $mingw -O2 -mfma
    n=$(fused_count x86_64-w64-mingw32ucrt-objdump /tmp/quorvane/win.o "$x86_fused")
    core_object /tmp/quorvane/win.o library $mingw -O2
    $mingw -O2 -static-libgcc -static-libstdc++ -o /tmp/quorvane/driver.exe tools/platform/driver.cpp \
      /tmp/quorvane/win.o -Wl,--trace-symbol=exp 2>/tmp/quorvane/trace
    from=$(exp_library /tmp/quorvane/trace)
    echo "check-r: $1: mingw-w64 gcc $($mingw -dumpversion) for UCRT: $n fused instructions at -O2 -mfma; exp() comes from $from, an import from Microsoft's UCRT, not measured here"
    [ "$n" -eq 0 ]
  fi
fi
EOF

one() {
  suite=$1 arch=$2 check=${3:-}
  dir="$work/$suite-$arch"
  debootstrap --variant=minbase --arch="$arch" "$suite" "$dir" "$mirror" >"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log"; echo "check-r: $suite/$arch: debootstrap failed"; return 1; }
  # the release files of old and unreleased suites may be past their date
  echo 'Acquire::Check-Valid-Until "false";' >"$dir/etc/apt/apt.conf.d/99check-valid-until"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  packages="r-base-dev r-cran-testthat"
  # the suggested packages too: R CMD check --as-cran requires them
  [ "$check" = check ] && packages="$packages r-cran-knitr r-cran-markdown r-cran-future r-cran-progressr pandoc qpdf tidy g++-mingw-w64-ucrt64"
  mkdir -p "$dir/tmp/quorvane"
  cp -R "$work/files/." "$dir/tmp/quorvane/"
  in_chroot="apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $packages"
  unshare -m sh -c "mount -t proc proc '$dir/proc' && \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 chroot '$dir' sh -c '$in_chroot'" \
    >>"$dir.log" 2>&1 || { tail -n 20 "$dir.log"; echo "check-r: $suite/$arch: R could not be installed"; return 1; }
  unshare -m sh -c "mount -t proc proc '$dir/proc' && \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 chroot '$dir' sh /tmp/quorvane/run.sh '$suite/$arch' '$check'" ||
    { echo "check-r: $suite/$arch: failed"; return 1; }
}

. tools/lib.sh
pool_dir="$work/jobs"
mkdir -p "$pool_dir"
pool_size=$(echo $releases | wc -w)
status=0
for release in $releases; do
  IFS=: read -r suite arch check <<EOF
$release
EOF
  pool_add "$suite-$arch" one "$suite" "$arch" "$check"
done
pool_finish || status=1
echo "check-r: done in $(( $(date +%s) - started )) s"
exit $status
