# Subsets: valgrind, sanitizers
# What R reports for a refused argument or a coercion warning: the call the
# user wrote, wherever the call was made from. The conversion rules
# themselves are the table in test-boundary.R.

callOf <- function(expr) {
  cnd <- tryCatch(expr, error = identity)
  expect_s3_class(cnd, "Rcpp::not_compatible")
  conditionCall(cnd)
}

test_that("a refused argument is reported against the user's call", {
  expect_identical(callOf(findZ("a", 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)),
                   quote(findZ("a", 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)))
  nested <- function(v) instabilityQuantile(1, 1, 1, 1, 1, 1, 1, 1, stages = v)
  expect_identical(callOf(nested(NULL)),
                   quote(instabilityQuantile(1, 1, 1, 1, 1, 1, 1, 1, stages = v)))
  # under eval() in the global environment Rcpp's own lookup would name
  # the eval() call, and under local() the eval() inside it
  cnd <- eval(quote(tryCatch(findZ(NULL, 1, 1, 1, 1, 1, 1), error = identity)), globalenv())
  expect_identical(conditionCall(cnd), quote(findZ(NULL, 1, 1, 1, 1, 1, 1)))
  expect_identical(local(callOf(findZ(list(1), 1, 1, 1, 1, 1, 1))),
                   quote(findZ(list(1), 1, 1, 1, 1, 1, 1)))
  printed <- try(instabilityQuantile(1, 1, 1, 1, 1, 1, c(1, 2), 1, 1), silent = TRUE)
  expect_identical(as.character(printed), paste0(
    "Error in instabilityQuantile(1, 1, 1, 1, 1, 1, c(1, 2), 1, 1) : \n",
    "  Expecting a single value: [extent=2].\n"))
})

test_that("a coercion warning, and the error it becomes, name the user's call", {
  warned <- function(expr) {
    w <- NULL
    withCallingHandlers(expr, warning = function(cnd) {
      w <<- cnd
      invokeRestart("muffleWarning")
    })
    expect_identical(conditionMessage(w), "imaginary parts discarded in coercion")
    conditionCall(w)
  }
  expect_identical(warned(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1 + 1i)),
                   quote(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1 + 1i)))
  inner <- function() instabilityQuantile(1i, 1, 1, 1, 1, 1, 1, 1, 1)
  expect_identical(warned(inner()), quote(instabilityQuantile(1i, 1, 1, 1, 1, 1, 1, 1, 1)))
  w <- eval(quote(tryCatch(findZ(2i, 1, 1, 1, 1, 1, 1), warning = identity)), globalenv())
  expect_identical(conditionCall(w), quote(findZ(2i, 1, 1, 1, 1, 1, 1)))
  # one warning, the value of the real part
  expect_same_bits(suppressWarnings(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 11 + 1i)),
                   findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 11))
  old <- options(warn = 2)
  on.exit(options(old))
  cnd <- tryCatch(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1 + 1i), error = identity)
  expect_identical(conditionMessage(cnd),
                   "(converted from warning) imaginary parts discarded in coercion")
  expect_identical(conditionCall(cnd), quote(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1 + 1i)))
})

test_that("R's own errors inside a routine call name the user's call too", {
  # A long vector is the real case (test-long.R); any R error raised while
  # the routine runs goes the same way, with its class and message kept.
  cnd <- tryCatch(quorvane:::withUserCall(stop("raised inside"), quote(findZ(1))),
                  error = identity)
  expect_identical(class(cnd), c("simpleError", "error", "condition"))
  expect_identical(conditionMessage(cnd), "raised inside")
  expect_identical(conditionCall(cnd), quote(findZ(1)))
})

test_that("a block size that is not one positive number stops the call", {
  for (size in list(0, -1, NA, NaN, "a", c(1, 2))) {
    withr::local_options(quorvane.blockSize = size)
    expect_error(threshold(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1),
                 "^option quorvane.blockSize must be one positive number$",
                 label = deparse(size))
  }
})

test_that("a zero-length argument gives an empty result before any work", {
  oneSet <- list(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1, step = 0.5,
                 shift = 0.2, spanSlope = 0.5, spanBase = 1.1, stages = 3)
  for (name in names(oneSet)) {
    given <- oneSet
    given[[name]] <- numeric(0)
    expect_identical(do.call(outerInstabilityQuantile, given), numeric(0), label = name)
  }
})

test_that("every argument of both routines refuses two doubles with the user's call", {
  routines <- list(
    findZ = list(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 0.2, drift = 0.1,
                 step = 0.5, span = 1.1),
    instabilityQuantile = list(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
                               step = 0.5, shift = 0.2, spanSlope = 0.5, spanBase = 1.1,
                               stages = 3))
  for (routine in names(routines)) {
    for (name in names(routines[[routine]])) {
      given <- routines[[routine]]
      given[[name]] <- c(given[[name]], 1)
      userCall <- as.call(c(as.name(routine), given))
      expect_identical(callOf(eval(userCall)), userCall, label = paste(routine, name))
      expect_identical(conditionMessage(tryCatch(eval(userCall), error = identity)),
                       "Expecting a single value: [extent=2].", label = paste(routine, name))
    }
  }
})
