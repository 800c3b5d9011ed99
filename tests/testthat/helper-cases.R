# The case tables compared with the reference, here and in the arm64 check
# (tools/arm64.sh), which sources this file outside testthat.

specials <- c(0, -0, Inf, -Inf, NaN, NA, 1e-320, -1e-320, 1e-300, 1e300,
              -1e300, .Machine$double.xmax, 2^52, 1, -1, 0.5, 2)

# Mostly ordinary values, with zeros, infinities, NaN, NA, tiny and huge
# magnitudes and sign changes mixed in.
draw <- function(n, lo, hi, special = 0.12) {
  x <- stats::runif(n, lo, hi)
  k <- stats::runif(n) < special
  x[k] <- sample(specials, sum(k), replace = TRUE)
  x
}

# Draws from a fixed seed and leaves the caller's random stream as it was.
withSeed <- function(seed, code) {
  old <- if (exists(".Random.seed", globalenv())) get(".Random.seed", globalenv())
  on.exit(if (is.null(old)) rm(".Random.seed", envir = globalenv())
          else assign(".Random.seed", old, globalenv()))
  set.seed(seed)
  code
}

distTailCases <- function() {
  random <- withSeed(1, {
    n <- 20000
    data.frame(offset = draw(n, -2, 2), z = draw(n, -5, 20),
               scale = draw(n, -0.5, 3), shift = draw(n, -2, 2),
               drift = draw(n, -1, 1), step = draw(n, -1, 2),
               span = draw(n, -10, 50))
  })
  edge <- expand.grid(offset = c(0.3, -0, Inf, NaN), z = c(2, 0.25, 0.2, -Inf),
                      scale = c(0.7, 0, -0.1, 1e200), shift = c(0.2, -Inf),
                      drift = c(0.1, -0.7, Inf), step = c(0.5, -0, 1e-10, -2),
                      span = c(1.1, 0, -7, 1e308, 2^52))
  rbind(random, edge)
}

findZCases <- function() {
  random <- withSeed(2, {
    n <- 3000
    data.frame(alpha = draw(n, 0, 0.5), offset = draw(n, -2, 2),
               scale = draw(n, 0, 3), shift = draw(n, -2, 2),
               drift = draw(n, -1, 1), step = draw(n, -1, 2),
               span = draw(n, -10, 1e4))
  })
  edge <- expand.grid(alpha = c(0.05, 1, NaN, -0.5), offset = 0.3, scale = 0.7,
                      shift = 0.2, drift = 0.1, step = c(0.5, Inf, -1),
                      span = c(1.1, 11, 1e6, -1.1, 0, -0, 1e300, -2e292))
  rbind(random, edge)
}

instabilityQuantileCases <- function() {
  withSeed(3, {
    n <- 150
    data.frame(alpha = draw(n, 0, 0.5, 0.05), offset = draw(n, -2, 2, 0.05),
               scale = draw(n, 0, 3, 0.05), drift = draw(n, -1, 1, 0.05),
               step = draw(n, 0, 2, 0.05), shift = draw(n, -2, 2, 0.05),
               spanSlope = draw(n, -1, 2, 0.05), spanBase = draw(n, -5, 20, 0.05),
               stages = sample(c(-1, 0, 0.5, 1, 2, 3.5, 5, NaN), n, replace = TRUE))
  })
}
