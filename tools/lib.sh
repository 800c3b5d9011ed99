# Shared by the check scripts, which source it from the package root:
#   . tools/lib.sh
# POSIX sh has no local variables: each function's own carry its prefix
# (ip_, rs_, co_, pool_), so that no caller's variable is overwritten.

# without MESSAGE: a check that cannot run for want of a tool says so; it
# passes outside strict mode, and fails under QUORVANE_STRICT=true (CI,
# make test and make quick), where nothing may pass unrun.
without() {
  if [ "${QUORVANE_STRICT:-}" = true ]; then
    echo "$1: fails under QUORVANE_STRICT=true"; return 1
  fi
  echo "$1"
}

# on_x86_64 NAME: whether this processor is x86-64; where it is not, says
# that the check NAME does not apply here (it is no failure, strict or not).
on_x86_64() {
  case $(uname -m) in
    x86_64 | amd64) return 0 ;;
  esac
  echo "$1: x86-64 only; does not apply on $(uname -m)"; return 1
}

# The fused multiply-add instructions of x86-64 (FMA3 and FMA4).
x86_fused='^vfn?m(add|sub)'

# fused_count OBJDUMP OBJECT PATTERN: how many instructions of the object
# match the pattern (an extended regex on the mnemonic alone).
fused_count() {
  "$1" -d "$2" | awk -F '\t' 'NF >= 3 { split($3, w, " "); print w[1] }' | grep -cE "$3" || true
}

# write_makevars FILE CXX FLAGS [LDFLAGS]: a Makevars for R_MAKEVARS_USER
# that builds every C++ standard with the compiler and flags given.
write_makevars() {
  {
    for v in CXX CXX11 CXX14 CXX17; do echo "$v = $2"; done
    for v in CXXFLAGS CXX11FLAGS CXX14FLAGS CXX17FLAGS; do echo "$v = $3"; done
    [ -z "${4:-}" ] || echo "LDFLAGS = $4"
  } >"$1"
}

# install_package LIB LOG [MAKEVARS [INSTALL OPTIONS]]: installs this source
# tree into LIB, printing the log only when the install fails. Objects are
# cleaned before and after, so that no other build (a sanitizer's, say)
# is left in src/ for the next.
install_package() {
  ip_lib=$1 ip_log=$2 ip_makevars=${3:-}
  shift 2; [ $# -eq 0 ] || shift
  mkdir -p "$ip_lib"
  R_MAKEVARS_USER="$ip_makevars" R CMD INSTALL --preclean --clean "$@" -l "$ip_lib" . >"$ip_log" 2>&1 ||
    { cat "$ip_log"; echo "install into $ip_lib failed"; return 1; }
}

# run_suite LIB LABEL SUBSET LOG [COMMAND...]: runs the suite
# (tools/suite.R) against the quorvane installed in LIB, which must be the
# one loaded, its output into LOG; prints the closing line, or the whole log
# when it fails. COMMAND runs the script (Rscript by default): it may start
# with NAME=VALUE settings and pass R options, such as
# --debugger=valgrind, before the script.
run_suite() {
  rs_lib=$1 rs_label=$2 rs_subset=$3 rs_log=$4
  shift 4; [ $# -gt 0 ] || set -- Rscript
  env R_LIBS="$rs_lib" QUORVANE_EXPECT_LIB="$rs_lib" "$@" tools/suite.R "$rs_label" "$rs_subset" \
    >"$rs_log" 2>&1 || { cat "$rs_log"; echo "$rs_label: failed"; return 1; }
  tail -n 1 "$rs_log"
}

# core_object OUT BUILD COMPILER [FLAGS...]: compiles the core into the
# object OUT. BUILD is "library", the source as it stands, or "control",
# the same source with its guards off (-DQUORVANE_UNGUARDED turns off the
# contraction and SSE2 guards and nothing else), which a check must see
# fail to show that it can.
core_object() {
  co_out=$1 co_build=$2; shift 2
  case $co_build in
    library) "$@" -c -o "$co_out" src/tail_quantile.cpp ;;
    control) "$@" -DQUORVANE_UNGUARDED -c -o "$co_out" src/tail_quantile.cpp ;;
    *) echo "core_object: no build $co_build"; return 1 ;;
  esac
}

# core_functions: the core's functions, "NAME ARITY" a line, from the one
# list of them (QUORVANE_CORE_FUNCTIONS in
# inst/testing/quorvane_core_functions.h).
core_functions() {
  sed -n 's/^ *X(\([A-Za-z_][A-Za-z0-9_]*\), \([0-9][0-9]*\), .*/\1 \2/p' inst/testing/quorvane_core_functions.h
}

# exp_library TRACE: the file (base name) that defined exp, from a link's
# -Wl,--trace-symbol=exp output.
exp_library() {
  sed -n 's/.*: \(.*\): definition of exp$/\1/p' "$1" | sed 's|.*/||'
}

# A job pool: pool_add runs NAME COMMAND... in the background, its output
# into NAME.log under $pool_dir, with at most $pool_size at once;
# pool_finish waits for the rest. Logs are printed whole, in the order the
# jobs were added; pool_finish fails if any job failed.
pool_size=2
pool_jobs=
pool_failed=0
pool_add() {
  pool_name=$1; shift
  "$@" >"$pool_dir/$pool_name.log" 2>&1 &
  pool_jobs="$pool_jobs $pool_name:$!"
  # shellcheck disable=SC2086
  set -- $pool_jobs
  [ $# -lt "$pool_size" ] || pool_next
}
pool_next() {
  # shellcheck disable=SC2086
  set -- $pool_jobs
  pool_job=$1; shift; pool_jobs="$*"
  wait "${pool_job#*:}" || pool_failed=1
  cat "$pool_dir/${pool_job%%:*}.log"
}
pool_finish() {
  while [ -n "$pool_jobs" ]; do pool_next; done
  [ "$pool_failed" -eq 0 ] || { pool_failed=0; return 1; }
}
