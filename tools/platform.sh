#!/bin/sh
# Builds the core for every target of tools/platform/targets, as R builds a
# package there, runs each build on the test suite's cases and compares it
# bit for bit with the reference computed with that target's own exp().
# Every build must have no fused multiply-add (and on 32-bit x86 no x87
# arithmetic) in the core's object. A control build without the source's
# guards (QUORVANE_UNGUARDED) must differ, or not end within the time
# limit, or (Windows) show fused instructions. Each exp() met is also
# compared with the correctly rounded one (MPFR): it must stay within the
# target's ulp bound, and no search's result (findZ(),
# instabilityQuantile()) may move. The counts measured are printed, with
# any change from tools/platform/figures.md, which is reported, not failed
# (tools/platform/verdict.R); the file is rewritten only with
# QUORVANE_WRITE_FIGURES=true. A target whose tools cannot be installed says
# "skipped" and why, and fails under QUORVANE_STRICT=true.
#   QUORVANE_PLATFORM_TARGETS  narrows the targets, as a pattern (i686|s390x)
set -eu
. tools/lib.sh
# the stage's reference and its host, musl and Windows targets are x86-64
on_x86_64 platform || exit 0
seconds=${QUORVANE_PLATFORM_SECONDS:-30}
only=${QUORVANE_PLATFORM_TARGETS:-[a-z0-9_-]+}
work=$(mktemp -d)
# Wine's server may still be writing into its prefix: stop it before the
# folder goes, and never let the clean-up decide the stage's status.
cleanup() {
  for prefix in "$work"/*/prefix; do
    if [ -d "$prefix" ] && command -v wineserver >/dev/null 2>&1; then
      WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    fi
  done
  rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work" 2>/dev/null; } || true
}
trap cleanup EXIT
started=$(date +%s)
# The table's rows, their columns put in the order the loop below reads,
# found by the names of its header line ("# target kind ..."): a column can
# be added or moved without touching this.
columns="target kind triplet flags objdump run exp fused"
targets=$(awk -v want="$columns" '
  /^# target / { n = split(substr($0, 3), h, " +"); for (i = 1; i <= n; i++) at[h[i]] = i; next }
  /^(#|$)/ { next }
  { m = split(want, w, " "); line = $(at[w[1]])
    for (j = 2; j <= m; j++) line = line " " $(at[w[j]]); print line }' tools/platform/targets |
  grep -E "^($only) ")

# the core's functions, from their one list, for the stand-in glue below
# and for the R side, which has a reference for each
core=$(core_functions)
[ -n "$core" ] || { echo "platform: no core functions listed in inst/testing/quorvane_core_functions.h"; exit 1; }
core_count=$(echo "$core" | wc -l)
core_names=$(echo "$core" | cut -d' ' -f1 | paste -sd'|')
QUORVANE_CORE=$(echo "$core" | cut -d' ' -f1 | paste -sd' ')
export QUORVANE_CORE

sh tools/need.sh clang++ clang
[ -f /usr/include/mpfr.h ] || sh tools/need.sh /usr/include/mpfr.h libmpfr-dev

# The correctly rounded exp(), where MPFR can be had.
crexp=
if gcc -O2 -o "$work/crexp" tools/platform/crexp.c -lmpfr -lgmp 2>"$work/crexp.log"; then
  crexp="$work/crexp"
else
  without "platform: correctly rounded comparison skipped: no MPFR (not root, or libmpfr-dev cannot be installed)" ||
    exit 1
fi
export QUORVANE_CREXP="$crexp"
Rscript tools/platform/reference.R cases "$work" $crexp

# compare NAME LABEL=EXE...: the R side runs each build under the row's
# run (an emulator, NAME=VALUE or -) and compares it with the reference.
compare() {
  name=$1
  echo "platform: $name: exp() from $exp, run $( [ "$run" = - ] && echo natively || echo "with $run")"
  shift
  wrapper="$work/run-$name"
  case $run in
    -) printf '#!/bin/sh\nexec "$@"\n' ;;
    *=*) printf '#!/bin/sh\n%s exec "$@"\n' "$run" ;;
    *) printf '#!/bin/sh\nexec %s "$@"\n' "$run" ;;
  esac >"$wrapper"
  chmod +x "$wrapper"
  Rscript tools/platform/reference.R target "$work" "$name" "$seconds" "$wrapper" "$@"
}

# binds_inside CXX: the core built into a shared library (at the row's
# flags) with a stand-in for the glue, whose calls of the core's functions
# must bind inside it: no procedure linkage table entry for any of them,
# and all still exported, as C++ functions of doubles.
binds_inside() {
  bi="$work/$target/binds" bi_cxx=$1
  echo "$core" | awk '
    BEGIN { printf "#include <quorvane_types.h>\ndouble glue(double x) { return 0.0" }
    { printf " + %s(x", $1; for (i = 1; i < $2; i++) printf ", x"; printf ")" }
    END { print "; }" }' >"$bi-glue.cpp"
  # a function called from a condition runs without set -e: each step is
  # checked, so that a failed build is not read as the last one
  rm -f "$bi.so"
  { $bi_cxx $flags -fPIC -Iinst/include -c -o "$bi-core.o" src/tail_quantile.cpp &&
      $bi_cxx $flags -fPIC -Iinst/include -c -o "$bi-glue.o" "$bi-glue.cpp" &&
      $bi_cxx -shared -o "$bi.so" "$bi-core.o" "$bi-glue.o"; } ||
    { echo "platform: $target: $bi_cxx cannot build the shared library"; return 1; }
  bi_slots=$(readelf -rW "$bi.so" | grep -cE "JUMP_SLOT.*($core_names)" || true)
  # demangled by c++filt: readelf -C is newer than some binutils
  bi_exported=$(readelf -W --dyn-syms "$bi.so" | c++filt |
    grep -cE " (PROTECTED|DEFAULT) .* ($core_names)\\(double(, double)*\\)\$" || true)
  echo "platform: $target: $bi_cxx shared build: $bi_slots procedure linkage entries for the core's functions, $bi_exported of $core_count exported"
  [ "$bi_slots" -eq 0 ] && [ "$bi_exported" -eq "$core_count" ]
}

# Each kind's builds. A check runs as a job of its own, with the row's
# fields in the variables that the loop at the end reads them into:
# target, kind, triplet, flags, objdump, run, exp and fused.

# needs COMMAND PACKAGE...: installs what the target needs, or says that it
# is skipped without it (and returns 1). A skipped target returns
# $skipped: 0, or 1 under QUORVANE_STRICT=true, where it fails.
skipped=0
[ "${QUORVANE_STRICT:-}" = true ] && skipped=1
needs() {
  sh tools/need.sh "$@"
  command -v "$1" >/dev/null 2>&1 && return 0
  without "platform: $target: skipped: no $1 (not root, or $2 cannot be installed)" || true
  return 1
}

check_cross() {
  needs "$triplet-g++" "g++-$triplet" && needs "$run" qemu-user || return $skipped
  dir="$work/$target"; mkdir -p "$dir"
  builds=
  compilers="gcc"
  if command -v clang++ >/dev/null 2>&1; then
    compilers="gcc clang"
  else
    without "platform: $target: clang builds skipped: no clang++" || return 1
  fi
  for compiler in $compilers; do
    cxx="$triplet-g++"
    [ "$compiler" = clang ] && cxx="clang++ --target=$triplet"
    binds_inside "$cxx" ||
      { echo "platform: $target: the $compiler library's calls of its core can be taken"; return 1; }
    for build in library control; do
      exe="$dir/$compiler-$build"
      core_object "$exe.o" "$build" $cxx $flags
      $cxx -O2 -static -o "$exe" "$exe.o" tools/platform/driver.cpp
      n=$(fused_count "$objdump" "$exe.o" "$fused")
      echo "platform: $target: $compiler $build build: $n forbidden instructions in the core"
      if [ "$build" = library ] && [ "$n" -ne 0 ]; then
        echo "platform: $target: the $compiler build has fused or x87 arithmetic"; return 1
      fi
      builds="$builds $compiler-$build=$exe"
    done
  done
  compare "$target" $builds
}

# This machine's compilers, run here (glibc picks its exp() by processor;
# the environment can hide FMA and AVX2 from it).
check_host() {
  dir="$work/$target"; mkdir -p "$dir"
  builds=
  for cxx in g++ clang++; do
    command -v "$cxx" >/dev/null 2>&1 || continue
    label=gcc; [ "$cxx" = clang++ ] && label=clang
    binds_inside "$cxx" ||
      { echo "platform: $target: the $label library's calls of its core can be taken"; return 1; }
    core_object "$dir/$label.o" library $cxx $flags
    n=$(fused_count "$objdump" "$dir/$label.o" "$fused")
    [ "$n" -eq 0 ] || { echo "platform: $target: the $label build has fused arithmetic"; return 1; }
    $cxx -O2 -o "$dir/$label" "$dir/$label.o" tools/platform/driver.cpp
    builds="$builds $label-library=$dir/$label"
  done
  compare "$target" $builds
}

# A static musl build, whose exp() is musl's own: the core and driver need
# nothing from the C++ runtime, so musl's C library alone links them.
check_musl() {
  needs musl-gcc musl-tools || return $skipped
  dir="$work/$target"; mkdir -p "$dir"
  core_object "$dir/core.o" library g++ $flags
  n=$(fused_count "$objdump" "$dir/core.o" "$fused")
  [ "$n" -eq 0 ] || { echo "platform: $target: the build has fused arithmetic"; return 1; }
  g++ -O2 -fno-exceptions -fno-asynchronous-unwind-tables -c -o "$dir/driver.o" tools/platform/driver.cpp
  musl-gcc -static -o "$dir/gcc-library" "$dir/driver.o" "$dir/core.o" -Wl,--trace-symbol=exp 2>"$dir/trace"
  echo "platform: $target: exp() linked from $(exp_library "$dir/trace")"
  compare "$target" gcc-library="$dir/gcc-library"
}

# Windows: mingw-w64 at the table's flags as Rtools builds, and with FMA
# allowed (-mfma), where the guards must keep every product and sum apart.
# The driver is linked as R links a package DLL (static libgcc) against
# msvcrt and against UCRT, and runs under wine at the x87 precision of R's
# main thread (64-bit, mingw's start-up default) and at Windows' default
# for other threads (53-bit): mingw's exp() is x87 code and follows it.
# The test probe must build with the same toolchain, against R's headers.
check_mingw() {
  mingw="$triplet-g++"
  needs "$mingw" g++-mingw-w64-x86-64 || return $skipped
  ok=0
  dir="$work/$target"; mkdir -p "$dir"
  for extra in "" -mfma; do
    core_object "$dir/win.o" library $mingw $flags $extra
    n=$(fused_count "$objdump" "$dir/win.o" "$fused")
    echo "platform: $target: mingw-w64 g++ $flags${extra:+ $extra}: $n fused instructions in the core"
    [ "$n" -eq 0 ] || ok=1
  done
  core_object "$dir/win-control.o" control $mingw $flags -mfma
  n=$(fused_count "$objdump" "$dir/win-control.o" "$fused")
  echo "platform: $target: control build (guards off) $flags -mfma: $n fused instructions"
  [ "$n" -gt 0 ] || { echo "platform: $target: the control build shows nothing to guard"; ok=1; }
  if "$mingw" -c -I"$(Rscript -e 'cat(R.home("include"))')" -Iinst/include -Iinst/testing -o "$dir/probe.o" \
    tests/testthat/probe/tail_probe.cpp 2>"$dir/probe.log"; then
    echo "platform: $target: the test probe builds with $mingw against R's headers"
  else
    cat "$dir/probe.log"; echo "platform: $target: the test probe does not build"; ok=1
  fi
  # This toolchain's default libraries name msvcrt; for UCRT the same list
  # is given by hand with ucrt in its place.
  ucrt="-nodefaultlibs -Wl,-Bstatic -lstdc++ -Wl,-Bdynamic -lmingw32 -lgcc -lgcc_eh -lmoldname -lmingwex -lucrt -ladvapi32 -lshell32 -luser32 -lkernel32"
  core_object "$dir/core.o" library $mingw $flags
  # the core as a DLL, as R builds a package's, found by the probe's look-up
  $mingw -shared -static-libgcc -static-libstdc++ -o "$dir/core.dll" "$dir/core.o"
  for bits in 64 53; do
    $mingw -O2 -static-libgcc -static-libstdc++ -DQUORVANE_X87_PRECISION=$bits -DQUORVANE_LOOKUP='"core.dll"' \
      -o "$dir/lookup-$bits.exe" tools/platform/driver.cpp
  done
  for bits in 64 53; do
    for crt in msvcrt ucrt; do
      libs=; [ "$crt" = ucrt ] && libs=$ucrt
      $mingw -O2 -static-libgcc -static-libstdc++ -DQUORVANE_X87_PRECISION=$bits \
        -o "$dir/$crt-$bits.exe" tools/platform/driver.cpp "$dir/core.o" $libs -Wl,--trace-symbol=exp 2>"$dir/trace"
      # the import table shows which runtime the program loads
      "$objdump" -p "$dir/$crt-$bits.exe" | grep -qi "DLL Name: $( [ "$crt" = ucrt ] && echo api-ms-win-crt || echo msvcrt)" ||
        { echo "platform: $target: the $crt build does not import $crt"; ok=1; }
      [ "$bits" = 64 ] && echo "platform: $target: linked against $crt, exp() comes from $(exp_library "$dir/trace")"
    done
  done
  sh tools/need.sh wine wine wine64
  if ! command -v "$run" >/dev/null 2>&1; then
    without "platform: $target: runs skipped: no $run (not root, or it cannot be installed)" || ok=1
    return $ok
  fi
  # the first start makes the prefix; do it once, before any run
  export WINEPREFIX="$dir/prefix" WINEDEBUG=-all
  "$run" "$dir/msvcrt-64.exe" exp </dev/null >/dev/null 2>&1 || true
  for bits in 64 53; do
    compare "$target-x87-$bits" "gcc-msvcrt=$dir/msvcrt-$bits.exe" "gcc-ucrt=$dir/ucrt-$bits.exe" \
      "gcc-dll-lookup=$dir/lookup-$bits.exe" || ok=1
  done
  # the server outlives the programs it ran; wait until it has gone
  if command -v wineserver >/dev/null 2>&1; then wineserver -w >/dev/null 2>&1 || true; fi
  return $ok
}

status=0
pool_dir="$work/jobs"
mkdir -p "$pool_dir"
while read -r target kind triplet flags objdump run exp fused; do
  flags=$(echo "$flags" | tr , ' ')
  # a pattern of tools/lib.sh, named as $name
  case $fused in
    '$x86_fused') fused=$x86_fused ;;
    '$'*) echo "platform: $target: no pattern $fused in tools/lib.sh"; status=1; continue ;;
  esac
  pool_add "$target" "check_$kind"
done <<EOF
$targets
EOF
pool_finish || status=1
Rscript tools/platform/verdict.R "$work" tools/platform/figures.md tools/platform/targets || status=1
echo "platform: done in $(( $(date +%s) - started )) s"
exit $status
