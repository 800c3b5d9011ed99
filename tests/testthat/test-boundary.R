# Every kind of R value in every argument position of both functions. A
# call either returns one bare double or raises the classed conversion
# error, with the length message unless the length is 1.

convertible <- c("double", "integer", "logical", "complex", "raw")

boundaryValues <- function() {
  vectors <- list(logical = NA, integer = 1L, double = 0.5, complex = 1 + 0i,
                  character = "a", raw = as.raw(1), list = list(1))
  values <- list(NULL)
  for (v in vectors) {
    for (n in 0:3) values <- c(values, list(rep_len(v, n)))
    values <- c(values, list(c(v, NA)[2]))
  }
  setClass("quorvaneBoxed", contains = "numeric", where = globalenv())
  on.exit(removeClass("quorvaneBoxed", where = globalenv()))
  c(values, list(
    function(x) x, sum, `if`, globalenv(), new.env(), list2env(list(a = 1, b = 2)),
    quote(a), quote(f(x)), pairlist(1), pairlist(1, 2), expression(1),
    expression(1, 2), methods::getClass("numeric"), methods::new("quorvaneBoxed", 2),
    methods::new("externalptr"), factor("b", levels = c("a", "b")),
    as.Date("2026-12-21"), data.frame(a = 1), data.frame(a = 1, b = 2),
    matrix(0.5), c(a = 0.5), structure(0.5, class = "foo", dim = c(1L, 1L)),
    NA_character_, NA_real_, NaN, Inf, -Inf, -0, .Machine$double.xmax
  ))
}

expectedOutcome <- function(value) {
  n <- length(value)
  if (n != 1) return(sprintf("Expecting a single value: [extent=%d].", n))
  if (typeof(value) %in% convertible) return(NA_character_)
  sprintf("Not compatible with requested type: [type=%s; target=double].",
          typeof(value))
}

test_that("each value converts to one double or raises the right classed error", {
  values <- boundaryValues()
  positions <- list(findZ = unlist(worked), instabilityQuantile = unlist(workedStages))
  for (fun in names(positions)) {
    base <- as.list(positions[[fun]])
    for (i in seq_along(base)) {
      for (value in values) {
        # a huge stage count is a legitimate, long run; not a boundary case
        if (fun == "instabilityQuantile" && i == 9 && length(value) == 1 &&
            typeof(value) %in% convertible && isTRUE(as.double(value) > 10)) next
        args <- base
        args[i] <- list(value)
        label <- sprintf("%s, argument %d = a %s of length %d", fun, i,
                         class(value)[1], length(value))
        got <- tryCatch(do.call(fun, unname(args), quote = TRUE), error = identity)
        want <- expectedOutcome(value)
        if (is.na(want)) {
          expect_true(is.double(got) && length(got) == 1 && is.null(attributes(got)),
                      label = label)
        } else {
          expect_s3_class(got, c("Rcpp::not_compatible", "C++Error", "error",
                                 "condition"), exact = TRUE)
          expect_identical(conditionMessage(got), want, label = label)
        }
      }
    }
  }
})

test_that("refused calls keep no memory and leave R's stacks balanced", {
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(quorvane)",
    "bad <- list(NULL, 'a', list(1), c(1, 2), sum, quote(x), numeric())",
    "refuse <- function(k) for (v in bad) {",
    "  try(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, v), silent = TRUE)",
    "  try(instabilityQuantile(v, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, 1), silent = TRUE)",
    "}",
    "for (round in 1:2) {",
    "  before <- gc(full = TRUE)[, 1]",
    "  invisible(lapply(1:1500, refuse))",
    "  after <- gc(full = TRUE)[, 1]",
    "}",
    "cat(sprintf('growth %.0f %.0f\\n', after[1] - before[1], after[2] - before[2]))",
    "x <- findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)",
    "cat(sprintf('value %.17g\\n', x))"
  ), script)
  out <- tempfile()
  err <- tempfile()
  status <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script),
                    stdout = out, stderr = err,
                    env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  stdout <- readLines(out)
  stderr <- readLines(err)
  expect_identical(status, 0L)
  expect_false(any(grepl("imbalance|unprotect|Warning", stderr)), label = paste(stderr, collapse = "\n"))
  growth <- as.numeric(strsplit(sub("growth ", "", grep("^growth", stdout, value = TRUE)), " ")[[1]])
  # 21000 refused calls after as many to warm up: a leak of even one
  # cell per call would show
  expect_lt(growth[1], 1000)
  expect_lt(growth[2], 1000)
  expect_identical(grep("^value", stdout, value = TRUE),
                   sprintf("value %.17g", callFindZ()))
})

test_that("answers and errors are the same under gctorture", {
  want <- c(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 11),
            instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 11, 1))
  gctorture(TRUE)
  got <- c(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 11),
           instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 11, 1))
  cnd <- tryCatch(findZ("a", 1, 1, 1, 1, 1, 1), error = identity)
  gctorture(FALSE)
  expect_same_bits(got, want)
  expect_s3_class(cnd, "Rcpp::not_compatible")
  expect_identical(conditionMessage(cnd),
                   "Not compatible with requested type: [type=character; target=double].")
})
