# Subsets: long
test_that("a stage count above its maximum runs exactly 4294967295 stages", {
  skip_if_not(identical(Sys.getenv("QUORVANE_LONG_TESTS"), "true"),
              "set QUORVANE_LONG_TESTS=true (make test-long) to run")
  # Each stage passes its first test and returns 2^-42 at once, so the sum
  # counts the stages exactly.
  z <- findZ(1, 0.3, 0.7, 0.2, 0.1, step = 1, span = 2^-40)
  expect_identical(z, 2^-42)
  # Inf, as any count past the maximum (2^32, say), takes the cap's path
  got <- instabilityQuantile(1, 0.3, 0.7, 0.1, 1, 0.2, spanSlope = 0,
                             spanBase = 2^-40, stages = Inf)
  expect_identical(got, 4294967295 * 2^-42)
})

test_that("a long vector ends the call with an R error and harms nothing", {
  skip_if_not(identical(Sys.getenv("QUORVANE_LONG_TESTS"), "true"),
              "set QUORVANE_LONG_TESTS=true (make test-long) to run")
  # R itself refuses the length of a long vector inside the conversion, so
  # this is R's error rather than the classed conversion error.
  # It still names the user's call, not the generated wrapper's.
  long <- raw(2^31)
  for (i in c(1, 7)) {
    argList <- as.list(unlist(worked))
    argList[[i]] <- quote(long)
    caller <- as.call(c(quote(findZ), unname(argList)))
    cnd <- tryCatch(eval(caller), error = identity)
    expect_match(conditionMessage(cnd), "long vectors not supported yet")
    expect_identical(class(cnd), c("simpleError", "error", "condition"))
    expect_identical(conditionCall(cnd), caller)
  }
  cnd <- tryCatch(instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, long),
                  error = identity)
  expect_identical(conditionCall(cnd),
                   quote(instabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, 0.2, 0.5, 1.1, long)))
  rm(long)
  expect_same_bits(atWorked(findZ), findZRef(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)$z)
})

test_that("exceedanceIntervals agrees with a brute-force scan on many more parameters", {
  skip_if_not(identical(Sys.getenv("QUORVANE_LONG_TESTS"), "true"),
              "set QUORVANE_LONG_TESTS=true (make test-long) to run")
  # five times the suite's own draws, with other seeds
  expect_sets_match(stretchCases(1500, 18))
  # tiny spreads, far centres and huge step counts
  expect_sets_match(extremeStretchCases(500, 19))
})
