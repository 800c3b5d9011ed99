# The core's arithmetic in plain R, for comparison with the compiled library
# bit for bit. R performs one IEEE double operation per arithmetic call and
# uses the same C exp() and ceil(). The bound is the package's own
# boundArithmetic() (R/tailBound.R), the code behind tailBound(); the
# searches below are written here again, vectorised over cases so that
# thousands run in a fraction of a second. `exp` can be replaced by another
# platform's values (tools/platform.sh).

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
    tail <- boundArithmetic(p, a$offset, a$scale, a$shift, a$drift, a$step, a$span, exp)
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

# R on 32-bit x86 computes on the x87 unit: its products, quotients and
# sums can round twice, once to the unit's 64-bit significand and again to
# double, and then differ in their last bit from one double operation.
x87Arithmetic <- function() grepl("^i[3-6]86$", R.version$arch)

# Where R's arithmetic rounds twice (x87), the reference's +, -, * and /
# become single double operations from the probe, so that it still rounds
# every step as the core does. The bound's code is the package's own, run
# with those operators in scope.
if (x87Arithmetic()) {
  sse2 <- new.env(parent = environment())
  for (op in c("+", "-", "*", "/")) assign(op, sse2Operator(op), envir = sse2)
  boundArithmetic <- `environment<-`(boundArithmetic, sse2)
  findZRef <- `environment<-`(findZRef, sse2)
  instabilityQuantileRef <- `environment<-`(instabilityQuantileRef, sse2)
  rm(sse2, op)
}

# Equal bits: any NaN equals any NaN, and +0 differs from -0.
sameBits <- function(x, y) {
  (is.na(x) & is.na(y)) | (!is.na(x) & !is.na(y) & x == y & 1 / x == 1 / y)
}

# Fails on anything but two double vectors of one length, so that an empty
# or truncated result cannot pass for a match.
expect_same_bits <- function(object, expected, cases = NULL) {
  label <- paste(deparse(substitute(object), width.cutoff = 60L), collapse = " ")
  if (!is.double(object) || !is.double(expected) ||
      length(object) != length(expected)) {
    expect(FALSE, sprintf("%s is %s of length %d; expected %s of length %d",
                          label, typeof(object), length(object),
                          typeof(expected), length(expected)))
    return(invisible(object))
  }
  same <- sameBits(object, expected)
  bad <- which(!same)
  if (length(bad) && !is.null(cases)) {
    shown <- utils::head(bad, 5)
    print(cbind(cases[shown, , drop = FALSE], got = object[shown],
                want = expected[shown]), digits = 17)
  }
  expect(length(bad) == 0,
         sprintf("%s: %d of %d values differ in their bits; first at %s: %s, not %s",
                 label, length(bad), length(same), if (length(bad)) bad[1] else "-",
                 format(object[bad[1]], digits = 17),
                 format(expected[bad[1]], digits = 17)))
  invisible(object)
}

# The worked parameters, by name so that each function's order is explicit.
worked <- list(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 0.2,
               drift = 0.1, step = 0.5, span = 1.1)

workedStages <- c(worked[c("alpha", "offset", "scale", "drift", "step", "shift")],
                  list(spanSlope = 0.5, spanBase = 1.1, stages = 3))

# Calls fun with the worked values of its own arguments, those named in
# ... changed, passed by position in fun's own order, so that a test made
# through it tests that order too. The one helper for "the worked values
# with some arguments changed", whichever function is called.
atWorked <- function(fun, ...) {
  values <- utils::modifyList(c(workedStages, list(span = 1.1, z = 2)), list(...))
  keys <- intersect(names(formals(fun)), names(values))
  do.call(fun, unname(values[keys]))
}
