# The core's arithmetic in plain R, for comparison with the compiled library
# bit for bit, and the cases compared. R performs one IEEE double operation
# per arithmetic call and uses the same C exp() and ceil(). The bound is the
# package's own boundArithmetic() (R/boundArithmetic.R), the code behind
# tailBound(), which whoever sources this file has in scope; the searches
# below are written here again, vectorised over cases so that thousands run
# in a fraction of a second. `exp` can be replaced by another platform's
# values.
#
# Read by the test suite (tests/testthat/helper-reference.R, from the
# installed package) and by the platform stage (tools/platform/reference.R,
# from the source tree): so it uses base R, stats and withr only.

recycle <- function(...) {
  argList <- list(...)
  lapply(argList, rep_len, length.out = max(lengths(argList)))
}

# Returns the results and the number of tail evaluations of each search.
findZRef <- function(alpha, offset, scale, shift, drift, step, span, exponential = base::exp) {
  argList <- recycle(alpha = alpha, offset = offset, scale = scale, shift = shift,
                     drift = drift, step = step, span = span)
  n <- length(argList$alpha)
  lower <- rep(0, n)
  upper <- rep(.Machine$double.xmax, n)
  point <- (argList$span / argList$step) * 0.5
  result <- rep(NA_real_, n)
  tests <- integer(n)
  active <- seq_len(n)
  while (length(active)) {
    a <- lapply(argList, `[`, active)
    p <- point[active]
    capped <- boundArithmetic(p, a$offset, a$scale, a$shift, a$drift, a$step, a$span, exponential)
    pass <- !is.na(capped) & !is.na(a$alpha) & capped <= a$alpha
    upper[active[pass]] <- p[pass]
    lower[active[!pass]] <- p[!pass]
    lo <- lower[active]
    nxt <- ((upper[active] - lo) * 0.5) + lo
    tests[active] <- tests[active] + 1L
    d <- abs(p - nxt)
    more <- !is.na(d) & d > 1e-10
    result[active[!more]] <- nxt[!more]
    point[active] <- nxt
    active <- active[more]
  }
  list(z = result, tests = tests)
}

# Vectorised over cases: stage k of every case that has one runs together.
instabilityQuantileRef <- function(alpha, offset, scale, drift, step, shift,
                                   spanSlope, spanBase, stages, exponential = base::exp) {
  a <- recycle(alpha = alpha, offset = offset, scale = scale, drift = drift,
               step = step, shift = shift, spanSlope = spanSlope,
               spanBase = spanBase, stages = stages)
  total <- rep(0, length(a$alpha))
  count <- 0
  repeat {
    k <- which(a$stages > count & count < 4294967295)
    if (!length(k)) break
    span <- (a$spanSlope[k] * total[k]) + a$spanBase[k]
    total[k] <- total[k] + findZRef(a$alpha[k], a$offset[k], a$scale[k], a$shift[k],
                                    a$drift[k], a$step[k], span, exponential)$z
    count <- count + 1
  }
  total
}

# Equal bits: any NaN equals any NaN, and +0 differs from -0.
sameBits <- function(x, y) {
  (is.na(x) & is.na(y)) | (!is.na(x) & !is.na(y) & x == y & 1 / x == 1 / y)
}

# The case tables.

specials <- c(0, -0, Inf, -Inf, NaN, NA, 1e-320, -1e-320, 1e-300, 1e300,
              -1e300, .Machine$double.xmax, 2^52, 1, -1, 0.5, 2)

# What a search returns when every test fails: the lower bound climbs to
# the double just below DBL_MAX.
maxBelow <- 1.7976931348623155e308

# Mostly ordinary values, with zeros, infinities, NaN, NA, tiny and huge
# magnitudes and sign changes mixed in.
draw <- function(n, lo, hi, special = 0.12) {
  x <- stats::runif(n, lo, hi)
  k <- stats::runif(n) < special
  x[k] <- sample(specials, sum(k), replace = TRUE)
  x
}

