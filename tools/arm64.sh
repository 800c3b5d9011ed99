#!/bin/sh
# Builds the core for arm64, where compilers fuse a*b + c by default, runs it
# under qemu-user and compares every result with the reference, bit for bit,
# for gcc and for clang. A control build with the contraction pragmas removed
# must differ, which shows that the comparison can see fused arithmetic.
# Skips when no cross compiler or qemu can be had.
set -eu
gxx=aarch64-linux-gnu-g++
sh tools/need.sh "$gxx" g++-aarch64-linux-gnu
sh tools/need.sh qemu-aarch64 qemu-user
if ! command -v "$gxx" >/dev/null 2>&1 || ! command -v qemu-aarch64 >/dev/null 2>&1; then
  echo "arm64: no $gxx or qemu-aarch64; skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
Rscript tools/arm64/cases.R write "$work/cases" "$work/want"
grep -v '^#pragma' src/tail_quantile.cpp >"$work/unguarded.cpp"
compilers="$gxx"
# clang cross-compiles with the gcc toolchain's headers and libraries
command -v clang++ >/dev/null 2>&1 && compilers="$compilers clang++"
for cxx in $compilers; do
  target=
  [ "$cxx" = clang++ ] && target=--target=aarch64-linux-gnu
  for build in library control; do
    core=src/tail_quantile.cpp
    [ "$build" = control ] && core="$work/unguarded.cpp"
    exe="$work/$cxx-$build"
    # -O2 and each compiler's default contraction: only the source can stop it
    "$cxx" $target -O2 -c -o "$exe.o" "$core"
    "$cxx" $target -O2 -static -o "$exe" "$exe.o" tools/arm64/driver.cpp
    fused=$(aarch64-linux-gnu-objdump -d "$exe.o" | grep -cE '\sf(n)?m(add|sub)\s' || true)
    label="${cxx#aarch64-linux-gnu-} -O2 $build build ($fused fused instructions)"
    qemu-aarch64 "$exe" <"$work/cases" >"$exe.out"
    if [ "$build" = control ]; then
      Rscript tools/arm64/cases.R compare "$work/want" "$exe.out" "$label" control
    else
      Rscript tools/arm64/cases.R compare "$work/want" "$exe.out" "$label" ||
        { echo "arm64: the $cxx build differs from the reference"; exit 1; }
    fi
  done
done
