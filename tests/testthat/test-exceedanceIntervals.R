test_that("the known cases give their stretches, and findZ() one of their edges", {
  cases <- list(
    list(args = list(), from = 0, to = 2.107648362),
    list(args = list(span = 11), from = 0, to = 5.992771907),
    list(args = list(shift = 40), from = c(0, 38.31525412), to = c(1.895848750, 41.78474588)),
    list(args = list(shift = 150, span = 200), from = 120.3726469, to = 179.7273531),
    # equal bumps (cb - ca)^2 = 6 w apart, close enough that h' only just
    # dips below 0, and the dip between them below alpha
    list(args = list(alpha = 0.5, offset = 0, scale = 1, shift = sqrt(12), drift = 0, step = 1,
                     span = 1),
         from = c(0, 3.084541143), to = c(2.379560472, 5.641547274)),
    # a dip 1e-9 below alpha where Newton's iterations on h from the guess
    # leave the centres' span and the likely deepest points test above:
    # those from h's zero without its log term find it
    list(args = list(alpha = 0.76959816837517614, offset = -0.14395133964717388,
                     scale = 0.18983492091916759, shift = 0.70879078935831785,
                     drift = -0.84256209866143761, step = 0.12611665304284544,
                     span = 1.5593287988701956),
         from = c(0.669198972828, 1.164024847923), to = c(1.16401521034, 1.62014237758)),
    # the same where the last Newton iteration lands between the centres, near
    # no minimum: its bracket must not be taken for the dip's
    list(args = list(alpha = 0.86150951402820486, offset = -0.12884187372401357,
                     scale = 0.22575040135123023, shift = 0.34777302527800202,
                     drift = 0.36765982140786957, step = 0.71786213391460474,
                     span = 1.1585944200673093),
         from = c(0, 0.0606335692137), to = c(0.0606030772615, 0.9550878266455)),
    # alpha 0 (and -0): the bound is positive until exp() underflows
    list(args = list(alpha = 0), from = 0, to = 26.945614413206926),
    list(args = list(alpha = -0), from = 0, to = 26.945614413206926)
  )
  for (case in cases) {
    label <- deparse(case$args)
    got <- do.call(atWorked, c(list(exceedanceIntervals), case$args))
    expect_named(got, c("set", "from", "to"))
    expect_identical(got$set, rep(1L, length(case$from)), label = label)
    expect_equal(got$from, case$from, tolerance = 1e-9, label = label)
    expect_equal(got$to, case$to, tolerance = 1e-9, label = label)
    do.call(expect_stretches_match, c(list(got), utils::modifyList(worked, case$args)))
  }
  # findZ() ends within 1e-10 of an edge: the last, the inner one, and none
  # at all where every test passed.
  edge <- function(...) abs(do.call(atWorked, c(list(findZ), list(...))) - do.call(atWorked, c(list(exceedanceIntervals), list(...)))$to)
  expect_lte(edge(), 2e-10)
  expect_lte(edge(alpha = 0), 2e-10)
  expect_lte(edge(shift = 40)[1], 2e-10)
  expect_lt(atWorked(findZ, shift = 150, span = 200), 1e-10)
})

