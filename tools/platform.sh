#!/bin/sh
# Cross-builds the core as R builds a package (-O2 -fpic, the target's own
# defaults) with gcc and with clang for 32-bit x86 (x87 arithmetic by
# default), arm64, ppc64le, s390x (big-endian) and riscv64, runs each build
# under qemu-user on the test suite's cases and compares it bit for bit with
# the reference computed with that target's own exp(). Every build must have
# no fused multiply-add (and on 32-bit x86 no x87 arithmetic) in the core's
# object. A control build with the source's guards removed must differ, or
# not end within the time limit. Then the Windows build: mingw-w64 at -O2.
# A target whose tools cannot be installed says "skipped" and why.
set -eu
# QUORVANE_PLATFORM_TARGETS narrows the targets, as a pattern (i686|s390x).
seconds=${QUORVANE_PLATFORM_SECONDS:-30}
only=${QUORVANE_PLATFORM_TARGETS:-[a-z0-9]+}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
started=$(date +%s)

# arch  gnu triplet  qemu  Debian packages  instructions that must not appear
targets='i686 i686-linux-gnu qemu-i386 g++-i686-linux-gnu ^(f(add|sub|subr|mul|div|divr)p?|fi(add|sub|subr|mul|div|divr)|fchs|fabs|fsqrt|frndint|fscale|fprem1?)$
aarch64 aarch64-linux-gnu qemu-aarch64 g++-aarch64-linux-gnu ^(f(n)?m(add|sub)|fml[as])$
ppc64le powerpc64le-linux-gnu qemu-ppc64le g++-powerpc64le-linux-gnu ^(f(n)?m(add|sub)s?\.?|x[sv]n?m(add|sub)[am][ds]p)$
s390x s390x-linux-gnu qemu-s390x g++-s390x-linux-gnu ^(m[as][de]br?|w?v?fn?m[as]([ds]b)?)$
riscv64 riscv64-linux-gnu qemu-riscv64 g++-riscv64-linux-gnu ^f(n)?m(add|sub)\.[sdq]$'
targets=$(echo "$targets" | grep -E "^($only) ")

# The forbidden instructions in an object: their count, per the pattern.
forbidden() {
  "$1" -d "$2" | awk -F '\t' 'NF >= 3 { split($3, w, " "); print w[1] }' | grep -cE "$3" || true
}

# Installs run first and one at a time: apt-get takes a lock.
sh tools/need.sh clang++ clang
sh tools/need.sh qemu-aarch64 qemu-user
echo "$targets" | while read -r arch triplet qemu package pattern; do
  sh tools/need.sh "$triplet-g++" "$package"
done
grep -v '^#pragma' src/tail_quantile.cpp >"$work/unguarded.cpp"
Rscript tools/platform/reference.R cases "$work"

# One target: builds, instruction counts, then the R side runs and compares.
check_target() {
  arch=$1 triplet=$2 qemu=$3 package=$4 pattern=$5
  if ! command -v "$triplet-g++" >/dev/null 2>&1; then
    echo "platform: $arch: skipped: no $triplet-g++ (not root, or $package cannot be installed)"; return 0
  fi
  if ! command -v "$qemu" >/dev/null 2>&1; then
    echo "platform: $arch: skipped: no $qemu (not root, or qemu-user cannot be installed)"; return 0
  fi
  dir="$work/$arch"; mkdir -p "$dir"
  builds=
  compilers="gcc"
  command -v clang++ >/dev/null 2>&1 && compilers="gcc clang" ||
    echo "platform: $arch: clang builds skipped: no clang++"
  for compiler in $compilers; do
    cxx="$triplet-g++"
    [ "$compiler" = clang ] && cxx="clang++ --target=$triplet"
    for build in library control; do
      core=src/tail_quantile.cpp
      [ "$build" = control ] && core="$work/unguarded.cpp"
      exe="$dir/$compiler-$build"
      $cxx -O2 -fpic -c -o "$exe.o" "$core"
      $cxx -O2 -static -o "$exe" "$exe.o" tools/platform/driver.cpp
      n=$(forbidden "$triplet-objdump" "$exe.o" "$pattern")
      echo "platform: $arch: $compiler $build build: $n forbidden instructions in the core"
      if [ "$build" = library ] && [ "$n" -ne 0 ]; then
        echo "platform: $arch: the $compiler build has fused or x87 arithmetic"; return 1
      fi
      builds="$builds $compiler-$build=$exe"
    done
  done
  Rscript tools/platform/reference.R target "$work" "$arch" "$seconds" "$qemu" $builds
}

# Two targets at a time, each into its own log, printed in order. A job in
# the background keeps set -e, and wait gives its exit status.
status=0
i=0
pids=
finish() {
  ok=0
  for job in $pids; do
    wait "${job#*:}" || ok=1
    cat "$work/${job%%:*}.log"
  done
  pids=
  return $ok
}
while read -r arch triplet qemu package pattern; do
  i=$((i + 1))
  check_target "$arch" "$triplet" "$qemu" "$package" "$pattern" >"$work/$i.log" 2>&1 &
  pids="$pids $i:$!"
  [ $((i % 2)) -ne 0 ] || finish || status=1
done <<EOF
$targets
EOF
finish || status=1

# Windows: mingw-w64 at -O2 as Rtools builds, and with FMA allowed (-mfma),
# where the guards must keep every product and sum apart; it need not run.
mingw=x86_64-w64-mingw32-g++
sh tools/need.sh "$mingw" g++-mingw-w64-x86-64
if command -v "$mingw" >/dev/null 2>&1; then
  fused='^vfn?m(add|sub)'
  for flags in "-O2" "-O2 -mfma"; do
    $mingw $flags -c -o "$work/win.o" src/tail_quantile.cpp
    n=$(forbidden x86_64-w64-mingw32-objdump "$work/win.o" "$fused")
    echo "platform: windows: mingw-w64 g++ $flags: $n fused instructions in the core"
    [ "$n" -eq 0 ] || status=1
  done
  $mingw -O2 -mfma -c -o "$work/win-control.o" "$work/unguarded.cpp"
  n=$(forbidden x86_64-w64-mingw32-objdump "$work/win-control.o" "$fused")
  echo "platform: windows: control build (guards removed) -O2 -mfma: $n fused instructions"
  [ "$n" -gt 0 ] || { echo "platform: windows: the control build shows nothing to guard"; status=1; }
else
  echo "platform: windows: skipped: no $mingw (not root, or g++-mingw-w64-x86-64 cannot be installed)"
fi
echo "platform: done in $(( $(date +%s) - started )) s"
exit $status
