#!/bin/sh
# The build guards, proved with gcc and with clang on x86-64:
# - fast-math builds of the core must stop with the core's own message;
# - the core's object must have no fused multiply-add at -O2 -mfma (and at
#   -march=native), while a control build without the contraction guard
#   (QUORVANE_UNGUARDED) must have some, which shows that the count can see
#   them;
# - where this processor has FMA, the package rebuilt at -O2 -march=native
#   must still match the reference bit for bit.
set -eu
. tools/lib.sh
on_x86_64 fma || exit 0
sh tools/need.sh clang++ clang
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
native=no
grep -qw fma /proc/cpuinfo 2>/dev/null && native=yes
status=0

for cxx in g++ clang++; do
  if ! command -v "$cxx" >/dev/null 2>&1; then
    without "fma: $cxx not found; skipped" || status=1
    continue
  fi
  for flags in -ffast-math -ffinite-math-only; do
    if $cxx -O2 $flags -fpic -c -o "$work/fast.o" src/tail_quantile.cpp 2>"$work/fast.err"; then
      echo "fma: $cxx $flags: the core built; it must refuse"; status=1
    elif grep -q 'quorvane: -ffast-math' "$work/fast.err"; then
      echo "fma: $cxx $flags: refused with the core's message"
    else
      cat "$work/fast.err"; echo "fma: $cxx $flags: failed without the core's message"; status=1
    fi
  done
  archs="-mfma"
  [ "$native" = yes ] && archs="-mfma -march=native"
  for arch in $archs; do
    core_object "$work/core.o" library $cxx -O2 $arch -fpic
    n=$(fused_count objdump "$work/core.o" "$x86_fused")
    echo "fma: $cxx -O2 $arch: $n fused instructions in the core"
    [ "$n" -eq 0 ] || status=1
  done
  core_object "$work/control.o" control $cxx -O2 -mfma -fpic
  n=$(fused_count objdump "$work/control.o" "$x86_fused")
  echo "fma: $cxx -O2 -mfma, control build (contraction guard off): $n fused instructions"
  [ "$n" -gt 0 ] || { echo "fma: the control build shows nothing to guard"; status=1; }
done
[ "$status" -eq 0 ] || exit 1

if [ "$native" = no ]; then
  echo "fma: this processor has no FMA; the -march=native test runs skipped"
  exit 0
fi
for cxx in g++ clang++; do
  command -v "$cxx" >/dev/null 2>&1 || continue
  lib="$work/lib-$cxx"
  write_makevars "$work/Makevars-$cxx" "$cxx" "-O2 -march=native -fpic"
  install_package "$lib" "$work/install-$cxx.log" "$work/Makevars-$cxx"
  grep -q -- "-march=native" "$work/install-$cxx.log" || { echo "fma: flags not used"; exit 1; }
  run_suite "$lib" "fma: $cxx -O2 -march=native build" bits "$work/test-$cxx.log"
done
