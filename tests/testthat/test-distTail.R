# Subsets: bits, sanitizers
# The tail bound has no R routine; it is reached as native code would reach it.

test_that("the tail bound gives its documented values", {
  cases <- list(
    list(args = list(), value = 0.08072967911),
    list(args = list(span = 1), value = 0.01221372679),
    list(args = list(step = 2, span = -7), value = -2.127640716)
  )
  for (case in cases) {
    expect_equal(do.call(atWorked, c(list(distTailNative), case$args)), case$value, tolerance = 1e-9,
                 label = deparse(case$args))
  }
})

test_that("the tail bound is capped at exactly 1, and a NaN sum stays NaN", {
  for (args in list(list(z = 1), list(z = 0.2), list(z = 0.25))) {
    expect_identical(do.call(atWorked, c(list(distTailNative), args)), 1, label = deparse(args))
  }
  nan <- list(list(step = 0), list(step = -0), list(step = Inf), list(step = NaN),
              list(step = 0, span = 0), list(span = Inf), list(span = 1e308),
              list(span = -0.5, step = 1), list(span = -0), list(step = -1, span = 0),
              list(scale = Inf), list(drift = -Inf), list(scale = 1e200),
              list(z = 0.25, span = 0), list(offset = NaN), list(z = NA))
  # NaN, or R's NA where an NA argument made it: is.na() holds for both
  for (args in nan) expect_true(is.na(do.call(atWorked, c(list(distTailNative), args))), label = deparse(args))
})

test_that("far points give +0 and a one-sided infinity drops the second term", {
  for (z in c(Inf, -Inf, 1e200, -1e200)) {
    expect_same_bits(atWorked(distTailNative, z = z), 0)
  }
  expect_same_bits(atWorked(distTailNative, span = 0, z = 3), 0)
  firstOnly <- atWorked(distTailNative, offset = Inf)
  expect_same_bits(atWorked(distTailNative, shift = -Inf), firstOnly)
  expect_same_bits(atWorked(distTailNative, scale = 0), atWorked(distTailNative, scale = 0, offset = Inf))
  expect_gt(firstOnly, 0)
})

test_that("the step count is the ceiling of the quotient, with no tolerance", {
  # 0.3 / 0.1 is just below 3 and 2.1 / 0.3 just above 7
  expect_same_bits(atWorked(distTailNative, step = 0.1, span = 0.3), atWorked(distTailNative, step = 0.1, span = 0.3 - 1e-9))
  expect_false(sameBits(atWorked(distTailNative, step = 0.3, span = 2.1), atWorked(distTailNative, step = 0.3, span = 2.1 - 1e-9)))
  expect_same_bits(atWorked(distTailNative, span = 1e-320), atWorked(distTailNative, span = 0.5))
  expect_same_bits(atWorked(distTailNative, span = 1e-320, step = 1e10), atWorked(distTailNative, span = 0, step = 1e10))
  expect_same_bits(atWorked(distTailNative, span = 2^52, step = 1), boundArithmetic(2, 0.3, 0.7, 0.2, 0.1, 1, 2^52))
})
