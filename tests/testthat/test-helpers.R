# The bit-for-bit helper carries every reference comparison, so an empty,
# short or retyped result must fail it.

test_that("expect_same_bits fails on a length, type or emptiness mismatch", {
  mismatches <- list(
    list(numeric(0), c(1, 2, 3)), list(NULL, 5), list(1, numeric(0)),
    list(c(1, 2), 1), list(1L, 1), list(TRUE, 1), list(list(1), 1),
    list(c(1, NA), c(1, 2)), list(0, -0), list(NaN, 1)
  )
  for (m in mismatches) {
    expect_failure(expect_same_bits(m[[1]], m[[2]]))
  }
  expect_success(expect_same_bits(c(1, NaN, -0), c(1, NA, -0)))
  expect_success(expect_same_bits(numeric(0), numeric(0)))
})
