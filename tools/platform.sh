#!/bin/sh
# Cross-builds the core as R builds a package (-O2 -fpic, the target's own
# defaults) with gcc and with clang for 32-bit x86 (x87 arithmetic by
# default), arm64, ppc64le, s390x (big-endian) and riscv64, runs each build
# under qemu-user on the test suite's cases and compares it bit for bit with
# the reference computed with that target's own exp(). Every build must have
# no fused multiply-add (and on 32-bit x86 no x87 arithmetic) in the core's
# object. A control build with the source's guards removed must differ, or
# not end within the time limit. Then, run natively: x86-64 under glibc's
# exp() for processors without FMA, a static musl build, and the Windows
# build (mingw-w64) under wine at both x87 precisions. Each exp() met is
# also compared with the correctly rounded one (MPFR). A target whose tools
# cannot be installed says "skipped" and why.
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
sh tools/need.sh musl-gcc musl-tools
sh tools/need.sh x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
sh tools/need.sh wine wine wine64
[ -f /usr/include/mpfr.h ] || sh tools/need.sh /usr/include/mpfr.h libmpfr-dev
grep -v '^#pragma' src/tail_quantile.cpp >"$work/unguarded.cpp"

# The correctly rounded exp(), where MPFR can be had.
crexp=
if gcc -O2 -o "$work/crexp" tools/platform/crexp.c -lmpfr -lgmp 2>"$work/crexp.log"; then
  crexp="$work/crexp"
else
  echo "platform: correctly rounded comparison skipped: no MPFR (not root, or libmpfr-dev cannot be installed)"
fi
export QUORVANE_CREXP="$crexp"
Rscript tools/platform/reference.R cases "$work" $crexp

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

# x86-64 under glibc's exp() for processors without FMA (glibc picks its
# exp by processor; the tunable hides FMA and AVX2), and a static musl build,
# whose exp() is its own. Both run here natively.
printf '#!/bin/sh\nexec "$@"\n' >"$work/run-native"
printf '#!/bin/sh\nGLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA exec "$@"\n' >"$work/run-nofma"
chmod +x "$work/run-native" "$work/run-nofma"
check_native() {
  dir="$work/x86_64-nofma"; mkdir -p "$dir"
  builds=
  for cxx in g++ clang++; do
    command -v "$cxx" >/dev/null 2>&1 || continue
    $cxx -O2 -fpic -c -o "$dir/$cxx.o" src/tail_quantile.cpp
    $cxx -O2 -o "$dir/$cxx" "$dir/$cxx.o" tools/platform/driver.cpp
    label=gcc; [ "$cxx" = clang++ ] && label=clang
    builds="$builds $label-library=$dir/$cxx"
  done
  Rscript tools/platform/reference.R target "$work" x86_64-nofma "$seconds" "$work/run-nofma" $builds
}
check_musl() {
  if ! command -v musl-gcc >/dev/null 2>&1; then
    echo "platform: musl: skipped: no musl-gcc (not root, or musl-tools cannot be installed)"; return 0
  fi
  dir="$work/musl"; mkdir -p "$dir"
  # the core and driver need nothing from the C++ runtime, so musl's C
  # library alone links them
  g++ -O2 -fpic -c -o "$dir/core.o" src/tail_quantile.cpp
  g++ -O2 -fno-exceptions -fno-asynchronous-unwind-tables -c -o "$dir/driver.o" tools/platform/driver.cpp
  musl-gcc -static -o "$dir/gcc-library" "$dir/driver.o" "$dir/core.o" -Wl,--trace-symbol=exp 2>"$dir/trace"
  echo "platform: musl: exp() linked from $(sed -n 's/.*: \(.*\): definition of exp$/\1/p' "$dir/trace" | sed 's|.*/||')"
  Rscript tools/platform/reference.R target "$work" musl "$seconds" "$work/run-native" gcc-library="$dir/gcc-library"
}

