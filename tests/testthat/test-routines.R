# Subsets: valgrind, sanitizers
# What the library shows R: its routine table, no other way in, a random
# number scope around each call, and a new result vector every time.

test_that("the two routines are registered, and nothing else can be found", {
  routines <- getDLLRegisteredRoutines("quorvane")
  calls <- routines$.Call
  expect_identical(names(calls), c("_quorvane_findZ", "_quorvane_instabilityQuantile"))
  expect_identical(unname(vapply(calls, `[[`, 0L, "numParameters")), c(7L, 9L))
  expect_length(routines$.C, 0)
  expect_length(routines$.Fortran, 0)
  expect_length(routines$.External, 0)
  dll <- getLoadedDLLs()[["quorvane"]]
  expect_false(dll[["dynamicLookup"]])
  # the core's own symbols are exported from the library (the probe finds
  # them), yet R cannot look them up by name
  for (symbol in c("findZ", "distTail", "instabilityQuantile", "R_init_quorvane")) {
    expect_error(getNativeSymbolInfo(symbol, dll), "no such symbol", label = symbol)
  }
  # the installed headers declare the core; none of them looks symbols up
  expect_identical(list.files(system.file("include", package = "quorvane")),
                   "quorvane_types.h")
})

test_that("each function of the core's list is found in the library, with the reference's results", {
  dll <- probeDll()
  skipUnlessProbe(dll)
  # name and arity of each, from QUORVANE_CORE_FUNCTIONS (installed under
  # testing/, with the test code)
  listed <- .Call(getNativeSymbolInfo("probe_core_functions", dll))
  references <- coreReferences()
  expect_setequal(names(listed), names(references))
  for (name in names(listed)) {
    cases <- utils::head(references[[name]]$cases(), 200)
    expect_identical(ncol(cases), listed[[name]], label = name)
    got <- do.call(callNative, c(list(name), unname(as.list(cases))))
    expect_same_bits(got, do.call(references[[name]]$fun, cases), cases = cases)
  }
})

test_that("a call enters the random number scope, which saves .Random.seed", {
  had <- exists(".Random.seed", globalenv())
  old <- if (had) get(".Random.seed", globalenv())
  on.exit(if (had) assign(".Random.seed", old, globalenv()))
  for (call in list(quote(findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 11)),
                    quote(instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 11, 0)),
                    quote(findZ(1L, 0.3, 0.7, 0.2, 0.1, 0.5, 11)))) {
    suppressWarnings(rm(".Random.seed", envir = globalenv()))
    eval(call)
    expect_true(exists(".Random.seed", globalenv()), label = deparse(call))
  }
  # and leaves the stream where it was: no number is drawn
  set.seed(42)
  findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 11)
  after <- stats::runif(1)
  set.seed(42)
  expect_identical(after, stats::runif(1))
})

test_that("each call returns a new vector, and prints nothing", {
  expect_silent(a <- findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1))
  b <- findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)
  expect_same_bits(a, b)
  expect_false(sameObject(a, b))
  expect_silent(p <- instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, 1))
  again <- instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, 1)
  expect_false(sameObject(p, again))
  expect_false(sameObject(a, p))
})