test_that("inputs at the edges of the input space give at most two well-formed rows", {
  # far centres where the reach is below the spacing of doubles, narrow
  # spikes, dips down to alpha, a dip within rounding of alpha, huge
  # spreads, and a spike at a centre narrower than 1e-10
  cases <- list(
    list(shift = 1e17), list(shift = 2^54), list(shift = 1e308),
    list(scale = 1e-11, shift = 3e5), list(offset = 0, scale = 1e-15, shift = 1000, step = 1, span = 1),
    list(shift = 3.9032688674412119), list(shift = 116.81857515568898, drift = 0, span = 1000),
    list(shift = 152540.44053457922, drift = 0, span = 1e9),
    list(shift = 3.8214495776237549, drift = 0),
    list(scale = 1e-14, shift = 5), list(scale = 1e-300, shift = 5),
    list(offset = -1e308, scale = 1e-300, shift = 0),
    # h' only just above 0 at the bend: the bend goes on to neighbouring
    # doubles to settle whether it dips
    list(alpha = 0.01, offset = 0, scale = 1, shift = 1.9905189478465513, drift = 0.1, step = 1,
         span = 1),
    # a spike narrower than a double's spacing, left of a wide bump
    list(alpha = 8.1205174762150565e-06, offset = 1.0841223569586873,
         scale = 1.1502841908045112e-15, shift = 210202.0609744332,
         drift = -0.76939848205074668, step = 0.387649927170719, span = 292374.93315879867)
  )
  for (case in cases) {
    a <- utils::modifyList(worked, case)
    got <- do.call(atWorked, c(list(exceedanceIntervals), case))
    expect_lte(nrow(got), 2)
    do.call(expect_stretches_match, c(list(got), a))
  }
  # the reach rounds back onto the far centre: the spike there is a row
  far <- atWorked(exceedanceIntervals, shift = 1e17)
  expect_identical(nrow(far), 2L)
  expect_true(far$from[2] <= 1e17 + 0.05 && far$to[2] > 1e17 + 0.05)
  # the noise case: one row or two, from 0 to 5.606195, never a run of
  # rows a few units in the last place apart
  noise <- atWorked(exceedanceIntervals, shift = 3.8214495776237549, drift = 0)
  expect_equal(c(noise$from[1], noise$to[nrow(noise)]), c(0, 5.606195453), tolerance = 1e-9)
  # a spike narrower than 1e-10 at its centre
  spike <- atWorked(exceedanceIntervals, scale = 1e-14, shift = 5)
  centre <- 5 + (0.5 * 1e-14 - 0.3)
  expect_true(any(spike$from <= centre & spike$to > centre))
  # a squared spread that overflows: the bound is 1 wherever it is not NaN
  expect_identical(exceedanceIntervals(0.05, 1e155, 1e155, 0, 1e155, 1, 1),
                   data.frame(set = 1L, from = 0, to = Inf))
})

test_that("parameter sets are recycled, each set's rows those of its own call", {
  cases <- rbind(stretchCases(40, 21), extremeStretchCases(40, 22))
  got <- expect_sets_match(cases)
  one <- lapply(seq_len(nrow(cases)), function(i) {
    r <- do.call(exceedanceIntervals, unname(as.list(cases[i, ])))
    r$set <- rep(i, nrow(r))
    r
  })
  expect_identical(got, do.call(rbind, one))
  # recycled as tailBound() recycles; a zero-length argument gives no rows
  got <- exceedanceIntervals(0.05, 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1)
  expect_identical(got$set, c(1L, 2L, 2L))
  empty <- data.frame(set = integer(0), from = numeric(0), to = numeric(0))
  expect_identical(exceedanceIntervals(numeric(0), 0.3, 0.7, 0.2, 0.1, 0.5, 1.1), empty)
  expect_identical(exceedanceIntervals(0.05, 0.3, 0.7, c(0.2, 40), 0.1, 0.5, NULL), empty)
})

test_that("exceedanceIntervals agrees with a brute-force scan on random parameters", {
  cases <- stretchCases(300, 17)
  got <- expect_sets_match(cases)
  # the draw must reach the case that bisection gets wrong
  expect_gt(sum(table(got$set) > 1), 30)
})

