# Each value is put in every argument position in turn, the others being the
# worked values, so that a position converted wrongly or not at all shows.
findZArgs <- unlist(worked)
stageArgs <- unlist(workedStages)

withArg <- function(fun, args, i, value) {
  args <- as.list(args)
  args[i] <- list(value)
  do.call(fun, unname(args))
}

test_that("values of length one convert to the same double", {
  cases <- list(list(3L, 3), list(TRUE, 1), list(FALSE, 0), list(as.raw(2), 2),
                list(2 + 0i, 2), list(c(a = 0.25), 0.25),
                list(matrix(0.25), 0.25), list(factor("b", levels = c("a", "b")), 2),
                list(structure(0.25, class = "foo"), 0.25), list(NA, NA_real_),
                list(NA_integer_, NA_real_))
  for (fun in c("findZ", "instabilityQuantile")) {
    args <- if (fun == "findZ") findZArgs else stageArgs
    for (i in seq_along(args)) {
      for (case in cases) {
        got <- withArg(fun, args, i, case[[1]])
        want <- withArg(fun, args, i, case[[2]])
        expect_same_bits(got, want)
        expect_identical(attributes(got), NULL)
        expect_length(got, 1)
      }
    }
  }
})

test_that("values that do not convert raise the classed error with the call", {
  cases <- list(
    list(NULL, "Expecting a single value: [extent=0]."),
    list(numeric(), "Expecting a single value: [extent=0]."),
    list(c(1, 2), "Expecting a single value: [extent=2]."),
    list(c("a", "b"), "Expecting a single value: [extent=2]."),
    list("1", "Not compatible with requested type: [type=character; target=double]."),
    list(list(1), "Not compatible with requested type: [type=list; target=double].")
  )
  for (fun in c("findZ", "instabilityQuantile")) {
    args <- if (fun == "findZ") findZArgs else stageArgs
    for (i in seq_along(args)) {
      for (case in cases) {
        cnd <- tryCatch(withArg(fun, args, i, case[[1]]), error = identity)
        expect_s3_class(cnd, c("Rcpp::not_compatible", "C++Error", "error",
                               "condition"), exact = TRUE)
        expect_identical(conditionMessage(cnd), case[[2]])
        expect_identical(names(cnd), c("message", "call", "cppstack"))
        expect_null(cnd$cppstack)
        expect_identical(conditionCall(cnd)[[1]], as.name(fun))
      }
    }
  }
})

test_that("R reports the error against the call of the package function", {
  expect_error(findZ("a", 0.3, 0.7, 0.2, 0.1, 0.5, 1.1),
               class = "Rcpp::not_compatible")
  cnd <- tryCatch(findZ("a", 0.3, 0.7, 0.2, 0.1, 0.5, 1.1), error = identity)
  expect_identical(conditionCall(cnd),
                   quote(findZ("a", 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)))
  # also under eval() in the global environment, where Rcpp's own lookup
  # would name the eval() call instead
  cnd <- eval(quote(tryCatch(instabilityQuantile(1, 1, 1, 1, 1, 1, 1, 1, NULL),
                             error = identity)), globalenv())
  expect_identical(conditionCall(cnd),
                   quote(instabilityQuantile(1, 1, 1, 1, 1, 1, 1, 1, NULL)))
  printed <- tryCatch(
    withCallingHandlers(findZ(NULL, 1, 1, 1, 1, 1, 1), error = function(e) {
      stop(paste(format(conditionCall(e)), conditionMessage(e)))
    }), error = conditionMessage)
  expect_identical(printed,
                   "findZ(NULL, 1, 1, 1, 1, 1, 1) Expecting a single value: [extent=0].")
})

test_that("the routines keep to their registered argument counts", {
  expect_error(.Call(quorvane:::`_quorvane_findZ`, 1, 2, 3, 4, 5, 6),
               "Incorrect number of arguments (6), expecting 7", fixed = TRUE)
  expect_error(.Call(quorvane:::`_quorvane_instabilityQuantile`, 1, 2, 3, 4, 5, 6, 7, 8),
               "Incorrect number of arguments (8), expecting 9", fixed = TRUE)
})

test_that("repeated calls return fresh, equal vectors and print nothing", {
  expect_silent(a <- findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1))
  b <- findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)
  expect_same_bits(a, b)
  a[1] <- 0
  expect_false(identical(a, b))
})
