# Subsets: bits, valgrind, sanitizers
# The library against the R transcription, bit for bit, over edge values and
# a few thousand random cases of every kind (inst/testing/reference.R). Also run
# against builds made with fused multiply-add allowed (make test, stage fma).

test_that("distTail matches the reference bit for bit", {
  cases <- distTailCases()
  # where the bound is capped or underflows, a change in one term's last
  # bits cannot show; most cases must sit where both terms count
  expect_gt(mean(bothTermsMatter(cases)), 0.5)
  got <- do.call(distTailNative, cases)
  expect_same_bits(got, do.call(boundArithmetic, cases), cases = cases)
})

test_that("findZ matches the reference bit for bit", {
  cases <- findZCases()
  got <- do.call(mapply, c(list(FUN = findZ), cases))
  expect_same_bits(got, do.call(findZRef, cases)$z, cases = cases)
})

test_that("instabilityQuantile matches the reference bit for bit", {
  cases <- instabilityQuantileCases()
  got <- do.call(mapply, c(list(FUN = instabilityQuantile), cases))
  want <- do.call(instabilityQuantileRef, cases)
  expect_same_bits(got, want, cases = cases)
})