test_that("levels of 1 or more, negative levels and left-out terms give stated results", {
  none <- data.frame(set = integer(0), from = numeric(0), to = numeric(0))
  everywhere <- data.frame(set = 1L, from = 0, to = Inf)
  for (alpha in c(1, 2, Inf)) expect_identical(atWorked(exceedanceIntervals, alpha = alpha), none)
  for (alpha in c(-0.5, -Inf)) expect_identical(atWorked(exceedanceIntervals, alpha = alpha), everywhere)
  # both spreads zero: the bound is 0 off the centres and NaN on them, here
  # on z = 0 and the doubles whose distance from it squares to 0
  spike <- atWorked(exceedanceIntervals, scale = 0, drift = 0)
  expect_identical(spike$from, 0)
  expect_equal(spike$to, 2^-537.5, tolerance = 1e-15)
  expect_true(spike$to * spike$to > 0)
  # one term left out: the other's stretches, checked against the scan
  for (argList in list(list(scale = 0), list(drift = -0.7), list(offset = Inf),
                       list(shift = -Inf), list(shift = 150, span = 200, drift = -0.7))) {
    got <- do.call(atWorked, c(list(exceedanceIntervals), argList))
    expect_gt(nrow(got), 0)
    do.call(expect_stretches_match, c(list(got), utils::modifyList(worked, argList)))
  }
  # integers and logicals are numbers; attributes do not reach the result
  expect_identical(atWorked(exceedanceIntervals, alpha = TRUE), none)
  expect_identical(exceedanceIntervals(0.05, 0.3, 0.7, 0L, 0.1, 0.5, c(a = 11)),
                   exceedanceIntervals(0.05, 0.3, 0.7, 0, 0.1, 0.5, 11))
})

test_that("an argument that is not a number stops the call with an error against it", {
  cases <- list(
    list(args = list(shift = "1"), message = "^`shift` must be numeric, not character$"),
    list(args = list(scale = 1i), message = "^`scale` must be numeric, not complex$"),
    list(args = list(drift = factor(1)), message = "^`drift` must be numeric, not factor$")
  )
  for (case in cases) {
    a <- utils::modifyList(worked, case$args)
    a[names(case$args)] <- case$args
    for (fun in c("exceedanceIntervals", "threshold")) {
      caller <- as.call(c(as.name(fun), a))
      err <- tryCatch(eval(caller), error = identity)
      expect_s3_class(err, "error")
      expect_match(conditionMessage(err), case$message, label = deparse(case$args))
      expect_identical(conditionCall(err), caller)
    }
  }
})

