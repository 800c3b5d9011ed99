#!/bin/sh
# The cost of one exceedanceIntervals() call, and of one threshold() call, on the known and the hardest cases, counted in
# instructions under callgrind and given in findZ() searches of 1,058
# tests: a count that does not move with the machine's load, unlike the
# time ratios of bench.R. Each case runs 20 and 70 times; the difference
# over 50 is one call, start-up and loading cancelled. Printed, never
# asserted. Needs valgrind; run with `make bench` from the package root.
set -eu
command -v valgrind >/dev/null || { echo "instructions: valgrind not found, skipped"; exit 0; }
script=$(mktemp)
trap 'rm -f "$script"' EXIT
cat >"$script" <<'EOR'
suppressPackageStartupMessages(library(quorvane))
n <- as.integer(Sys.getenv("QUORVANE_REPS"))
worked <- quorvane:::workedValues()[c("alpha", "offset", "scale", "shift", "drift", "step",
                                      "span")]
cases <- list(
  worked = worked,
  `shift = 40` = utils::modifyList(worked, list(shift = 40)),
  `shift = 150, span = 200` = utils::modifyList(worked, list(shift = 150, span = 200)),
  # the slowest known (bench.R says why)
  `dip touching alpha` = list(0.76959816760557898, -0.14395133964717388, 0.18983492091916759,
                              0.70879078935831785, -0.84256209866143761, 0.12611665304284544,
                              1.5593287988701956),
  # a spike beside a flat term at alpha = 1: NaN edges to neighbouring doubles
  `spike beside flat term` = list(1, 0, 1e160, 3, -1e160, 1, 1),
  # crossings to neighbouring doubles far out
  `shift = 1e308` = utils::modifyList(worked, list(shift = 1e308)),
  # a term narrower than the doubles at its centre
  `narrow term` = list(1e-5, 0, 1e-20, 2, 0.5, 1, 1),
  # the costliest ordinary set of 6,000 hostile draws (test-brackets.R):
  # the bound staying above alpha between the centres
  `ordinary, no dip` = list(0.28759045271722572, 1.2636415641754866, 0.25781684763496743,
                            141.7856192891486, -0.72053794236853719, 0.96043305200291795,
                            171.67684618420898),
  # of 7,200 draws up to 1e300 each way: a dip search across 0, and the
  # costliest, spikes narrower than the doubles, one far out
  `dip across 0` = list(0.70967074204236269, -0.015474964701305683, 2.1746953258048807e+46,
                        1.751597127380764e-242, 1.2618637019017114e+65, 334.70458675277598,
                        0.46904370590266198),
  `spikes, one far out` = list(0.62486870912835002, -0.43545992303788233, 4.4766015106790274e-38,
                               5.5977196730776986e+77, -6.4096898950586543e-223,
                               0.0031949072691614408, 0.00056046068534851084),
  # of 3,000 dips at and near alpha: Newton's iterations from the guess
  # miss the minimum; the costliest, crossings in rounding's noise
  `dip off the guess` = list(0.99883444774553998, -0.64488996496930107, 0.061931314669016434,
                             1.1293286285363138, -0.32705169751386165, 5.6699385802787061,
                             6.7933094970007168),
  `dip, noisy crossings` = list(0.74038298784653689, -0.97937314853104451, 0.17314707132518256,
                                0.53696752153337002, 1.5787964525284033, 4.6743629217338611,
                                0.39175051211732248),
  # of the same 10,200: a crossing where a term's square overflows, 2e154
  # out; crossings at 2e13, 2e69 and 2e71; a dip within 1e-6 of alpha
  `square overflows` = list(0.11674845009110868, 0.33224943700034887, 7.3472383501119529e-98,
                            -2.6189128544759655e+81, -1.4422270770299343e+151,
                            615.50758059594443, 1.1698429365821921e-05),
  `crossings far out` = list(0.38615703629329801, -0.59396220045213521, -20252077650.235561,
                             4.9701512062036706e-284, -1.7560142076188847e+68,
                             246.29996059835079, 389.9020860021464),
  `dip near alpha` = list(0.87514552438810334, 0.77015062994060612, 0.4398563723207663,
                          1.7466942756436765, 1.7265050049441886, 1.4155160277624905,
                          1.3944094046258197),
  # a crossing at 6e124 with neither flank point in its bracket; bumps
  # narrower than the grid's first step, at 7.5e-129, and at 1e-159 and
  # 1e-162 beside denominators of a few subnormal bits
  `no flank point` = list(0.778664187528193, 1.835865137869187e+120, -6.3985185080456143e+123,
                          -1.123949480877579e-35, 6.95586624642357e+138, 11.570429296189793,
                          0.21743956474005552),
  `bump below the grid` = list(0.071370185818523169, -0.35849664618886279,
                               1.0208773552239135e-177, -7.7287649461336222e-267,
                               -1.6971028511026392e-138, 0.00012298023688694598,
                               4426674752.2651157),
  `coarse denominator` = list(0.79806699766777456, -0.56818671988163039, 1.1773538602746239e-173,
                              0.39804591267342698, -4.8762177111288739e-163, 390.00354335926363,
                              2038.2963508202422),
  `coarser denominator` = list(0.85605418984778225, -1.4754981810769523, 3.4952457768804967e-167,
                               -2.5145092513856119e+265, -5.0524761896377466e-261,
                               86064.345137186174, 329.78117285100251))
what <- Sys.getenv("QUORVANE_CASE")
if (what == "findZ") {
  # the values written into the call as constants, as a user types them
  eval(bquote(for (i in seq_len(n)) .(as.call(c(quote(findZ), unname(worked))))))
} else if (startsWith(what, "threshold ")) {
  for (i in seq_len(n)) do.call(threshold, cases[[sub("^threshold ", "", what)]])
} else {
  for (i in seq_len(n)) do.call(exceedanceIntervals, cases[[what]])
}
EOR
# R's count: the largest of the traced processes' (Rscript, the shell
# script that starts R, its helpers), whose reports come in any order
count() {
  QUORVANE_REPS=$1 QUORVANE_CASE=$2 valgrind --tool=callgrind --trace-children=yes \
    --callgrind-out-file=/dev/null Rscript "$script" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | sort -n | tail -n 1
}
perCall() { echo $(( ($(count 70 "$1") - $(count 20 "$1")) / 50 )); }
unit=$(perCall findZ)
echo "Instructions per call (callgrind), in findZ() searches of 1,058 tests ($unit each):"
for case in "worked" "shift = 40" "shift = 150, span = 200" "dip touching alpha" \
  "spike beside flat term" "shift = 1e308" "narrow term" "ordinary, no dip" "dip across 0" \
  "spikes, one far out" "dip off the guess" "dip, noisy crossings" "square overflows" \
  "crossings far out" "dip near alpha" "no flank point" "bump below the grid" \
  "coarse denominator" "coarser denominator"; do
  n=$(perCall "$case")
  printf '  exceedanceIntervals(), %-24s %9d  %5.2f\n' "$case:" "$n" "$(echo "$n / $unit" | bc -l)"
done
# threshold()'s own search, on the same sets
for case in "worked" "shift = 40" "dip touching alpha" "spike beside flat term" "shift = 1e308" \
  "square overflows" "crossings far out"; do
  n=$(perCall "threshold $case")
  printf '  threshold(),           %-24s %9d  %5.2f\n' "$case:" "$n" "$(echo "$n / $unit" | bc -l)"
done