# Windows: mingw-w64 at -O2 as Rtools builds, and with FMA allowed (-mfma),
# where the guards must keep every product and sum apart. The driver is
# linked as R links a package DLL (static libgcc) against msvcrt and against
# UCRT, and runs under wine at the x87 precision of R's main thread (64-bit,
# mingw's start-up default) and at Windows' default for other threads
# (53-bit): mingw's exp() is x87 code and follows it.
mingw=x86_64-w64-mingw32-g++
check_windows() {
  if ! command -v "$mingw" >/dev/null 2>&1; then
    echo "platform: windows: skipped: no $mingw (not root, or g++-mingw-w64-x86-64 cannot be installed)"; return 0
  fi
  ok=0
  dir="$work/windows"; mkdir -p "$dir"
  fused='^vfn?m(add|sub)'
  for flags in "-O2" "-O2 -mfma"; do
    $mingw $flags -c -o "$dir/win.o" src/tail_quantile.cpp
    n=$(forbidden x86_64-w64-mingw32-objdump "$dir/win.o" "$fused")
    echo "platform: windows: mingw-w64 g++ $flags: $n fused instructions in the core"
    [ "$n" -eq 0 ] || ok=1
  done
  $mingw -O2 -mfma -c -o "$dir/win-control.o" "$work/unguarded.cpp"
  n=$(forbidden x86_64-w64-mingw32-objdump "$dir/win-control.o" "$fused")
  echo "platform: windows: control build (guards removed) -O2 -mfma: $n fused instructions"
  [ "$n" -gt 0 ] || { echo "platform: windows: the control build shows nothing to guard"; ok=1; }
  # This toolchain's default libraries name msvcrt; for UCRT the same list
  # is given by hand with ucrt in its place.
  ucrt="-nodefaultlibs -Wl,-Bstatic -lstdc++ -Wl,-Bdynamic -lmingw32 -lgcc -lgcc_eh -lmoldname -lmingwex -lucrt -ladvapi32 -lshell32 -luser32 -lkernel32"
  $mingw -O2 -c -o "$dir/core.o" src/tail_quantile.cpp
  for bits in 64 53; do
    for crt in msvcrt ucrt; do
      libs=; [ "$crt" = ucrt ] && libs=$ucrt
      $mingw -O2 -static-libgcc -static-libstdc++ -DQUORVANE_X87_PRECISION=$bits \
        -o "$dir/$crt-$bits.exe" tools/platform/driver.cpp "$dir/core.o" $libs -Wl,--trace-symbol=exp 2>"$dir/trace"
      # the import table shows which runtime the program loads
      x86_64-w64-mingw32-objdump -p "$dir/$crt-$bits.exe" | grep -qi "DLL Name: $( [ "$crt" = ucrt ] && echo api-ms-win-crt || echo msvcrt)" ||
        { echo "platform: windows: the $crt build does not import $crt"; ok=1; }
      [ "$bits" = 64 ] && echo "platform: windows: linked against $crt, exp() comes from $(sed -n 's/.*: \(.*\): definition of exp$/\1/p' "$dir/trace" | sed 's|.*/||')"
    done
  done
  if ! command -v wine >/dev/null 2>&1; then
    echo "platform: windows: runs skipped: no wine (not root, or wine cannot be installed)"; return $ok
  fi
  printf '#!/bin/sh\nWINEPREFIX=%s WINEDEBUG=-all exec wine "$@"\n' "$dir/prefix" >"$work/run-wine"
  chmod +x "$work/run-wine"
  # the first start makes the prefix; do it once, before any run in parallel
  "$work/run-wine" "$dir/msvcrt-64.exe" e </dev/null >/dev/null 2>&1 || true
  for bits in 64 53; do
    Rscript tools/platform/reference.R target "$work" "windows-x87-$bits" "$seconds" "$work/run-wine" \
      "gcc-msvcrt=$dir/msvcrt-$bits.exe" "gcc-ucrt=$dir/ucrt-$bits.exe" || ok=1
  done
  return $ok
}

check_native >"$work/native.log" 2>&1 &
native=$!
check_musl >"$work/musl.log" 2>&1 &
musl=$!
check_windows >"$work/windows.log" 2>&1 || status=1
wait $native || status=1
wait $musl || status=1
cat "$work/native.log" "$work/musl.log" "$work/windows.log"
echo "platform: done in $(( $(date +%s) - started )) s"
exit $status