test_that("a set the search cannot take gives NaN and one warning, the others as alone", {
  # a step count that is not positive and finite, a NaN centre, a NaN spread
  bad <- data.frame(step = c(0, Inf, 0.5, 2, 0.5, 0.5, 0.5),
                    span = c(1.1, 1.1, 0, -7, Inf, 1.1, 1.1),
                    offset = c(0.3, 0.3, 0.3, 0.3, 0.3, Inf, 0.3),
                    shift = c(0.2, 0.2, 0.2, 0.2, 0.2, Inf, 0.2),
                    scale = c(0.7, 0.7, 0.7, 0.7, 0.7, 0.7, Inf),
                    drift = c(0.1, 0.1, 0.1, 0.1, 0.1, 0.1, -Inf))
  nanRow <- data.frame(set = 1L, from = NaN, to = NaN)
  for (i in seq_len(nrow(bad))) {
    argList <- utils::modifyList(worked, as.list(bad[i, ]))
    label <- deparse(as.list(bad[i, ]))
    # a scalar call follows the rule: NaN, and one warning naming the call
    w <- NULL
    got <- withCallingHandlers(do.call("exceedanceIntervals", unname(argList)), warning = function(cond) {
      w <<- c(w, list(cond))
      invokeRestart("muffleWarning")
    })
    expect_identical(got, nanRow, label = label)
    expect_length(w, 1L)
    expect_match(conditionMessage(w[[1]]), "^NaN for 1 parameter set whose .*\\(position 1\\)$")
    expect_identical(conditionCall(w[[1]])[[1]], quote(exceedanceIntervals))
    expect_warning(expect_identical(do.call(threshold, unname(argList)), NaN), "position 1\\)$")
  }
  # in a vector, across blocks: NaN at those sets, one warning with how many
  # and the first positions, every other set as its own call
  withr::local_options(quorvane.blockSize = 3)
  good <- stretchCases(6, 51)
  cases <- good[rep(1:6, length.out = 13), ]
  bads <- c(2L, 5L, 6L, 9L, 11L, 12L, 13L)
  cases[bads, names(bad)] <- bad
  argList <- unname(as.list(cases))
  w <- NULL
  collect <- function(cond) {
    w <<- c(w, conditionMessage(cond))
    invokeRestart("muffleWarning")
  }
  edges <- withCallingHandlers(do.call(threshold, argList), warning = collect)
  rows <- withCallingHandlers(do.call(exceedanceIntervals, argList), warning = collect)
  chain <- withCallingHandlers(outerInstabilityQuantile(cases$alpha, cases$offset, cases$scale,
                                                        cases$drift, cases$step, cases$shift, 0,
                                                        cases$span, 2), warning = collect)
  expect_identical(w, rep("NaN for 7 parameter sets whose step count ceiling(span / step) is not positive and finite, or whose centre or spread is NaN (positions 2, 5, 6, 9, 11, ...)", 3))
  expect_true(all(is.nan(edges[bads])) && all(is.nan(chain[bads])))
  expect_identical(rows[rows$set %in% bads, c("from", "to")],
                   data.frame(from = rep(NaN, 7), to = NaN, row.names = which(rows$set %in% bads)))
  ok <- setdiff(seq_len(13), bads)
  expect_identical(edges[ok], vapply(ok, function(i) do.call(threshold, unname(as.list(cases[i, ]))), 0))
  expect_identical(chain[ok], vapply(ok, function(i) with(cases[i, ], outerInstabilityQuantile(
    alpha, offset, scale, drift, step, shift, 0, span, 2)), 0))
  for (i in ok) {
    r <- do.call(exceedanceIntervals, unname(as.list(cases[i, ])))
    expect_identical(unname(as.list(rows[rows$set == i, c("from", "to")])), unname(as.list(r[c("from", "to")])))
  }
  # the reported cases: a step count of -1 beside a good set
  expect_warning(got <- threshold(c(0.05, 0.05), 0.3, 0.7, 0.2, 0.1, 0.5, c(1.1, -1)),
                 "^NaN for 1 parameter set .*\\(position 2\\)$")
  expect_identical(got, c(atWorked(threshold), NaN))
  # an NA set stays NA, silently
  expect_warning(expect_identical(threshold(0.05, 0.3, 0.7, NA, 0.1, 0.5, 1.1), NA_real_), NA)
})

test_that("a bound NaN at every point is above everywhere: one row from 0, threshold Inf", {
  # either term or both, centres below -sqrt(DBL_MAX), at +Inf, and from
  # -1e160; with alpha below, at and above 1
  cases <- list(
    list(offset = 0, scale = -1e160, shift = 0, drift = 0, step = 1, span = 1),
    list(scale = Inf),
    list(drift = 1e200),
    list(scale = -1e160, drift = 1e160, step = 1, span = 1),
    list(scale = 1e160, offset = -Inf)
  )
  for (case in cases) {
    for (alpha in c(0.05, 1, 2)) {
      a <- utils::modifyList(worked, c(case, list(alpha = alpha)))
      label <- deparse(c(case, alpha = alpha))
      expect_true(all(is.nan(do.call(tailBound, unname(c(list(c(0, 1, 1e300)), a[-1]))))), label = label)
      expect_warning(got <- do.call(exceedanceIntervals, unname(a)), NA)
      expect_identical(got, data.frame(set = 1L, from = 0, to = Inf), label = label)
      expect_identical(do.call(threshold, unname(a)), Inf, label = label)
    }
  }
  # the reported case beside an ordinary set
  expect_identical(threshold(c(0.05, 0.05), 0, c(0.7, -1e160), 0, 0, 1, 1),
                   c(threshold(0.05, 0, 0.7, 0, 0, 1, 1), Inf))
  # a flat term whose centre is near -sqrt(DBL_MAX): the row starts at 0
  # exactly where the bound is NaN at 0, as the bound's own square decides
  near <- sqrt(.Machine$double.xmax) * (1 + (-3:3) * 2^-52)
  for (drift in near) {
    got <- exceedanceIntervals(2, 0, 0, -1, drift, 1, 1)
    expect_identical(got$from[1] == 0, is.nan(tailBound(0, 0, 0, -1, drift, 1, 1)))
    expect_stretches_match(got, 2, 0, 0, -1, drift, 1, 1)
    expect_identical(threshold(2, 0, 0, -1, drift, 1, 1), got$to[nrow(got)])
  }
})

