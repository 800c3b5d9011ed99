# Subsets: bits, sanitizers
test_that("the worked stages give their documented sums", {
  cases <- list(
    list(args = list(), value = 8.276046493),
    list(args = list(stages = 1), value = 2.107648362),
    list(args = list(stages = 2), value = 4.817263257),
    list(args = list(spanSlope = 0, stages = 2), value = 4.215296724),
    list(args = list(spanSlope = 0, stages = 3), value = 6.322945086),
    list(args = list(alpha = 1), value = 1.92085281e-10)
  )
  for (case in cases) {
    got <- do.call(atWorked, c(list(instabilityQuantile), case$args))
    expect_equal(got, case$value, tolerance = 1e-9, label = deparse(case$args))
    expect_same_bits(got, do.call(atWorked, c(list(instabilityQuantileRef), case$args)))
  }
})

test_that("stages count up to the next whole number", {
  one <- atWorked(instabilityQuantile, stages = 1)
  expect_same_bits(one, atWorked(findZ))
  for (stages in c(0.5, 1e-300)) expect_same_bits(atWorked(instabilityQuantile, stages = stages), one)
  expect_same_bits(atWorked(instabilityQuantile, stages = 2.5), atWorked(instabilityQuantile, stages = 3))
  for (stages in c(NaN, NA, -1, 0, -0, -Inf)) {
    expect_same_bits(atWorked(instabilityQuantile, stages = stages), 0)
  }
})

test_that("equal stages are added one by one, not multiplied", {
  z <- atWorked(findZ)
  expect_same_bits(atWorked(instabilityQuantile, spanSlope = 0, stages = 3), z + z + z)
  expect_same_bits(atWorked(instabilityQuantile, spanSlope = 0, stages = 2), 2 * z)
})

test_that("the first span is spanSlope * 0 + spanBase, signed zero included", {
  expect_same_bits(atWorked(instabilityQuantile, spanBase = -0, spanSlope = 0.5, stages = 1), 0)
  expect_same_bits(atWorked(instabilityQuantile, spanBase = -0, spanSlope = -0.5, stages = 1), maxBelow)
  for (slope in c(Inf, -Inf, NaN)) {
    expect_true(is.nan(atWorked(instabilityQuantile, spanSlope = slope, stages = 1)))
  }
  for (base in c(Inf, -Inf, NaN)) expect_true(is.na(atWorked(instabilityQuantile, spanBase = base)))
})

test_that("stage sums overflow and NaN spread as IEEE arithmetic makes them", {
  expect_same_bits(atWorked(instabilityQuantile, alpha = NaN, stages = 1), maxBelow)
  expect_same_bits(atWorked(instabilityQuantile, alpha = NaN, stages = 2), Inf)
  # after an infinite sum the next span is infinite, or NaN (0 * Inf), and
  # its first point NaN
  for (slope in c(0.5, 0)) {
    expect_true(is.nan(atWorked(instabilityQuantile, alpha = NaN, spanSlope = slope, stages = 3)))
  }
  expect_true(is.na(atWorked(instabilityQuantile, step = NaN)))
})

test_that("the argument order differs from findZ's and each value keeps its role", {
  # distinct shift, drift and step so that a swap would show; positional,
  # so that the positions themselves are tested (findZ: shift, drift, step;
  # instabilityQuantile: drift, step, shift)
  z <- findZ(0.05, 0.3, 0.7, 0.4, 0.15, 0.25, 3)
  oneStage <- instabilityQuantile(0.05, 0.3, 0.7, 0.15, 0.25, 0.4, 2, 3, 1)
  expect_same_bits(oneStage, z)
  draws <- expand.grid(drift = c(0, 0.15), step = c(0.25, 1), shift = c(0, 0.4),
                      spanSlope = c(-0.5, 0, 0.5), spanBase = c(1.1, 7),
                      stages = c(1, 2, 4))
  got <- mapply(function(...) atWorked(instabilityQuantile, ...), drift = draws$drift, step = draws$step,
                shift = draws$shift, spanSlope = draws$spanSlope,
                spanBase = draws$spanBase, stages = draws$stages)
  # the reference is vectorised: once over the grid
  want <- atWorked(instabilityQuantileRef, drift = draws$drift, step = draws$step,
                   shift = draws$shift, spanSlope = draws$spanSlope, spanBase = draws$spanBase,
                   stages = draws$stages)
  expect_same_bits(got, want, cases = draws)
})

test_that("an NA or NaN gives what ?quorvane says, by its position and the stages run", {
  # every stage's test fails: the largest double below the top, then its
  # sum Inf, then an infinite or NaN span
  for (name in c("alpha", "offset", "scale", "drift", "shift")) {
    for (value in list(NA, NA_real_, NaN)) {
      for (case in list(list(stages = 1, want = maxBelow), list(stages = 2, want = Inf),
                        list(stages = 3, want = NaN))) {
        given <- stats::setNames(list(value, case$stages), c(name, "stages"))
        got <- do.call(atWorked, c(list(instabilityQuantile), given))
        expect_identical(is.nan(got), is.nan(case$want), label = paste(name, format(value), case$stages))
        expect_same_bits(got, case$want)
      }
    }
  }
  # a NaN first span, or step: NA for NA and NaN for NaN, from the first stage
  for (name in c("step", "spanSlope", "spanBase")) {
    for (stages in c(1, 3)) {
      at <- function(value) {
        do.call(atWorked, c(list(instabilityQuantile), stats::setNames(list(value, stages), c(name, "stages"))))
      }
      expect_true(is.nan(at(NaN)), label = paste(name, stages))
      expect_true(is.na(at(NA_real_)), label = paste(name, stages))
    }
  }
})
