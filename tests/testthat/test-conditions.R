# Each kind of input fault has its class, under the package's own, with the
# message and the call the user sees; the table holds one case a kind and
# the places that pick a kind from the fault.

conditionOf <- function(expr, what = "error") {
  out <- NULL
  withCallingHandlers(
    tryCatch(expr, error = function(e) if (what == "error") out <<- e),
    warning = function(w) {
      if (what == "warning" && is.null(out)) out <<- w
      invokeRestart("muffleWarning")
    })
  out
}

# case: the user's call (quoted, run in the caller's frame), the kind, the
# message; `what`, "error" or "warning". The condition must carry the
# kind's class, the package's, the message and the user's call.
expectCondition <- function(case, what, env = parent.frame()) {
  cnd <- conditionOf(eval(case[[1]], env), what)
  label <- deparse(case[[1]])
  expect_identical(class(cnd), c(paste0("quorvane_", case[[2]], "_", what),
                                 paste0("quorvane_", what), what, "condition"), label = label)
  expect_identical(conditionMessage(cnd), case[[3]], label = label)
  expect_identical(conditionCall(cnd), case[[1]], label = label)
}

test_that("every kind of input fault has its class, message and the user's call", {
  sweepDir <- withr::local_tempdir()
  thresholdGrid(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, path = file.path(sweepDir, "made"))
  empty <- withr::local_tempdir()
  sets <- data.frame(alpha = 0.05, offset = 0.3)
  cases <- list(
    list(quote(threshold(0.05, 0.3, 0.7, "1", 0.1, 0.5, 1.1)), "type",
         "`shift` must be numeric, not character"),
    list(quote(tailBound(2, 0.3, 0.7, 0.2, 0.1, 0.5, NULL)), "type",
         "`span` must be numeric, not NULL"),
    list(quote(plotBound(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, from = "0")), "type",
         "`from` must be one finite number"),
    list(quote(plotBound(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, to = c(2, 3))), "length",
         "`to` must be one finite number or NULL"),
    list(quote(plotBound(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, legend = c(TRUE, FALSE))), "length",
         "`legend` must be TRUE or FALSE"),
    list(quote(instabilityStages(0.05, 0.3, 0.7, 0.1, 0.5, c(0.2, 40), 0.5, 1.1, 3)), "length",
         "`shift` must be one number: the table is for one parameter set"),
    list(quote(plotBound(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, n = 1)), "value",
         "`n` must be one number, at least 2"),
    list(quote(plotBound(0.05, 0.3, 0.7, NaN, 0.1, 0.5, 1.1)), "value",
         "`shift` must not be NA or NaN"),
    list(quote(plotBound(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, -0)), "value",
         "the step count ceiling(span / step) must be positive and finite, not 0"),
    list(quote(instabilityStages(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, 1e7 + 1)), "value",
         paste0("`stages` asks for 10000001 stages; the table holds at most 1e+07 rows ",
                "(outerInstabilityQuantile() and instabilityQuantile() give the sums alone)")),
    list(quote(thresholdGrid(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, chunks = 1)), "value",
         "`chunks` needs a `path` to keep them"),
    list(quote(readThresholds(file.path(sweepDir, "made"), chunks = "1")), "type",
         "`chunks` must be whole numbers from 1 to 1, the number of chunks"),
    list(quote(readThresholds(file.path(sweepDir, "made"), chunks = 2)), "value",
         "`chunks` must be whole numbers from 1 to 1, the number of chunks"),
    list(quote(threshold(sets)), "table", paste0(
      "`alpha` is a data frame; pass its columns as the arguments, as in ",
      "with(sets, threshold(alpha, offset, scale, shift, drift, step, span))")),
    list(quote(exceedanceIntervals(0.05, 0.3, 0.7, 0.2, 0.1, 0.5)), "argument",
         "argument \"span\" is missing, with no default"),
    list(quote(thresholdGrid(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, path = 1)), "type",
         "`path` must be one directory name"),
    list(quote(thresholdGrid(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, path = c("a", "b"))), "length",
         "`path` must be one directory name"),
    list(quote(readThresholds(empty)), "path", paste0("`path` holds no sweep: ", empty)),
    list(quote(thresholdGrid(0.05, 0.3, 0.7, 40, 0.1, 0.5, 1.1, path = file.path(sweepDir, "made"))),
         "path", paste0("`path` holds a sweep of another grid: ", file.path(sweepDir, "made"))))
  for (case in cases) expectCondition(case, "error")
})

test_that("an option that is not one positive number has its class, named after its reader", {
  for (option in c("quorvane.blockSize", "quorvane.chunkSize")) {
    withr::local_options(stats::setNames(list(0), option))
    # thresholdGrid() reads both, however few its sets
    userCall <- quote(thresholdGrid(0.05, 0.3, 0.7, 1:3, 0.1, 0.5, 1.1))
    cnd <- conditionOf(eval(userCall))
    expect_identical(class(cnd), c("quorvane_option_error", "quorvane_error", "error", "condition"))
    expect_identical(conditionMessage(cnd), paste("option", option, "must be one positive number"))
    expect_identical(conditionCall(cnd), userCall)
  }
})

test_that("the warnings have their classes, messages and the user's call", {
  sweepDir <- file.path(withr::local_tempdir(), "sweepDir")
  thresholdGrid(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, path = sweepDir, chunks = integer(0))
  cases <- list(
    list(quote(threshold(c(0.05, 0.01, 0.1), 0.3, 0.7, 1:2, 0.1, 0.5, 1.1)), "recycling",
         paste0("longer object length is not a multiple of shorter object length ",
                "(`alpha` has length 3, `shift` 2)")),
    list(quote(threshold(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, c(1.1, -1))), "invalid_sets",
         paste0("NaN for 1 parameter set whose step count ceiling(span / step) is not ",
                "positive and finite, or whose centre or spread is NaN (position 2)")),
    list(quote(readThresholds(sweepDir)), "missing_chunks",
         "1 of the 1 chunks read are not in `path` (1): their thresholds are NA"))
  for (case in cases) expectCondition(case, "warning")
})

test_that("a class catches its fault by name, as ?quorvane shows", {
  got <- tryCatch(threshold(0.05, 0.3, 0.7, "1", 0.1, 0.5, 1.1), quorvane_type_error = function(e) NA)
  expect_identical(got, NA)
  got <- tryCatch(threshold(0.05, 0.3, 0.7, "1", 0.1, 0.5, 1.1), quorvane_error = function(e) "caught")
  expect_identical(got, "caught")
})