test_that("the last edge chained over stages counts stages as instabilityQuantile()", {
  # one stretch from 0 in every stage: the two chains agree up to 1e-10 a stage
  for (stages in c(0.5, 1, 2, 2.5, 3)) {
    expect_equal(atWorked(outerInstabilityQuantile, stages = stages), atWorked(instabilityQuantile, stages = stages), tolerance = 1e-10,
                 label = paste("stages", stages))
  }
  for (stages in c(0, -1, -0, -Inf)) expect_identical(atWorked(outerInstabilityQuantile, stages = stages), 0)
  # NA and NaN are NA, as in every vectorised function (instabilityQuantile()
  # runs no stage and gives 0)
  for (stages in c(NA, NaN)) expect_identical(atWorked(outerInstabilityQuantile, stages = stages), NA_real_)
  # shift = 40: each stage adds the end of the second stretch
  expect_equal(atWorked(outerInstabilityQuantile, shift = 40), 143.5309343, tolerance = 1e-9)
  expect_equal(atWorked(instabilityQuantile, shift = 40), 6.775631827, tolerance = 1e-9)
  # a stretch that never ends: Inf, and no later stage
  expect_identical(atWorked(outerInstabilityQuantile, alpha = -1), Inf)
  # no stretch at all: each edge is 0
  expect_identical(atWorked(outerInstabilityQuantile, alpha = 1), 0)
  # vectorised: each set as its own call; argument order is instabilityQuantile()'s
  got <- outerInstabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, c(0.2, 40, 150), 0.5,
                                  c(1.1, 1.1, 200), c(3, 2, 1))
  expect_identical(got, c(atWorked(outerInstabilityQuantile), atWorked(outerInstabilityQuantile, shift = 40, stages = 2),
                          atWorked(outerInstabilityQuantile, shift = 150, spanBase = 200, stages = 1)))
  expect_identical(atWorked(outerInstabilityQuantile, drift = 0.2, step = 0.4, shift = 0.3),
                   outerInstabilityQuantile(0.05, 0.3, 0.7, 0.2, 0.4, 0.3, 0.5, 1.1, 3))
  # a stage the search cannot take (a NaN span, a negative one): NaN, one
  # warning, and no later stage
  expect_warning(expect_identical(atWorked(outerInstabilityQuantile, spanSlope = Inf), NaN),
                 "position 1\\)$")
  expect_warning(expect_identical(atWorked(outerInstabilityQuantile, spanBase = -5, spanSlope = 0),
                                  NaN), "position 1\\)$")
  expect_warning(got <- atWorked(outerInstabilityQuantile, spanSlope = -10, stages = 3), "position 1")
  expect_identical(got, NaN)
})

test_that("the stages chains shows both chains, stage by stage", {
  chains <- atWorked(instabilityStages, shift = 40)
  expect_named(chains, c("stage", "span", "edge", "sum", "fixedSpan", "z", "fixedSum"))
  expect_identical(chains$stage, 1:3)
  # the outer chain: spans from the edges' sums, its last sum the function's
  expect_identical(chains$span, c(1.1, 0.5 * chains$sum[-3] + 1.1))
  expect_identical(chains$sum[3], outerInstabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 40, 0.5, 1.1, 3))
  expect_identical(chains$edge, vapply(chains$span, function(s) atWorked(threshold, shift = 40, span = s), 0))
  # the fixed chain as instabilityQuantile() runs it, to the last bit
  for (stages in 1:3) {
    expect_identical(chains$fixedSum[stages], atWorked(instabilityQuantile, shift = 40, stages = stages))
  }
  expect_identical(chains$z, vapply(chains$fixedSpan, function(s) atWorked(findZ, shift = 40, span = s), 0))
  # the chains part at stage 1: findZ() stops at the inner edge
  expect_lt(chains$z[1], chains$edge[1])
  expect_identical(nrow(atWorked(instabilityStages, stages = 2.5)), 3L)
  expect_identical(nrow(atWorked(instabilityStages, stages = 0)), 0L)
  # a stretch that never ends: the outer chain stops, the fixed one goes on
  never <- atWorked(instabilityStages, alpha = -1)
  expect_identical(never$edge, c(Inf, NA, NA))
  expect_identical(never$fixedSum[3], atWorked(instabilityQuantile, alpha = -1))
  expect_error(atWorked(instabilityStages, shift = c(0.2, 40)), "^`shift` must be one number")
})

