# Subsets: bits
# tailBound() is the bound written in R; the compiled core is reached through
# the test probe (helper-probe.R).

test_that("tailBound gives the core's bits on the suite's cases", {
  skip_if(x87Arithmetic(), "R's arithmetic rounds twice on the x87 unit here, as the help says; the core is compared there with a reference whose every step rounds once (test-reference.R)")
  cases <- distTailCases()
  got <- with(cases, tailBound(z, offset, scale, shift, drift, step, span))
  expect_same_bits(got, do.call(distTailNative, cases), cases = cases)
})

test_that("tailBound gives the documented values and caps by one test", {
  expect_equal(atWorked(tailBound), 0.08072967911, tolerance = 1e-9)
  expect_equal(atWorked(tailBound, span = 1), 0.01221372679, tolerance = 1e-9)
  expect_equal(atWorked(tailBound, step = 2, span = -7), -2.127640716, tolerance = 1e-9)
  expect_identical(atWorked(tailBound, z = 1), 1)
  expect_identical(atWorked(tailBound, z = 0.25), 1)
  expect_same_bits(atWorked(tailBound, z = Inf), 0)
  # a NaN sum is not capped: the reversed test or pmin() would give 1
  for (given in list(list(step = 0), list(span = Inf), list(scale = Inf),
                    list(z = 0.25, span = 0))) {
    expect_true(is.nan(do.call(atWorked, c(list(tailBound), given))), label = deparse(given))
  }
  expect_identical(atWorked(tailBound, z = NA), NA_real_)
})

test_that("tailBound recycles, converts and keeps attributes as dnorm() does", {
  z <- c(a = 1, b = 2, c = 3)
  got <- tailBound(z, 0.3, 0.7, 0.2, 0.1, 0.5, c(1.1, 11, 1.1))
  expect_named(got, c("a", "b", "c"))
  expect_same_bits(unname(got), c(tailBound(1, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1),
                                  tailBound(2, 0.3, 0.7, 0.2, 0.1, 0.5, 11),
                                  tailBound(3, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)))
  # the first argument of full length gives the attributes
  m <- matrix(c(1.1, 11, 50, 1e6), 2)
  expect_identical(dim(tailBound(2, 0.3, 0.7, 0.2, 0.1, 0.5, m)), c(2L, 2L))
  expect_identical(tailBound(numeric(0), 0.3, 0.7, 0.2, 0.1, 0.5, 1:3), numeric(0))
  # integers become doubles first: 100000L * 100000L overflows to NA
  expect_same_bits(tailBound(2L, 0L, 100000L, 0L, 0L, 100000L, 100000L),
                   tailBound(2, 0, 1e5, 0, 0, 1e5, 1e5))
  expect_same_bits(tailBound(TRUE, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1),
                   tailBound(1, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1))
})

test_that("a type error names the argument and the user's call", {
  oneSet <- list(z = 2, offset = 0.3, scale = 0.7, shift = 0.2, drift = 0.1, step = 0.5,
                 span = 1.1)
  bad <- list(character = "2", factor = factor(2), NULL = NULL, complex = 2i, list = list(2))
  for (name in names(oneSet)) {
    for (type in names(bad)) {
      given <- oneSet
      given[name] <- list(bad[[type]])
      userCall <- as.call(c(quote(tailBound), given))
      cnd <- tryCatch(eval(userCall), error = identity)
      expect_identical(conditionMessage(cnd), sprintf("`%s` must be numeric, not %s", name, type),
                       label = paste(name, type))
      expect_identical(conditionCall(cnd), userCall, label = paste(name, type))
    }
  }
})

test_that("one point of bare doubles gives the bits of the vector path", {
  cases <- distTailCases()
  cases <- withr::with_seed(4, cases[sample(nrow(cases), 300), ])
  one <- with(cases, mapply(tailBound, z, offset, scale, shift, drift, step, span))
  many <- with(cases, tailBound(c(z, 0), offset, scale, shift, drift, step, span))
  expect_same_bits(one, many[seq_len(300)], cases = cases)
  # attributes on any argument take the general path: the result has z's
  given <- list(2, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)
  for (i in 2:7) {
    named <- given
    names(named[[i]]) <- "a"
    expect_null(names(do.call(tailBound, named)), label = paste("names on argument", i))
  }
  expect_named(tailBound(c(a = 2), 0.3, 0.7, 0.2, c(d = 0.1), 0.5, 1.1), "a")
  expect_identical(attributes(tailBound(matrix(2), 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)),
                   list(dim = c(1L, 1L)))
})

test_that("the search can stop at an inner crossing, and tailBound shows it", {
  z <- findZ(0.05, 0.3, 0.7, 40, 0.1, 0.5, 1.1)
  expect_equal(z, 1.8958, tolerance = 1e-4)
  past <- seq(z + 0.01, 60, by = 0.01)
  above <- past[tailBound(past, 0.3, 0.7, 40, 0.1, 0.5, 1.1) > 0.05]
  expect_gt(min(above), 38)
  expect_lt(max(above), 42)
  # without the second bump the point found is the last crossing
  z <- findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)
  past <- seq(z + 1e-9, 60, by = 0.01)
  expect_false(any(tailBound(past, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1) > 0.05))
  expect_gt(tailBound(z - 1e-9, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1), 0.05)
})

test_that("the bound takes another platform's exp(), asked in the core's order", {
  asked <- numeric(0)
  recording <- function(x) {
    asked <<- c(asked, x)
    exp(x)
  }
  cases <- utils::head(distTailCases(), 50)
  got <- with(cases, quorvane:::boundArithmetic(z, offset, scale, shift, drift, step, span,
                                                recording))
  expect_same_bits(got, do.call(tailBound, cases), cases = cases)
  # the first term's exponents, then the second's
  shape <- with(cases, quorvane:::boundArithmetic(z, offset, scale, shift, drift, step, span,
                                                  byTerm = TRUE))
  expect_same_bits(asked[seq_len(50)], with(shape, -((cases$z - c1)^2) / w1))
  expect_same_bits(asked[50 + seq_len(50)], with(shape, -((cases$z - c2)^2) / w2))
})
