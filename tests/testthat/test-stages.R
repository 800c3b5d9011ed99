# The stage table and the outer chain at their limits: NA sets, stage
# counts no table holds, and huge counts that settle or would run for days.

test_that("an NA or NaN argument gives a well-formed table, every column the stages long", {
  argNames <- names(workedStages)
  for (name in setdiff(argNames, "stages")) {
    for (value in list(NA, NaN)) {
      given <- utils::modifyList(workedStages, stats::setNames(list(value), name))
      stageTable <- do.call(instabilityStages, unname(given))
      label <- paste(name, value)
      expect_identical(lengths(unclass(stageTable)), stats::setNames(rep(3L, 7), names(stageTable)),
                       label = label)
      expect_identical(stageTable$sum, rep(NA_real_, 3), label = label)
      expect_identical(stageTable$edge, rep(NA_real_, 3), label = label)
      # the fixed chain runs on, as instabilityQuantile() does
      expect_identical(stageTable$fixedSum[3], do.call(instabilityQuantile, unname(given)), label = label)
      expect_error(format(stageTable), NA)
    }
  }
  # no stage at all for an NA count
  expect_identical(dim(atWorked(instabilityStages, stages = NA)), c(0L, 7L))
})

test_that("a table no larger than 1e7 rows is made; a larger count stops before allocating", {
  for (stages in c(1e7 + 1, 2^31, Inf)) {
    expect_error(atWorked(instabilityStages, stages = stages),
                 "^`stages` asks for [0-9]+ stages; the table holds at most 1e\\+07 rows",
                 label = stages)
  }
})

test_that("a chain whose sum stops changing, or turns Inf, finishes at once for any count", {
  # alpha = 2: the bound never exceeds it, every edge is 0; alpha = -1: the
  # first stretch never ends
  expect_identical(atWorked(outerInstabilityQuantile, alpha = 2, stages = Inf), 0)
  expect_identical(atWorked(outerInstabilityQuantile, alpha = -1, stages = 4294967296), Inf)
  # a set that settles beside one that runs its three stages, as if alone
  mixed <- atWorked(outerInstabilityQuantile, alpha = c(2, 0.05, -1), stages = c(Inf, 3, Inf))
  expect_identical(mixed, c(0, atWorked(outerInstabilityQuantile), Inf))
  # the rows of a settled chain are those the stages would give
  stageTable <- atWorked(instabilityStages, alpha = 2, stages = 6)
  for (k in 1:6) {
    expect_identical(stageTable$sum[k], atWorked(outerInstabilityQuantile, alpha = 2, stages = k))
  }
  expect_identical(stageTable$span, rep(1.1, 6))
  # a fixed chain that settles at NaN: a NaN alpha climbs to the largest
  # double, the sum overflows, and 0 * Inf makes the span NaN
  fixed <- atWorked(instabilityStages, alpha = NaN, spanSlope = 0, stages = 1e5)
  expect_identical(fixed$fixedSum[c(1, 2, 3, 1e5)], c(1.7976931348623155e308, Inf, NaN, NaN))
  expect_identical(fixed$fixedSum[1e5], atWorked(instabilityQuantile, alpha = NaN, spanSlope = 0,
                                                  stages = 1e5))
})

test_that("a count past 1e7 whose sum still changes stops after the first stage, naming the set", {
  cases <- list(list(stages = Inf, set = ""), list(stages = 1e7 + 1, set = ""),
                list(stages = c(3, Inf), set = " \\(parameter set 2\\)"))
  for (case in cases) {
    expect_error(atWorked(outerInstabilityQuantile, stages = case$stages),
                 sprintf("^`stages` asks for [0-9]+ stages%s and the sum still changes", case$set),
                 label = deparse(case$stages))
  }
  # exactly the limit is not refused: it is the count, not the request, that is capped
  expect_error(atWorked(outerInstabilityQuantile, stages = 1e7 + 1, alpha = 2), NA)
})