test_that("a NaN bound tests above: a zero spread's centre is in a row, wherever it lands", {
  # the reported cases: a NaN centre on 0, and on the other term's centre
  got <- exceedanceIntervals(0.05, 0.3, 0, 0.3, 0.1, 0.5, 1.1)
  expect_identical(got$from, 0)
  expect_lt(abs(got$to - findZ(0.05, 0.3, 0, 0.3, 0.1, 0.5, 1.1)), 1e-10)
  expect_stretches_match(got, 0.05, 0.3, 0, 0.3, 0.1, 0.5, 1.1)
  got <- exceedanceIntervals(0.05, 0, 1, 1, -1, 1, 1)
  expect_identical(got$from, 0)
  expect_equal(got$to, 4.4477468307, tolerance = 1e-10)
  # A spike (offset 0, scale 0, so its centre is shift) on each point the
  # search of the other term tests or ends on: 0, that term's centre, its
  # edge and points around it, the grid point the edge snaps to, the far
  # point, a subnormal, the largest doubles; and a spike (drift = -scale)
  # with the other term's bump moved onto it.
  bare <- exceedanceIntervals(0.05, 0, 0, Inf, -0.7, 0.5, 1.1)
  edge <- bare$to
  spikes <- c(0, 1.05, edge, edge - 1e-11, edge + 1e-11, edge + 2^-36,
              ceiling(edge * 2^36) * 2^-36, edge * (1 + 1e-6), 2.53, 5, 1e-300, 5e-324,
              1e308, .Machine$double.xmax)
  cases <- data.frame(alpha = 0.05, offset = 0, scale = 0, shift = spikes, drift = -0.7,
                      step = 0.5, span = 1.1)
  # the second term's centre is shift + 0.35: its bump's left edge, centre
  # and right edge on the spike at 1.4
  reach <- sqrt(0.735 * log(20))
  moved <- data.frame(alpha = 0.05, offset = 0, scale = 0.7,
                      shift = 1.4 - 0.35 + c(reach, 0, -reach, 3 * reach, -3 * reach, 1.4e-10),
                      drift = -0.7, step = 0.5, span = 1.1)
  # a row per spike beside the bump, none lost, and each set as its own call
  got <- expect_sets_match(rbind(cases, moved, as.data.frame(worked)))
  one <- lapply(seq_len(nrow(cases)), function(i) {
    r <- do.call(exceedanceIntervals, unname(as.list(cases[i, ])))
    r$set <- rep(i, nrow(r))
    r
  })
  expect_identical(got[got$set <= nrow(cases), ], do.call(rbind, one))
  expect_identical(as.vector(table(factor(got$set, seq_len(nrow(cases))))),
                   c(1L, 1L, 1L, 1L, 2L, 2L, 1L, 2L, 1L, 2L, 1L, 1L, 2L, 2L))
  # a spike's row is its NaN points: from its centre to the next double
  far <- got[got$set == 13L, ]
  expect_identical(far$from[2], 1e308)
  expect_true(far$to[2] > 1e308 && far$to[2] - 1e308 <= 2^972)
})

