# An independent transcription of the arithmetic in plain R. R performs one
# IEEE double operation per arithmetic call and uses the same C exp() and
# ceil(), so it must agree with the library bit for bit. Vectorised over
# cases so that thousands of searches run in a fraction of a second. `exp`
# can be replaced by another platform's values (tools/platform.sh).

# The two terms of the bound, before they are added and capped.
tailTerms <- function(offset, z, scale, shift, drift, step, span, exp = base::exp) {
  steps <- ceiling(span / step)
  s2 <- step * scale
  c1 <- s2 - ((step * steps) * drift)
  s1 <- (scale + drift) * step
  w1 <- 2 * ((s1 * s1) * steps)
  d1 <- z - c1
  t1 <- exp((-(d1 * d1)) / w1)
  c2 <- shift + (s2 - offset)
  w2 <- 2 * ((s2 * s2) * steps)
  d2 <- z - c2
  t2 <- exp((-(d2 * d2)) / w2)
  list(first = t1, second = t2 * steps)
}

tailRef <- function(offset, z, scale, shift, drift, step, span, exp = base::exp) {
  terms <- tailTerms(offset, z, scale, shift, drift, step, span, exp)
  sum <- terms$second + terms$first
  capped <- !is.na(sum) & 1 < sum
  sum[capped] <- 1
  sum
}

recycle <- function(...) {
  args <- list(...)
  lapply(args, rep_len, length.out = max(lengths(args)))
}

# Returns the results and the number of tail evaluations of each search.
findZRef <- function(alpha, offset, scale, shift, drift, step, span, exp = base::exp) {
  args <- recycle(alpha = alpha, offset = offset, scale = scale, shift = shift,
                  drift = drift, step = step, span = span)
  n <- length(args$alpha)
  lower <- rep(0, n)
  upper <- rep(.Machine$double.xmax, n)
  point <- (args$span / args$step) * 0.5
  result <- rep(NA_real_, n)
  tests <- integer(n)
  active <- seq_len(n)
  while (length(active)) {
    a <- lapply(args, `[`, active)
    p <- point[active]
    tail <- tailRef(a$offset, p, a$scale, a$shift, a$drift, a$step, a$span, exp)
    pass <- !is.na(tail) & !is.na(a$alpha) & tail <= a$alpha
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
                                   spanSlope, spanBase, stages, exp = base::exp) {
  a <- recycle(alpha = alpha, offset = offset, scale = scale, drift = drift,
               step = step, shift = shift, spanSlope = spanSlope,
               spanBase = spanBase, stages = stages)
  sum <- rep(0, length(a$alpha))
  count <- 0
  repeat {
    k <- which(a$stages > count & count < 4294967295)
    if (!length(k)) break
    span <- (a$spanSlope[k] * sum[k]) + a$spanBase[k]
    sum[k] <- sum[k] + findZRef(a$alpha[k], a$offset[k], a$scale[k], a$shift[k],
                                a$drift[k], a$step[k], span, exp)$z
    count <- count + 1
  }
  sum
}

# Equal bits: any NaN equals any NaN, and +0 differs from -0.
sameBits <- function(x, y) {
  (is.na(x) & is.na(y)) | (!is.na(x) & !is.na(y) & x == y & 1 / x == 1 / y)
}

expect_same_bits <- function(object, expected, cases = NULL) {
  same <- sameBits(object, expected)
  bad <- which(!same)
  if (length(bad) && !is.null(cases)) {
    print(cbind(cases[bad[seq_len(min(5, length(bad)))], , drop = FALSE],
                got = object[bad][1:min(5, length(bad))],
                want = expected[bad][1:min(5, length(bad))]), digits = 17)
  }
  expect(length(bad) == 0,
         sprintf("%d of %d values differ in their bits; first at %s: %s, not %s",
                 length(bad), length(same), if (length(bad)) bad[1] else "-",
                 format(object[bad[1]], digits = 17),
                 format(expected[bad[1]], digits = 17)))
  invisible(object)
}

# The worked parameters, by name so that each function's order is explicit.
worked <- list(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 0.2,
               drift = 0.1, step = 0.5, span = 1.1)

callFindZ <- function(...) {
  a <- utils::modifyList(worked, list(...))
  findZ(a$alpha, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
}

callFindZRef <- function(...) {
  a <- utils::modifyList(worked, list(...))
  findZRef(a$alpha, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
}

workedStages <- c(worked[c("alpha", "offset", "scale", "drift", "step", "shift")],
                  list(spanSlope = 0.5, spanBase = 1.1, stages = 3))

callIQ <- function(fun = instabilityQuantile, ...) {
  a <- utils::modifyList(workedStages, list(...))
  fun(a$alpha, a$offset, a$scale, a$drift, a$step, a$shift,
      a$spanSlope, a$spanBase, a$stages)
}
