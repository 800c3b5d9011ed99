stretchesAt <- function(...) {
  a <- utils::modifyList(worked, list(...))
  exceedanceIntervals(a$alpha, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
}

test_that("the known cases give their stretches, and findZ() one of their edges", {
  cases <- list(
    list(args = list(), from = 0, to = 2.107648362),
    list(args = list(span = 11), from = 0, to = 5.992771907),
    list(args = list(shift = 40), from = c(0, 38.31525412), to = c(1.895848750, 41.78474588)),
    list(args = list(shift = 150, span = 200), from = 120.3726469, to = 179.7273531),
    # alpha 0: the bound is positive until exp() underflows
    list(args = list(alpha = 0), from = 0, to = 26.94561441)
  )
  for (case in cases) {
    label <- deparse(case$args)
    got <- do.call(stretchesAt, case$args)
    expect_equal(got$from, case$from, tolerance = 1e-9, label = label)
    expect_equal(got$to, case$to, tolerance = 1e-9, label = label)
    a <- utils::modifyList(worked, case$args)
    do.call(expect_stretches_match, c(list(got), a))
  }
  # findZ() ends within 1e-10 of an edge, and the same one here: the last
  # edge, the inner one, and none at all where every test passed.
  edge <- function(...) abs(do.call(callFindZ, list(...)) - do.call(stretchesAt, list(...))$to)
  expect_lte(edge(), 2e-10)
  expect_lte(edge(alpha = 0), 2e-10)
  expect_lte(edge(shift = 40)[1], 2e-10)
  expect_lt(callFindZ(shift = 150, span = 200), 1e-10)
})

test_that("exceedanceIntervals agrees with a brute-force scan on random parameters", {
  cases <- stretchCases(300, 17)
  two <- 0
  for (i in seq_len(nrow(cases))) {
    got <- do.call(exceedanceIntervals, unname(as.list(cases[i, ])))
    do.call(expect_stretches_match, c(list(got), as.list(cases[i, ])))
    two <- two + (nrow(got) > 1)
  }
  # the draw must reach the case that bisection gets wrong
  expect_gt(two, 30)
})

test_that("levels of 1 or more, negative levels and left-out terms give stated results", {
  none <- data.frame(from = numeric(0), to = numeric(0))
  everywhere <- data.frame(from = 0, to = Inf)
  for (alpha in c(1, 2, Inf)) expect_identical(stretchesAt(alpha = alpha), none)
  for (alpha in c(-0.5, -Inf)) expect_identical(stretchesAt(alpha = alpha), everywhere)
  # both spreads zero: the bound is 0 off the centres
  expect_identical(stretchesAt(scale = 0, drift = 0), none)
  # one term left out: the other's stretches, checked against the scan
  for (args in list(list(scale = 0), list(drift = -0.7), list(offset = Inf),
                    list(shift = -Inf), list(shift = 150, span = 200, drift = -0.7))) {
    got <- do.call(stretchesAt, args)
    expect_gt(nrow(got), 0)
    do.call(expect_stretches_match, c(list(got), utils::modifyList(worked, args)))
  }
  # integers and logicals are numbers; attributes do not reach the result
  expect_identical(stretchesAt(alpha = TRUE), none)
  expect_identical(exceedanceIntervals(0.05, 0.3, 0.7, 0L, 0.1, 0.5, c(a = 11)),
                   exceedanceIntervals(0.05, 0.3, 0.7, 0, 0.1, 0.5, 11))
  expect_named(stretchesAt(), c("from", "to"))
})

test_that("input without stretches to report stops with an error against the call", {
  cases <- list(
    list(args = list(alpha = NA), message = "^`alpha` must be one number, not NA or NaN$"),
    list(args = list(span = NaN), message = "^`span` must be one number"),
    list(args = list(shift = "1"), message = "^`shift` must be one number"),
    list(args = list(offset = c(1, 2)), message = "^`offset` must be one number"),
    list(args = list(drift = NULL), message = "^`drift` must be one number"),
    list(args = list(scale = 1i), message = "^`scale` must be one number"),
    list(args = list(step = 0), message = "step count .* not Inf$"),
    list(args = list(step = Inf), message = "step count .* not 0$"),
    list(args = list(span = 0), message = "step count .* not 0$"),
    list(args = list(span = -7, step = 2), message = "step count .* not -3$"),
    list(args = list(span = Inf), message = "step count .* not Inf$"),
    list(args = list(scale = Inf), message = "^the bound is NaN at every point"),
    list(args = list(drift = 1e200), message = "^the bound is NaN at every point"),
    list(args = list(offset = Inf, shift = Inf), message = "^the bound is NaN at every point")
  )
  for (case in cases) {
    a <- utils::modifyList(worked, case$args)
    a[names(case$args)] <- case$args
    call <- as.call(c(quote(exceedanceIntervals), a))
    err <- tryCatch(eval(call), error = identity)
    expect_s3_class(err, "error")
    expect_match(conditionMessage(err), case$message, label = deparse(case$args))
    expect_identical(conditionCall(err), call)
  }
})