test_that("rows never touch, however close the bumps", {
  # two bumps 1e-14 wide at gaps from 1e-13 to 3e-11, all below the grid's
  # spacing of 2^-36 or near it
  gaps <- c(1e-13, 1e-12, 5e-12, 1e-11, 1.4e-11, 2e-11, 3e-11)
  cases <- data.frame(alpha = 0.05, offset = 0, scale = 1e-14, shift = gaps, drift = 0, step = 1,
                      span = 1)
  got <- expect_sets_match(cases)
  expect_identical(as.vector(table(got$set)), rep(2L, length(gaps)))
  nearPair <- exceedanceIntervals(0.05, 0, 1e-14, 5e-12, 0, 1, 1)
  expect_lt(nearPair$to[1], nearPair$from[2])
  expect_lte(tailBound(nearPair$to[1], 0, 1e-14, 5e-12, 0, 1, 1), 0.05)
})

test_that("NaN stretches where alpha >= 1, and no warning from other sets' levels", {
  # a squared spread that overflows: 1 wherever the bound is not NaN, and
  # NaN where (z - centre)^2 overflows too
  flat <- exceedanceIntervals(2, 1e155, 1e155, 0, 1e155, 1, 1)
  expect_identical(nrow(flat), 1L)
  expect_identical(flat$to, Inf)
  expect_true(is.nan(tailBound(flat$from, 1e155, 1e155, 0, 1e155, 1, 1)))
  expect_false(is.nan(tailBound(flat$from * (1 - 2^-52), 1e155, 1e155, 0, 1e155, 1, 1)))
  expect_identical(exceedanceIntervals(0.05, 1e155, 1e155, 0, 1e155, 1, 1),
                   data.frame(set = 1L, from = 0, to = Inf))
  # a spike with alpha >= 1: its NaN points are all that exceed alpha
  expect_identical(nrow(exceedanceIntervals(1, 0, 1, 5, -1, 1, 1)), 1L)
  expect_warning(got <- exceedanceIntervals(c(0.05, -1, 0.05), 0.3, 0.7, c(0.2, 0.2, 40),
                                            0.1, 0.5, 1.1), NA)
  expect_identical(got$set, c(1L, 2L, 3L, 3L))
})

test_that("a term narrower than the doubles at its centre keeps the dip beside a wider one", {
  # the reported case: the first term falls through alpha at 1.899, the
  # second is 1 at its centre 2 and 0 at every other double
  got <- exceedanceIntervals(1e-5, 0, 1e-20, 2, 0.5, 1, 1)
  expect_identical(got$set, c(1L, 1L))
  expect_equal(got$from, c(0, 2))
  expect_equal(got$to[1], 1.8992629560940404, tolerance = 1e-10)
  expect_lt(got$to[2] - 2, 1e-10)
  expect_identical(threshold(1e-5, 0, 1e-20, 2, 0.5, 1, 1), got$to[2])
  # at any magnitude of that spread, the narrow term right of the wide one
  # and left of it
  for (scale in 10^-seq(16, 300, by = 4)) {
    for (case in list(c(1e-5, 0, scale, 2, 0.5, 1, 1), c(1e-3, 0, scale, 1, -0.1, 1, 40))) {
      got <- do.call(exceedanceIntervals, as.list(case))
      expect_identical(nrow(got), 2L, label = paste(case, collapse = ", "))
      do.call(expect_stretches_match, c(list(got), as.list(case)))
    }
  }
})

test_that("a crossing beside a denominator of a few subnormal bits is the first double below alpha", {
  # w1 is 4 times the smallest double, so the squares beside the centre
  # -2.5e-162 round to whole multiples of it and the bound falls in steps:
  # the first term's flank point in doubles lies left of 0, the crossing
  # right of it, and no term's guess is inside the bracket
  args <- list(exp(-0.3), 0, 3.2e-163, -10, 2.82e-162, 1, 1)
  edge <- do.call(threshold, args)
  expect_identical(edge, 2.2231237877263049e-163)
  expect_identical(do.call(exceedanceIntervals, args)$to, edge)
  below <- edge - 2^(floor(log2(edge)) - 52)
  bound <- do.call(tailBound, c(list(c(below, edge)), args[-1]))
  expect_gt(bound[1], args[[1]])
  expect_lte(bound[2], args[[1]])
})
