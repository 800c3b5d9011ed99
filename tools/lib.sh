# Shared by the check scripts, which source it from the package root:
#   . tools/lib.sh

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
# tree into LIB, printing the log only when the install fails.
install_package() {
  lib=$1 log=$2 makevars=${3:-}
  shift 2; [ $# -eq 0 ] || shift
  mkdir -p "$lib"
  R_MAKEVARS_USER="$makevars" R CMD INSTALL --preclean "$@" -l "$lib" . >"$log" 2>&1 ||
    { cat "$log"; echo "install into $lib failed"; return 1; }
}

# A job pool: pool_add runs NAME COMMAND... in the background, its output
# into NAME.log under $pool_dir, with at most $pool_size at once;
# pool_finish waits for the rest. Logs are printed whole, in the order the
# jobs were added; pool_finish fails if any job failed.
pool_size=2
pool_jobs=
pool_failed=0
pool_add() {
  name=$1; shift
  "$@" >"$pool_dir/$name.log" 2>&1 &
  pool_jobs="$pool_jobs $name:$!"
  # shellcheck disable=SC2086
  set -- $pool_jobs
  [ $# -lt "$pool_size" ] || pool_next
}
pool_next() {
  # shellcheck disable=SC2086
  set -- $pool_jobs
  job=$1; shift; pool_jobs="$*"
  wait "${job#*:}" || pool_failed=1
  cat "$pool_dir/${job%%:*}.log"
}
pool_finish() {
  while [ -n "$pool_jobs" ]; do pool_next; done
  [ "$pool_failed" -eq 0 ] || { pool_failed=0; return 1; }
}
