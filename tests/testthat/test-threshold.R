test_that("threshold() is the last to of each set's own stretch frame, 0 without rows", {
  cases <- rbind(stretchCases(60, 31), extremeStretchCases(30, 32),
                 data.frame(alpha = c(0.05, 2, -1, 0.05, 0.05), offset = c(0.3, 0.3, 0.3, 0.3, 0),
                            scale = c(0.7, 0.7, 0.7, 0, 1), shift = c(40, 0.2, 0.2, 0.3, 1),
                            drift = c(0.1, 0.1, 0.1, 0.1, -1), step = c(0.5, 0.5, 0.5, 0.5, 1),
                            span = c(1.1, 1.1, 1.1, 1.1, 1)))
  got <- do.call(threshold, unname(as.list(cases)))
  expect_true(is.double(got) && is.null(attributes(got)) && length(got) == nrow(cases))
  each <- vapply(seq_len(nrow(cases)), function(i) {
    r <- do.call(exceedanceIntervals, unname(as.list(cases[i, ])))
    if (nrow(r)) r$to[nrow(r)] else 0
  }, 0)
  expect_same_bits(got, each, cases)
  n <- nrow(cases)
  expect_identical(got[n - 3:2], c(0, Inf))
  # recycled as tailBound() recycles; zero length gives numeric(0)
  expect_identical(threshold(0.05, 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1),
                   c(atWorked(threshold), atWorked(threshold, shift = 40)))
  expect_identical(threshold(numeric(0), 0.3, 0.7, 0.2, 0.1, 0.5, 1.1), numeric(0))
})

test_that("threshold()'s own search is the stretch search's last to, bit for bit", {
  # the suite's draws, the edge cases of the stretch tests, spikes on the
  # other term's edge, levels at and around 0 and 1, a dip at alpha, and
  # extremes of every argument
  worst <- utils::modifyList(worked, list(shift = 3.8214495776237549, drift = 0))
  edge <- exceedanceIntervals(0.05, 0, 0, Inf, -0.7, 0.5, 1.1)$to
  special <- rbind(
    data.frame(alpha = c(0, 1e-300, 5e-324, 0.999999, 1, 0.05, 0.05, 0.05, 0.05, 0.05),
               offset = c(0.3, 0.3, 0.3, 0.3, 0.3, 0, 0, -1e308, 0.3, 1.0841223569586873),
               scale = c(0.7, 0.7, 0.7, 0.7, 0.7, 1e-15, 1e-300, 1e-300, 0.7, 1.15e-15),
               shift = c(0.2, 0.2, 0.2, 0.2, 0.2, 1000, 5, 0, 1e308, 210202.0609744332),
               drift = c(0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, -0.77),
               step = c(0.5, 0.5, 0.5, 0.5, 0.5, 1, 0.5, 0.5, 0.5, 0.387649927170719),
               span = c(1.1, 1.1, 1.1, 1.1, 1.1, 1, 1.1, 1.1, 1.1, 292374.93315879867)),
    data.frame(alpha = 0.05, offset = 0, scale = 0, drift = -0.7, step = 0.5, span = 1.1,
               shift = c(edge, edge - 1e-11, edge + 1e-11, ceiling(edge * 2^36) * 2^-36,
                         5e-324, .Machine$double.xmax)),
    data.frame(alpha = 0.05, offset = 0, scale = 1e-14, drift = 0, step = 1, span = 1,
               shift = c(1e-13, 5e-12, 3e-11)),
    as.data.frame(worst),
    data.frame(alpha = c(0.05, 2), offset = 1e155, scale = 1e155, shift = 0, drift = 1e155,
               step = 1, span = 1),
    data.frame(alpha = c(1, 0.5), offset = 0, scale = 1e160, shift = 3, drift = -1e160,
               step = 1, span = 1),
    data.frame(alpha = 1e-5, offset = 0, scale = 10^-c(16, 20, 100, 158, 200), shift = 2,
               drift = 0.5, step = 1, span = 1),
    # a bump so wide that it is above alpha at the largest double, past
    # which no far point lies: Inf
    data.frame(alpha = 0.05, offset = 0, scale = 1e154, shift = .Machine$double.xmax - 1e154,
               drift = 0.1, step = 0.5, span = 1.1))
  cases <- rbind(stretchCases(3000, 61), extremeStretchCases(1500, 62), special)
  argList <- unname(as.list(cases))
  rows <- do.call(exceedanceIntervals, argList)
  last <- numeric(nrow(cases))
  final <- !duplicated(rows$set, fromLast = TRUE)
  last[rows$set[final]] <- rows$to[final]
  expect_same_bits(do.call(threshold, argList), last, cases)
  expect_identical(last[nrow(cases)], Inf)
  # and one set at a time, where the one-bracket loops halve
  few <- rbind(special, stretchCases(20, 63), extremeStretchCases(20, 64))
  one <- vapply(seq_len(nrow(few)), function(i) do.call(threshold, unname(as.list(few[i, ]))), 0)
  lastOne <- vapply(seq_len(nrow(few)), function(i) {
    r <- do.call(exceedanceIntervals, unname(as.list(few[i, ])))
    if (nrow(r)) r$to[nrow(r)] else 0
  }, 0)
  expect_same_bits(one, lastOne, few)
})

