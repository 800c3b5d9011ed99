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

test_that("lengths that do not divide the longest warn, as R's arithmetic does, against the user's call", {
  cases <- list(
    list(quote(threshold(seq(0.01, 0.12, 0.01), 0.3, 0.7, 1:5, 0.1, 0.5, 1.1)), "`alpha` has length 12, `shift` 5"),
    list(quote(exceedanceIntervals(0.05, 0.3, 0.7, 1:3, 0.1, 0.5, c(1.1, 2))), "`shift` has length 3, `span` 2"),
    list(quote(outerInstabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, c(0.2, 1, 2), 0.5, 1.1, 1:2)),
         "`shift` has length 3, `stages` 2"))
  for (case in cases) {
    w <- tryCatch(eval(case[[1]]), warning = identity)
    expect_s3_class(w, "warning")
    expect_identical(conditionMessage(w), paste0(
      "longer object length is not a multiple of shorter object length (", case[[2]], ")"))
    expect_identical(conditionCall(w), case[[1]])
  }
  # lengths that divide the longest, or a zero length, say nothing
  expect_warning(threshold(seq(0.01, 0.12, 0.01), 0.3, 0.7, 1:6, 0.1, 0.5, 1.1), NA)
  expect_warning(threshold(numeric(0), 0.3, 0.7, 1:5, 0.1, 0.5, 1.1), NA)
})

test_that("a data frame or list for an argument says how to pass its columns", {
  sets <- expand.grid(alpha = c(0.05, 0.01), offset = 0.3, scale = 0.7, shift = c(0.2, 40),
                      drift = 0.1, step = 0.5, span = 1.1)
  chain <- data.frame(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1, step = 0.5,
                      shift = 0.2, spanSlope = 0.5, spanBase = 1.1, stages = 3)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  cases <- list(
    list(quote(threshold(sets)), "`alpha` is a data frame; .* with\\(sets, threshold\\(alpha, offset, scale, shift, drift, step, span\\)\\)$"),
    list(quote(threshold(sets, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)), "^`alpha` is a data frame"),
    list(quote(threshold(0.05, as.list(sets))), "^`offset` is a list; .* with\\(as.list\\(sets\\), threshold"),
    list(quote(exceedanceIntervals(sets)), "with\\(sets, exceedanceIntervals\\(alpha, offset"),
    list(quote(outerInstabilityQuantile(chain)), "with\\(chain, outerInstabilityQuantile\\(alpha, offset, scale, drift, step, shift, spanSlope, spanBase, stages\\)\\)$"),
    list(quote(instabilityStages(chain)), "with\\(chain, instabilityStages\\(alpha"),
    list(quote(plotBound(sets[1, ])), "with\\(sets\\[1, \\], plotBound\\(alpha, offset, scale, shift, drift, step, span\\)\\)$"))
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = identity)
    expect_match(conditionMessage(err), case[[2]], label = deparse(case[[1]]))
    expect_identical(conditionCall(err), case[[1]])
  }
  # through do.call() the table and the function come as values, not names
  err <- tryCatch(do.call(threshold, list(sets)), error = identity)
  expect_match(conditionMessage(err), "as in with\\(data, f\\(alpha, offset, scale, shift, drift, step, span\\)\\)$")
  # the call the message shows works
  expect_identical(with(sets, threshold(alpha, offset, scale, shift, drift, step, span)),
                   threshold(sets$alpha, 0.3, 0.7, sets$shift, 0.1, 0.5, 1.1))
  # a missing argument with no table before it keeps R's message, with the user's call
  err <- tryCatch(threshold(0.05), error = identity)
  expect_identical(conditionMessage(err), 'argument "offset" is missing, with no default')
  expect_identical(conditionCall(err), quote(threshold(0.05)))
})

test_that("a chunk size that is not one positive number stops the call", {
  withr::local_options(quorvane.blockSize = 1)
  for (size in list(0, -1, NA, "a", c(1, 2))) {
    withr::local_options(quorvane.chunkSize = size)
    expect_error(threshold(0.05, 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1),
                 "^option quorvane.chunkSize must be one positive number$",
                 label = deparse(size))
  }
})

test_that("every block size the help gives is the default the code takes", {
  db <- tools::Rd_db("quorvane")
  pages <- unlist(lapply(db, function(rd) paste(utils::capture.output(tools::Rd2txt(
    rd, options = list(underline_titles = FALSE))), collapse = " ")))
  pages <- gsub("[[:space:]]+", " ", pages)
  # the first number written after the option's name, within a phrase
  said <- regmatches(pages, gregexpr("quorvane[.]blockSize[^0-9.]{0,60}[0-9][0-9,]*", pages))
  said <- as.numeric(gsub(",", "", sub(".*[^0-9,]", "", unlist(said))))
  # ?quorvane states it; the other pages name the option alone
  expect_gte(length(said), 1L)
  expect_identical(said, rep(as.numeric(quorvane:::defaultBlockSize), length(said)))
  expect_identical(getOption("quorvane.blockSize"), NULL)
})
