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

test_that("the bound's every operation reaches the operators of the x87 reference's scope", {
  counted <- 0L
  counting <- sapply(c("+", "-", "*", "/"), function(op) {
    rOperator <- match.fun(op)
    function(e1, e2) {
      counted <<- counted + 1L
      if (missing(e2)) rOperator(e1) else rOperator(e1, e2)
    }
  }, simplify = FALSE)
  scope <- boundScope(counting)
  got <- scope$boundArithmetic(2, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)
  expect_same_bits(got, tailBound(2, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1))
  # the core's 25: 15 for the shape, 10 at z
  expect_identical(counted, 25L)
})