test_that("an NA or NaN set gives NA and the other sets are computed as if alone", {
  shift <- c(0.2, NA, 40, NaN, 150)
  span <- c(1.1, 1.1, 1.1, 1.1, 200)
  got <- threshold(0.05, 0.3, 0.7, shift, 0.1, 0.5, span)
  alone <- mapply(function(s, l) if (is.na(s)) NA_real_ else atWorked(threshold, shift = s, span = l),
                  shift, span)
  expect_identical(got, alone)
  rows <- exceedanceIntervals(0.05, 0.3, 0.7, shift, 0.1, 0.5, span)
  expect_identical(rows[rows$set %in% c(2L, 4L), c("from", "to")],
                   data.frame(from = c(NA_real_, NA), to = c(NA_real_, NA), row.names = c(2L, 5L)))
  expect_identical(rows$set, c(1L, 2L, 3L, 3L, 4L, 5L))
  # every argument's NA, and the chain's
  for (name in names(worked)) {
    argList <- worked
    argList[[name]] <- c(argList[[name]], NA)
    expect_identical(do.call(threshold, unname(argList)), c(atWorked(threshold), NA), label = name)
  }
  expect_identical(outerInstabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, c(0.2, NA), 0.5, 1.1, 3),
                   c(atWorked(outerInstabilityQuantile), NA))
  # a type error stops the call before any work, naming the argument
  expect_error(threshold(0.05, 0.3, 0.7, "1", 0.1, 0.5, 1.1), "^`shift` must be numeric")
  # a set the search cannot take is NaN, its position in the one warning,
  # across blocks
  withr::local_options(quorvane.blockSize = 2)
  expect_warning(got <- threshold(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, c(1, 1, 1, 1, 0)),
                 "^NaN for 1 parameter set .*\\(position 5\\)$")
  expect_identical(got, c(rep(atWorked(threshold, span = 1), 4), NaN))
})

test_that("results are the same whatever the block size", {
  cases <- rbind(stretchCases(40, 33), data.frame(alpha = 0.05, offset = 0.3, scale = 0.7,
                                                  shift = NA, drift = 0.1, step = 0.5, span = 1.1))
  argList <- unname(as.list(cases))
  whole <- list(do.call(threshold, argList), do.call(exceedanceIntervals, argList),
                outerInstabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, cases$shift, 0.5,
                                         cases$span, 2))
  for (size in c(1, 7, 1e9)) {
    withr::local_options(quorvane.blockSize = size)
    expect_identical(list(do.call(threshold, argList), do.call(exceedanceIntervals, argList),
                          outerInstabilityQuantile(0.05, 0.3, 0.7, 0.1, 0.5, cases$shift, 0.5,
                                                   cases$span, 2)),
                     whole, label = paste("block size", size))
  }
})

test_that("a sweep under a multisession plan is the sequential sweep, with progress", {
  skip_if_not_installed("future")
  skip_if_not_installed("progressr")
  cases <- stretchCases(200, 34)
  argList <- unname(as.list(cases))
  withr::local_options(quorvane.blockSize = 25)
  sequential <- do.call(threshold, argList)
  oplan <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(oplan), add = TRUE)
  steps <- 0
  progressr::with_progress({
    parallel <- withCallingHandlers(do.call(threshold, argList),
                                    progression = function(p) steps <<- steps + 1)
  }, handlers = progressr::handler_void(), enable = TRUE)
  expect_identical(parallel, sequential)
  expect_gte(steps, 8)
  expect_warning(rows <- do.call(exceedanceIntervals, argList), NA)
  future::plan(future::sequential)
  expect_identical(rows, do.call(exceedanceIntervals, argList))
})
