# Runs the test suite against the installed quorvane and closes with one
# line, "LABEL: N passed, N failed, N skipped"; exits 1 on any failure.
#   Rscript tools/suite.R LABEL [SUBSET [DIR]]
# SUBSET is "all" (the default) or a name that test files list in a line
# "# Subsets: a, b" near their top: a new file joins a subset by saying so,
# with nothing to edit here. DIR is the tests folder (tests/testthat).
#   bits        the library against the reference, bit for bit: run on
#               every rebuilt library (fma.sh)
#   valgrind    nothing that parses a decimal constant into a value it
#               checks: valgrind's emulated long double changes some parses
#   sanitizers  the library's calls and values, for the -O0 sanitizer build
#   long        the slow cases; they run only with QUORVANE_LONG_TESTS=true
# With QUORVANE_EXPECT_LIB set, quorvane must be loaded from that library.
# With QUORVANE_STRICT=true (CI and make test set it, make quick by
# default) a skip fails the run unless its reason is on the short list of
# tools/strict-skips: a probe that does not build, say, must not pass as
# skipped. Elsewhere skips stay skips.
argv <- commandArgs(trailingOnly = TRUE)
label <- argv[1]
chosen <- if (length(argv) >= 2) argv[2] else "all"
testDir <- if (length(argv) >= 3) argv[3] else file.path("tests", "testthat")
stopifnot(!is.na(label), dir.exists(testDir))

files <- list.files(testDir, pattern = "^test-.*\\.R$")
topics <- sub("^test-(.*)\\.R$", "\\1", files)
if (chosen != "all") {
  tagged <- vapply(file.path(testDir, files), function(f) {
    textLine <- grep("^# Subsets:", readLines(f, n = 10, warn = FALSE), value = TRUE)
    chosen %in% trimws(strsplit(sub("^# Subsets:", "", textLine[1]), ",")[[1]])
  }, logical(1))
  if (!any(tagged)) stop("no test file is in the subset ", chosen)
  topics <- topics[tagged]
}

expected <- Sys.getenv("QUORVANE_EXPECT_LIB")
if (nzchar(expected) &&
    !startsWith(normalizePath(find.package("quorvane")), normalizePath(expected))) {
  stop("quorvane is loaded from ", find.package("quorvane"), ", not from ", expected)
}

# the exact topics, so that one file's name inside another's selects nothing;
# every failure listed (the summary reporter's default lists ten, then
# stops the run)
results <- testthat::test_dir(testDir, filter = paste0("^(", paste(topics, collapse = "|"), ")$"),
                              package = "quorvane", load_package = "installed",
                              reporter = testthat::SummaryReporter$new(max_reports = Inf),
                              stop_on_failure = FALSE)
r <- as.data.frame(results)
failed <- sum(r$failed) + sum(r$error)

if (identical(Sys.getenv("QUORVANE_STRICT"), "true")) {
  allowedSkips <- grep("^#", readLines(file.path("tools", "strict-skips")), value = TRUE,
                       invert = TRUE)
  for (test in results) {
    for (e in test$results) {
      if (!inherits(e, "expectation_skip")) next
      reason <- conditionMessage(e)
      if (any(vapply(allowedSkips, grepl, TRUE, reason, perl = TRUE))) next
      cat(sprintf("\nstrict: %s (%s) skipped, which a strict run does not allow:\n%s\n",
                  test$test, test$file, reason))
      failed <- failed + 1L
    }
  }
}
cat(sprintf("\n%s: %d passed, %d failed, %d skipped\n", label, sum(r$passed), failed,
            sum(r$skipped)))
quit(status = if (failed > 0) 1 else 0)
