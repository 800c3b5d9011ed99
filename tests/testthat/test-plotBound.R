test_that("the picture holds every stretch and marks findZ()'s point and the threshold", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (case in list(list(), list(shift = 40), list(shift = 150, span = 200),
                    list(alpha = 0), list(alpha = 2), list(scale = 0, shift = 0.3))) {
    a <- utils::modifyList(worked, case)
    drawn <- withVisible(do.call(plotBound, a))
    expect_false(drawn$visible)
    got <- drawn$value
    s <- do.call(exceedanceIntervals, unname(a))
    label <- deparse(case)
    expect_identical(got$stretches, s, label = label)
    expect_identical(got$findZ, do.call(atWorked, c(list(findZ), case)), label = label)
    expect_identical(got$threshold, if (nrow(s)) max(s$to) else 0, label = label)
    # every stretch, the point and the threshold in the range drawn
    expect_true(max(got$z) > max(c(s$to, got$findZ, got$threshold)), label = label)
    expect_identical(got$bound, do.call(tailBound, c(list(got$z), a[-1])), label = label)
  }
  # a NaN bound at 0 (a zero spread centred there) is shaded, to 0.062
  spike <- plotBound(0.05, 0.3, 0, 0.3, 0.1, 0.5, 1.1)
  expect_equal(spike$threshold, 0.0619810937, tolerance = 1e-9)
  expect_error(plotBound(0.05, 0.3, 0.7, NA, 0.1, 0.5, 1.1), "^`shift` must not be NA or NaN$")
  expect_error(plotBound(0.05, 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1),
               "^`shift` must be one number")
})
