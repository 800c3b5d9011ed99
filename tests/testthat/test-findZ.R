# Subsets: bits, sanitizers
test_that("the worked searches give their documented results and test counts", {
  cases <- list(
    list(args = list(), z = 2.107648362, tests = 1058),
    list(args = list(span = 11), z = 5.992771907, tests = 37),
    list(args = list(span = 1e6), z = 2928.927365, tests = 54),
    list(args = list(span = 1e300), z = 1.844688482e151, tests = 549)
  )
  for (case in cases) {
    label <- deparse(case$args)
    z <- do.call(atWorked, c(list(findZ), case$args))
    ref <- do.call(atWorked, c(list(findZRef), case$args))
    expect_equal(z, case$z, tolerance = 1e-9, label = label)
    expect_identical(ref$tests, as.integer(case$tests), label = label)
    expect_same_bits(z, ref$z)
  }
})

test_that("searches whose tests all fail or all pass end at exact values", {
  cases <- list(
    list(args = list(alpha = NaN), z = maxBelow, tests = 54),
    list(args = list(alpha = NA), z = maxBelow, tests = 54),
    list(args = list(alpha = -0.5), z = maxBelow, tests = 54),
    list(args = list(alpha = -Inf), z = maxBelow, tests = 54),
    list(args = list(step = Inf), z = maxBelow, tests = 54),
    list(args = list(step = -Inf), z = maxBelow, tests = 54),
    list(args = list(span = -0), z = maxBelow, tests = 54),
    list(args = list(offset = NaN), z = maxBelow, tests = 54),
    list(args = list(scale = NaN), z = maxBelow, tests = 54),
    list(args = list(shift = NA), z = maxBelow, tests = 54),
    list(args = list(drift = NaN), z = maxBelow, tests = 54),
    list(args = list(alpha = 1), z = 1.1 / 2^34, tests = 34),
    list(args = list(alpha = 2), z = 1.1 / 2^34, tests = 34),
    list(args = list(alpha = Inf), z = 6.402842700481415e-11, tests = 34),
    list(args = list(span = -1.1), z = -1.1 / 2^34, tests = 34),
    list(args = list(span = 0), z = 0, tests = 1),
    # the point before last is 2e-10, so the stop distance is exactly 1e-10,
    # which ends the search: the rule is d > 1e-10 to go on
    list(args = list(alpha = 1, step = 1, span = 1e-10 * 2^5), z = 1e-10, tests = 4)
  )
  for (case in cases) {
    label <- deparse(case$args)
    z <- do.call(atWorked, c(list(findZ), case$args))
    expect_same_bits(z, case$z)
    expect_identical(do.call(atWorked, c(list(findZRef), case$args))$tests,
                     as.integer(case$tests), label = label)
  }
  expect_identical(maxBelow, .Machine$double.xmax * (1 - 2^-53))
})

test_that("a NaN or infinite first point gives NaN after one test", {
  cases <- list(
    list(step = 0), list(step = -0), list(step = NaN), list(step = NA),
    list(span = Inf), list(span = -Inf), list(span = NaN),
    list(step = 0, span = 0), list(step = 1e-10, span = 1e300),
    # the quotient overflows before it is halved
    list(step = 0.5, span = 1.5e308)
  )
  for (given in cases) {
    expect_true(is.na(do.call(atWorked, c(list(findZ), given))), label = deparse(given))
    expect_identical(do.call(atWorked, c(list(findZRef), given))$tests, 1L)
  }
})

test_that("a zero first point that passes ends at once with +0, never -0", {
  # span -0 over step -1 is +0; the same zero span over a step of the
  # opposite sign is -0 and the bound is NaN there (see the all-fail table).
  for (given in list(list(span = 0, step = 1), list(span = -0, step = -1))) {
    expect_same_bits(do.call(atWorked, c(list(findZ), given)), 0)
    expect_identical(do.call(atWorked, c(list(findZRef), given))$tests, 1L)
  }
  expect_same_bits(atWorked(findZ, span = 0, step = -1), maxBelow)
})

test_that("the result brackets the point where the bound crosses alpha", {
  for (alpha in c(0.2, 0.05, 1e-3, 1e-6)) {
    z <- atWorked(findZ, alpha = alpha, span = 11)
    expect_gt(tailBound(z - 2e-10, 0.3, 0.7, 0.2, 0.1, 0.5, 11), alpha)
    expect_lte(tailBound(z + 2e-10, 0.3, 0.7, 0.2, 0.1, 0.5, 11), alpha)
  }
})

test_that("findZ agrees bit for bit with the reference over a grid", {
  draws <- expand.grid(alpha = c(0.5, 0.05, 1e-4), offset = c(-1, 0.3),
                      scale = c(0.2, 0.7), shift = c(0, 0.2, 3),
                      drift = c(-0.1, 0, 0.1), step = c(0.01, 0.5, 2),
                      span = c(0.3, 1.1, 11, 250))
  got <- do.call(mapply, c(list(FUN = findZ), draws))
  expect_same_bits(got, do.call(findZRef, draws)$z, cases = draws)
})

test_that("an NA or NaN gives what ?quorvane says, by its position", {
  # every test fails where the bound is NaN; a NaN step or span makes the
  # first point NaN
  at <- function(name, value) do.call(atWorked, c(list(findZ), stats::setNames(list(value), name)))
  for (name in c("alpha", "offset", "scale", "shift", "drift")) {
    for (value in list(NA, NA_real_, NaN)) {
      expect_same_bits(at(name, value), maxBelow)
    }
  }
  for (name in c("step", "span")) {
    expect_true(is.nan(at(name, NaN)), label = name)
    expect_true(is.na(at(name, NA_real_)), label = name)
  }
})
