# The bound's arithmetic in plain R. Also sourced alone, outside the
# package, by tools/platform/reference.R: base R only, and nothing from
# the package's other files.

# The default exp(), bound once: base::exp as a default argument would be
# looked up again on every call.
baseExp <- base::exp

# The smallest positive double, a subnormal: the least tolerance a halving
# takes, so that a tolerance of 0 still has a logarithm for wideCuts().
smallestDouble <- 2^-1074

# The bound's arithmetic is written once, in these two functions: the part
# that does not depend on z (a set's shape), and the part at z. Every
# caller runs them: tailBound(), boundArithmetic() (the test suite's
# reference and the platform check, which passes another platform's
# exp()), and the stretch search's sideAt(). Each
# line is one double operation in the compiled core's order and grouping;
# do not simplify it.
boundShape <- function(offset, scale, shift, drift, step, span) {
  # steps stays a double: it may be huge, infinite, NaN or -0.
  steps <- ceiling(span / step)
  s2 <- step * scale
  c1 <- s2 - ((step * steps) * drift)
  s1 <- (scale + drift) * step
  w1 <- 2 * ((s1 * s1) * steps)
  c2 <- shift + (s2 - offset)
  w2 <- 2 * ((s2 * s2) * steps)
  list(steps = steps, c1 = c1, w1 = w1, c2 = c2, w2 = w2)
}

# The capped bound at z from a set's shape, or with `byTerm` its two terms
# (the second weighted). `exponential` is another platform's exp() (the
# platform check's), or NULL for R's: the byte compiler runs base exp()
# without a call. The stretch search drops a spike's term (`dropped` 1
# or 2, per element, or NULL for none): it is exactly 0 off its centre,
# where it is NaN, and its NaN points are rows of their own, so the other
# term is searched as if alone, with its bits.
boundAt <- function(z, shape, exponential = NULL, dropped = NULL, byTerm = FALSE) {
  d1 <- z - shape$c1
  # the square negated, then divided
  x1 <- (-(d1 * d1)) / shape$w1
  d2 <- z - shape$c2
  x2 <- (-(d2 * d2)) / shape$w2
  if (is.null(exponential)) {
    t1 <- exp(x1)
    t2 <- exp(x2)
  } else {
    t1 <- exponential(x1)
    t2 <- exponential(x2)
  }
  if (!is.null(dropped)) {
    t1[dropped == 1L] <- 0
    t2[dropped == 2L] <- 0
  }
  if (byTerm) return(list(first = t1, second = t2 * shape$steps))
  total <- (t2 * shape$steps) + t1
  # One test, 1 < total, caps: a NaN total stays NaN (NA in a logical index
  # skips that element). A single point under the cap skips the index.
  if (length(total) != 1L || is.na(total) || 1 < total) total[1 < total] <- 1
  total
}

# The bound in tailBound()'s argument order; with `byTerm`, the two terms
# and the set's shape.
boundArithmetic <- function(z, offset, scale, shift, drift, step, span,
                            exponential = baseExp, byTerm = FALSE, dropped = 0L) {
  shape <- boundShape(offset, scale, shift, drift, step, span)
  bound <- boundAt(z, shape, if (!identical(exponential, baseExp)) exponential,
                   if (!identical(dropped, 0L)) dropped, byTerm)
  if (byTerm) c(bound, shape) else bound
}

# The side of alpha a bound tests on, as findZ() tests a point: above unless
# it is at most alpha, so a NaN bound is above. Every caller uses this one
# test; alpha is never NaN here.
testsAbove <- function(bound, alpha) is.na(bound) | bound > alpha
