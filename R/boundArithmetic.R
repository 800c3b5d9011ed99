# The bound's arithmetic in plain R. Also sourced alone, outside the
# package, by tools/platform/reference.R: base R only, and nothing from
# the package's other files.

# The default exp(), bound once: base::exp as a default argument would be
# looked up again on every call.
baseExp <- base::exp

# The bound's arithmetic, written once and spliced into the functions that
# run it: tailBound()'s one-point path, where a call would cost as much as
# the arithmetic; boundArithmetic(), in tailBound()'s argument order, which
# tailBound()'s general path, exceedanceIntervals() (which asks for the
# terms), the test suite's reference and the platform check (which passes
# another platform's exp()) all run; and the stretch search's
# boundFromShape() and halveBound(), which take the part at z. Each line is
# one double operation in the compiled core's order and grouping; do not
# simplify it.
boundShape <- quote({
  # steps stays a double: it may be huge, infinite, NaN or -0.
  steps <- ceiling(span / step)
  s2 <- step * scale
  c1 <- s2 - ((step * steps) * drift)
  s1 <- (scale + drift) * step
  w1 <- 2 * ((s1 * s1) * steps)
  c2 <- shift + (s2 - offset)
  w2 <- 2 * ((s2 * s2) * steps)
})
# The terms at z: all that depends on z, so that a loop over points of one
# set computes the shape once (the same operations on the same operands).
boundTermsAt <- quote({
  d1 <- z - c1
  # the square negated, then divided
  t1 <- exp((-(d1 * d1)) / w1)
  d2 <- z - c2
  t2 <- exp((-(d2 * d2)) / w2)
})
boundTerms <- bquote({
  .(boundShape)
  .(boundTermsAt)
})
boundCapped <- quote({
  sum <- (t2 * steps) + t1
  # NA in a logical index skips that element, so a NaN sum stays NaN.
  sum[1 < sum] <- 1
  sum
})
boundArithmetic <- eval(bquote(function(z, offset, scale, shift, drift, step, span,
                                        exp = baseExp, terms = FALSE, without = 0L) {
  .(boundTerms)
  # The stretch search drops a zero-spread term (1 or 2, per element): it is
  # exactly 0 off its centre, where it is NaN, and its NaN points are rows
  # of their own, so the other term is searched as if alone, with its bits.
  if (!identical(without, 0L)) {
    t1[without == 1L] <- 0
    t2[without == 2L] <- 0
  }
  if (terms) {
    return(list(first = t1, second = t2 * steps, steps = steps,
                c1 = c1, w1 = w1, c2 = c2, w2 = w2))
  }
  .(boundCapped)
}))

# The side of alpha a bound tests on, as findZ() tests a point: above unless
# it is at most alpha, so a NaN bound is above. Every caller uses this one
# test; alpha is never NaN here.
testsAbove <- function(bound, alpha) is.na(bound) | bound > alpha

# The bound at points z of sets `at`, from the sets' shape (steps, c1,
# w1, c2, w2 as boundArithmetic(terms = TRUE) gives them): the same
# operations on the same operands as boundArithmetic(), so the same bits,
# without recomputing at every point what does not depend on z. A spike is
# left out where `without` (per set, or NULL for none) says.
boundFromShape <- eval(bquote(function(z, shape, at, without = NULL) {
  if (length(shape$steps) == 1L) {
    # one set: its scalars recycle, element for element the same operands
    steps <- shape$steps
    c1 <- shape$c1
    w1 <- shape$w1
    c2 <- shape$c2
    w2 <- shape$w2
  } else {
    steps <- shape$steps[at]
    c1 <- shape$c1[at]
    w1 <- shape$w1[at]
    c2 <- shape$c2[at]
    w2 <- shape$w2[at]
  }
  .(boundTermsAt)
  if (!is.null(without)) {
    without <- without[at]
    t1[without == 1L] <- 0
    t2[without == 2L] <- 0
  }
  .(boundCapped)
}))

# One bracket of one set's crossing halved one point at a time, as
# halveOne() halves it, with the bound's arithmetic at z spliced into the
# loop, from the set's shape as boundFromShape() takes it: there a call per
# point would cost as much as the arithmetic. A spike is left out as
# boundArithmetic()'s `without` leaves it; the side is testsAbove()'s, as
# scalars (a NaN sum is above, otherwise the capped bound against alpha).
# Returns c(lo, hi, halvings), halvings NA past `cap`.
halveBound <- eval(bquote(function(l, u, atLo, tol, cap, alpha, steps, c1, w1, c2, w2,
                                   without) {
  least <- if (tol < 2^-1074) 2^-1074 else tol
  halvings <- 0L
  wide <- TRUE
  repeat {
    z <- ((u - l) * 0.5) + l
    if (wide && !is.na(cut <- wideCut(l, u, least))) z <- cut else wide <- FALSE
    if (!(u - l > tol && z > l && z < u)) break
    halvings <- halvings + 1L
    if (halvings > cap) return(c(l, u, NA))
    .(boundTermsAt)
    if (without == 1L) t1 <- 0 else if (without == 2L) t2 <- 0
    sum <- (t2 * steps) + t1
    above <- is.na(sum) || (if (1 < sum) 1 else sum) > alpha
    if (above != atLo) u <- z else l <- z
  }
  c(l, u, halvings)
}))
