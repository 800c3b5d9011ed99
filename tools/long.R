# The slow cases of test-long.R, with a closing count in the form CI reads.
Sys.setenv(QUORVANE_LONG_TESTS = "true")
started <- Sys.time()
r <- as.data.frame(testthat::test_file("tests/testthat/test-long.R", package = "quorvane",
                                       load_package = "installed", reporter = "summary",
                                       stop_on_failure = TRUE))
cat(sprintf("\nlong: %d passed, %d failed, %d skipped (%.0f s)\n", sum(r$passed),
            sum(r$failed), sum(r$skipped),
            as.numeric(difftime(Sys.time(), started, units = "secs"))))