# Cases where the bound lies strictly between 0 and 1 and each term is at
# least a sixteenth of the other, so that a change in the last bits of
# either term shows in the sum. Drawn from ordinary parameters with z
# spread over both centres, and kept when they qualify.
interiorTailCases <- function(n) {
  pool <- 8 * n
  p <- data.frame(offset = stats::runif(pool, -2, 2), z = 0,
                  scale = stats::runif(pool, 0.05, 3), shift = stats::runif(pool, -2, 2),
                  drift = stats::runif(pool, -1, 1), step = stats::runif(pool, 0.01, 2),
                  span = stats::runif(pool, 0.01, 50))
  steps <- ceiling(p$span / p$step)
  s2 <- p$step * p$scale
  c1 <- s2 - p$step * steps * p$drift
  c2 <- p$shift + s2 - p$offset
  width <- 4 * sqrt(steps) * pmax(abs((p$scale + p$drift) * p$step), abs(s2))
  p$z <- stats::runif(pool, pmin(c1, c2) - width, pmax(c1, c2) + width)
  keep <- which(bothTermsMatter(p))
  stopifnot(length(keep) >= n)
  p[keep[seq_len(n)], ]
}

bothTermsMatter <- function(cases) {
  parts <- do.call(boundArithmetic, c(cases, byTerm = TRUE))
  total <- parts$second + parts$first
  !is.na(total) & total > 0 & total < 1 & pmin(parts$first, parts$second) >= total / 16
}

distTailCases <- function() {
  random <- withr::with_seed(1, {
    n <- 4000
    rbind(interiorTailCases(16000),
          data.frame(offset = draw(n, -2, 2), z = draw(n, -5, 20),
                     scale = draw(n, -0.5, 3), shift = draw(n, -2, 2),
                     drift = draw(n, -1, 1), step = draw(n, -1, 2),
                     span = draw(n, -10, 50)))
  })
  edge <- expand.grid(offset = c(0.3, -0, Inf, NaN), z = c(2, 0.25, 0.2, -Inf),
                      scale = c(0.7, 0, -0.1, 1e200), shift = c(0.2, -Inf),
                      drift = c(0.1, -0.7, Inf), step = c(0.5, -0, 1e-10, -2),
                      span = c(1.1, 0, -7, 1e308, 2^52))
  rbind(random, edge)
}

# Levels taken from the bound at interior points, so that most searches
# cross alpha where both terms matter.
findZCases <- function() {
  random <- withr::with_seed(2, {
    n <- 600
    inner <- interiorTailCases(2400)
    rbind(data.frame(alpha = do.call(boundArithmetic, inner), inner[c("offset", "scale", "shift",
                                                               "drift", "step", "span")]),
          data.frame(alpha = draw(n, 0, 0.5), offset = draw(n, -2, 2),
                     scale = draw(n, 0, 3), shift = draw(n, -2, 2),
                     drift = draw(n, -1, 1), step = draw(n, -1, 2),
                     span = draw(n, -10, 1e4)))
  })
  edge <- expand.grid(alpha = c(0.05, 1, NaN, -0.5), offset = 0.3, scale = 0.7,
                      shift = 0.2, drift = 0.1, step = c(0.5, Inf, -1),
                      span = c(1.1, 11, 1e6, -1.1, 0, -0, 1e300, -2e292))
  rbind(random, edge)
}

instabilityQuantileCases <- function() {
  withr::with_seed(3, {
    n <- 150
    data.frame(alpha = draw(n, 0, 0.5, 0.05), offset = draw(n, -2, 2, 0.05),
               scale = draw(n, 0, 3, 0.05), drift = draw(n, -1, 1, 0.05),
               step = draw(n, 0, 2, 0.05), shift = draw(n, -2, 2, 0.05),
               spanSlope = draw(n, -1, 2, 0.05), spanBase = draw(n, -5, 20, 0.05),
               stages = sample(c(-1, 0, 0.5, 1, 2, 3.5, 5, NaN), n, replace = TRUE))
  })
}

# Each core function's reference and cases, by its name in the one list of
# them (QUORVANE_CORE_FUNCTIONS, inst/testing/quorvane_core_functions.h); `search`
# marks those whose result is a point found, not a value of the bound.
coreReferences <- function() {
  list(distTail = list(fun = boundArithmetic, cases = distTailCases, search = FALSE),
       findZ = list(fun = function(...) findZRef(...)$z, cases = findZCases, search = TRUE),
       instabilityQuantile = list(fun = instabilityQuantileRef, cases = instabilityQuantileCases,
                                  search = TRUE))
}
