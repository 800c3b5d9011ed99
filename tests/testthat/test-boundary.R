# Subsets: valgrind, sanitizers
# Every kind of R value in the arguments of both functions. A value either
# converts to one double, and the call gives exactly what that double
# gives, or the call raises the classed conversion error.

converts <- function(value, expected) list(value = value, double = expected)
refused <- function(value, msgText) list(value = value, message = msgText)
lengthMessage <- function(n) sprintf("Expecting a single value: [extent=%d].", n)
typeMessage <- function(type) {
  sprintf("Not compatible with requested type: [type=%s; target=double].", type)
}

conversionTable <- function() {
  rows <- list()
  add <- function(...) rows <<- c(rows, list(...))
  # each basic type at lengths 0 to 3, and its NA
  vectors <- list(logical = TRUE, integer = 3L, double = 0.5, complex = 2 + 0i,
                  character = "a", raw = as.raw(2), list = list(1))
  for (type in names(vectors)) {
    v <- vectors[[type]]
    for (n in c(0, 2, 3)) add(refused(rep_len(v, n), lengthMessage(n)))
    for (one in list(v, c(v, NA)[2])) {
      if (type %in% c("character", "list")) add(refused(one, typeMessage(type)))
      else add(converts(one, suppressWarnings(as.double(unlist(one)))))
    }
  }
  setClass("quorvaneBoxed", contains = "numeric", where = globalenv())
  on.exit(removeClass("quorvaneBoxed", where = globalenv()))
  add(converts(FALSE, 0), converts(as.raw(255), 255), converts(-7L, -7),
      converts(NA_integer_, NA_real_), converts(c(a = 0.25), 0.25),
      converts(matrix(0.25), 0.25), converts(structure(0.25, class = "foo", dim = c(1L, 1L)), 0.25),
      converts(factor("b", levels = c("a", "b")), 2), converts(as.Date("2026-12-21"), 20808),
      converts(methods::new("quorvaneBoxed", 2), 2), converts(NaN, NaN), converts(Inf, Inf),
      converts(-Inf, -Inf), converts(-0, -0), converts(.Machine$double.xmax, .Machine$double.xmax),
      refused(NULL, lengthMessage(0)), refused(numeric(), lengthMessage(0)),
      refused(c("a", "b"), lengthMessage(2)), refused(NA_character_, typeMessage("character")),
      refused(data.frame(a = 1), typeMessage("list")), refused(data.frame(a = 1, b = 2), lengthMessage(2)),
      refused(function(x) x, typeMessage("closure")), refused(sum, typeMessage("builtin")),
      refused(`if`, typeMessage("special")), refused(list2env(list(a = 1)), typeMessage("environment")),
      refused(new.env(), lengthMessage(0)),
      refused(list2env(list(a = 1, b = 2)), lengthMessage(2)), refused(quote(a), typeMessage("symbol")),
      refused(quote(f(x)), lengthMessage(2)), refused(pairlist(1), typeMessage("pairlist")),
      refused(pairlist(1, 2), lengthMessage(2)), refused(expression(1), typeMessage("expression")),
      refused(expression(1, 2), lengthMessage(2)), refused(methods::getClass("numeric"), typeMessage("S4")),
      refused(methods::new("externalptr"), typeMessage("externalptr")))
  rows
}

callWith <- function(fun, argList, i, value) {
  argList[i] <- list(value)
  do.call(fun, unname(argList), quote = TRUE)
}

test_that("each value converts to one double or raises the classed error", {
  # The glue converts every argument with the same code: the whole table at
  # the first position of each routine, and at every position a value that
  # converts (a fraction with an attribute, which a conversion to integer
  # or one that kept attributes would change) and one that is refused.
  conversions <- conversionTable()
  everywhere <- list(converts(c(a = 0.25), 0.25), refused("a", typeMessage("character")))
  positions <- list(findZ = as.list(unlist(worked)),
                    instabilityQuantile = as.list(unlist(workedStages)))
  for (fun in names(positions)) {
    valid <- positions[[fun]]
    for (i in seq_along(valid)) {
      for (row in if (i == 1L) conversions else everywhere) {
        label <- sprintf("%s, argument %d = a %s %s of length %d", fun, i,
                         typeof(row$value), class(row$value)[1], length(row$value))
        if (!is.null(row$message)) {
          cnd <- tryCatch(callWith(fun, valid, i, row$value), error = identity)
          expect_s3_class(cnd, c("Rcpp::not_compatible", "C++Error", "error", "condition"),
                          exact = TRUE)
          expect_identical(conditionMessage(cnd), row$message, label = label)
          expect_identical(names(cnd), c("message", "call", "cppstack"), label = label)
          expect_null(cnd$cppstack)
          expect_identical(conditionCall(cnd)[[1]], as.name(fun), label = label)
          next
        }
        got <- callWith(fun, valid, i, row$value)
        expect_true(is.double(got) && length(got) == 1 && is.null(attributes(got)),
                    label = label)
        expect_same_bits(got, callWith(fun, valid, i, row$double))
      }
    }
  }
})

test_that("refused calls keep no memory and leave R's stacks balanced", {
  child <- runR(c(
    "library(quorvane)",
    "bad <- list(NULL, 'a', list(1), c(1, 2), sum, quote(x), numeric())",
    "refuse <- function(k) for (v in bad) {",
    "  try(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, v), silent = TRUE)",
    "  try(instabilityQuantile(v, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, 1), silent = TRUE)",
    "}",
    "for (round in 1:2) {",
    "  before <- gc(full = TRUE)[, 1]",
    "  invisible(lapply(1:100, refuse))",
    "  after <- gc(full = TRUE)[, 1]",
    "}",
    "cat(sprintf('growth %.0f %.0f\\n', after[1] - before[1], after[2] - before[2]))",
    "x <- findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)",
    "cat(sprintf('value %.17g\\n', x))"
  ))
  outText <- child$stdout
  errText <- child$stderr
  expect_identical(child$status, 0L)
  expect_false(any(grepl("imbalance|unprotect|Warning", errText)), label = paste(errText, collapse = "\n"))
  growth <- as.numeric(strsplit(sub("growth ", "", grep("^growth", outText, value = TRUE)), " ")[[1]])
  # 1400 refused calls after as many to warm up, which leave no cell
  # behind: a leak of one cell in every fourth call would show (R's heap;
  # the C++ heap is valgrind's, in make check-native)
  expect_lt(growth[1], 350)
  expect_lt(growth[2], 350)
  expect_identical(grep("^value", outText, value = TRUE),
                   sprintf("value %.17g", atWorked(findZ)))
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

test_that("a library loaded into the global scope first cannot take the package's calls", {
  so <- buildLibrary("impostor", test_path("probe", c("impostor_c.c", "impostor.cpp")))
  skipUnbuilt(so, "the impostor library could not be built:")
  child <- runR(c(
    sprintf("dyn.load(%s, local = FALSE)", deparse(so)),
    "library(quorvane)",
    "cat(sprintf('%.17g', c(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1),",
    "  instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, 3))), sep = '\\n')"
  ))
  expect_identical(child$status, 0L, label = paste(child$stderr, collapse = "\n"))
  expect_identical(child$stdout, sprintf("%.17g", c(atWorked(findZ), atWorked(instabilityQuantile))))
})
