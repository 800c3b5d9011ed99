# Benchmarks, printed and never asserted: the cost of one findZ() call from
# R for searches of 1,058, 37 and 54 tests, its cost per test, the same
# steps written in plain R, the library's core against a plain C++ loop,
# and the exported functions against a bare .Call of their routines.
# Run with `make bench` from the package root.
suppressPackageStartupMessages(library(quorvane))

# The arithmetic of findZ in plain R, one scalar at a time.
findZPlainR <- function(alpha, offset, scale, shift, drift, step, span) {
  lower <- 0
  upper <- .Machine$double.xmax
  point <- (span / step) * 0.5
  repeat {
    steps <- ceiling(span / step)
    s2 <- step * scale
    c1 <- s2 - ((step * steps) * drift)
    s1 <- (scale + drift) * step
    d1 <- point - c1
    t1 <- exp((-(d1 * d1)) / (2 * ((s1 * s1) * steps)))
    d2 <- point - (shift + (s2 - offset))
    t2 <- exp((-(d2 * d2)) / (2 * ((s2 * s2) * steps)))
    total <- (t2 * steps) + t1
    capped <- if (!is.na(total) && 1 < total) 1 else total
    if (!is.na(capped) && capped <= alpha) upper <- point else lower <- point
    nxt <- ((upper - lower) * 0.5) + lower
    d <- abs(point - nxt)
    if (is.na(d) || !(d > 1e-10)) return(nxt)
    point <- nxt
  }
}

# Median seconds per evaluation of expr.
timeIt <- function(expr, env = parent.frame()) {
  expr <- substitute(expr)
  f <- eval(call("function", NULL, expr), env)
  if (requireNamespace("bench", quietly = TRUE)) {
    as.numeric(stats::median(bench::mark(f(), min_time = 0.3, check = FALSE,
                                         time_unit = "s")$time[[1]]))
  } else {
    n <- 1L
    repeat {
      took <- system.time(for (i in seq_len(n)) f())[["elapsed"]]
      if (took > 0.3) return(took / n)
      n <- n * 4L
    }
  }
}

# The test suite's builder; the core's list of functions and its look-up
# (quorvane_core_functions.h) are installed with the package's test code.
source(file.path("inst", "testing", "library.R"))
coreTimes <- local({
  so <- buildLibrary("core_loop", file.path("bench", "core_loop.cpp"))
  if (!is.character(so)) {
    function(argList) c(NA, NA)
  } else {
    dll <- dyn.load(so)
    libDir <- getLoadedDLLs()[["quorvane"]][["path"]]
    function(argList) .Call(getNativeSymbolInfo("bench_core", dll), libDir, argList, 20000L)
  }
})

# the worked values (inst/worked.dcf); the spans are the bench's own
w <- quorvane:::workedValues()
worked <- unlist(w[c("alpha", "offset", "scale", "shift", "drift", "step")])
searches <- data.frame(span = c(1.1, 11, 1e6), tests = c(1058, 37, 54))

rows <- lapply(seq_len(nrow(searches)), function(i) {
  span <- searches$span[i]
  a <- unname(c(worked, span = span))
  stopifnot(identical(findZPlainR(a[1], a[2], a[3], a[4], a[5], a[6], a[7]),
                      findZ(a[1], a[2], a[3], a[4], a[5], a[6], a[7])))
  r <- timeIt(findZ(w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, span))
  plain <- timeIt(findZPlainR(w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, span))
  core <- coreTimes(a)
  data.frame(
    tests = searches$tests[i], span = span,
    `findZ() us` = r * 1e6,
    `ns per test` = r * 1e9 / searches$tests[i],
    `plain R us` = plain * 1e6,
    `R speed-up` = sprintf("%.0f times faster", plain / r),
    `core ns` = core[1], `plain C++ ns` = core[2],
    `core / plain` = core[1] / core[2],
    `R call overhead us` = r * 1e6 - core[1] / 1e3,
    check.names = FALSE)
})
searchTable <- do.call(rbind, rows)
cat(sprintf("quorvane %s, R %s, timing with %s\n\n", utils::packageVersion("quorvane"),
            getRversion(), if (requireNamespace("bench", quietly = TRUE)) "bench" else "system.time"))
print(format(searchTable, digits = 3), row.names = FALSE)

# The exported functions against a bare .Call of the routine, measured side
# by side: rounds alternate, and the fastest of each is kept, so a burst of
# load on the machine does not land on one side only.
loopTime <- function(f, n) {
  system.time(for (i in seq_len(n)) f())[["elapsed"]] / n
}
sideBySide <- function(wrapped, bare, n, rounds = 7) {
  timed <- replicate(rounds, c(loopTime(wrapped, n), loopTime(bare, n)))
  apply(timed, 1, min)
}
findZRoutine <- get("_quorvane_findZ", asNamespace("quorvane"))
stagesRoutine <- get("_quorvane_instabilityQuantile", asNamespace("quorvane"))
calls <- list(
  list(what = "findZ(), 1058 tests", n = 2e4,
       wrapped = function() findZ(w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, 1.1),
       bare = function() .Call(findZRoutine, w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, 1.1)),
  list(what = "findZ(), 37 tests", n = 2e5,
       wrapped = function() findZ(w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, 11),
       bare = function() .Call(findZRoutine, w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, 11)),
  list(what = "instabilityQuantile(), 3 stages", n = 1e4,
       wrapped = function() instabilityQuantile(w$alpha, w$offset, w$scale, w$drift, w$step, w$shift, w$spanSlope, w$spanBase, 3),
       bare = function() .Call(stagesRoutine, w$alpha, w$offset, w$scale, w$drift, w$step, w$shift, w$spanSlope, w$spanBase, 3)),
  list(what = "instabilityQuantile(), 1 stage of 37 tests", n = 2e5,
       wrapped = function() instabilityQuantile(w$alpha, w$offset, w$scale, w$drift, w$step, w$shift, w$spanSlope, 11, 1),
       bare = function() .Call(stagesRoutine, w$alpha, w$offset, w$scale, w$drift, w$step, w$shift, w$spanSlope, 11, 1))
)
wrappers <- do.call(rbind, lapply(calls, function(k) {
  secs <- sideBySide(k$wrapped, k$bare, k$n)
  data.frame(call = k$what, `exported us` = secs[1] * 1e6, `bare .Call us` = secs[2] * 1e6,
             `ratio` = secs[1] / secs[2], `above bare us` = (secs[1] - secs[2]) * 1e6,
             check.names = FALSE)
}))
cat("\nExported function against a bare .Call of its routine (fastest of 7 rounds):\n\n")
print(format(wrappers, digits = 3), row.names = FALSE)

# tailBound() at one point, and exceedanceIntervals() on the three known
# cases, against the searches they stand beside.
timedStretches <- function(what, argList, n = 2e3) {
  list(what = paste0("exceedanceIntervals(), ", what), n = n,
       f = function() do.call(exceedanceIntervals, argList),
       than = "findZ(), 1058 tests",
       g = function() findZ(w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, 1.1))
}
at <- function(...) {
  a <- w[c("alpha", "offset", "scale", "shift", "drift", "step", "span")]
  a[names(list(...))] <- list(...)
  a
}
against <- list(
  list(what = "tailBound(), one point", n = 2e5,
       f = function() tailBound(2, w$offset, w$scale, w$shift, w$drift, w$step, 11),
       than = "findZ(), 37 tests",
       g = function() findZ(w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, 11)),
  timedStretches("worked values", at()),
  timedStretches("shift = 40", at(shift = 40)),
  timedStretches("shift = 150, span = 200", at(shift = 150, span = 200)),
  # far bumps: crossings to neighbouring doubles, no guess inside
  timedStretches("shift = 1e308", at(shift = 1e308)),
  timedStretches("tiny spread, shift = 1000", at(offset = 0, scale = 1e-15, shift = 1000,
                                                step = 1, span = 1)),
  timedStretches("dip at alpha", at(shift = 3.8214495776237549, drift = 0)),
  # the slowest known: a dip that only touches alpha, where Newton's iterations
  # leave the centres' span, so that every search for the minimum runs,
  # the last to neighbouring doubles, and three of the four crossings are
  # not where one term alone puts them
  timedStretches("dip touching alpha, no witness", list(
    alpha = 0.76959816760557898, offset = -0.14395133964717388, scale = 0.18983492091916759,
    shift = 0.70879078935831785, drift = -0.84256209866143761, step = 0.12611665304284544,
    span = 1.5593287988701956)),
  # many sets in one call against findZ() once per set
  list(what = "exceedanceIntervals(), 10,000 sets in one call", n = 1,
       f = local({
         s <- withr::with_seed(7, list(0.05, stats::runif(1e4, -2, 2), stats::runif(1e4, 0.05, 3),
                                       stats::runif(1e4, -5, 200), stats::runif(1e4, -1, 1),
                                       stats::runif(1e4, 0.05, 2), stats::runif(1e4, 0.1, 300)))
         sweepSets <<- s
         function() do.call(exceedanceIntervals, s)
       }),
       than = "mapply(findZ) over the same sets",
       g = function() do.call(mapply, c(list(findZ), sweepSets)))
)
beside <- do.call(rbind, lapply(against, function(k) {
  secs <- sideBySide(k$f, k$g, k$n)
  # the search's own counts, which do not move with the machine
  counts <- quorvane:::costOf(k$f)
  data.frame(call = k$what, us = secs[1] * 1e6, against = k$than,
             `against us` = secs[2] * 1e6, ratio = secs[1] / secs[2],
             `side calls` = counts$sideCalls, halvings = counts$halvingPasses,
             `longest bracket` = counts$longestBracket, check.names = FALSE)
}))
cat("\nThe R functions against the searches they stand beside (fastest of 7 rounds),",
    "with the stretch search's counts (side calls, halving passes, the most halvings of one bracket):\n\n")
print(format(beside, digits = 3), row.names = FALSE)

# threshold() on many random ordinary sets, side by side in one run with
# what it stands beside: a competent user's own vectorised bisection, this
# release's threshold() (the last `to` of exceedanceIntervals(), which runs
# the whole stretch search), and findZ() once per set; with the count of
# sets whose threshold() is bit for bit that last `to`.
# QUORVANE_BENCH_THRESHOLD_SETS=1e5 runs fewer.

# The user's threshold: right of the right-most centre the bound only
# falls, and the centre tests above any alpha below 1, so the threshold is
# the one crossing there. Bisect [right-most centre (or 0), a point past
# both bumps] for every set at once, the sets still open narrowed
# together (their parameters subset as they close), each to 1e-10.
userThreshold <- function(alpha, offset, scale, shift, drift, step, span) {
  steps <- ceiling(span / step)
  s2 <- step * scale
  s1 <- (scale + drift) * step
  c1 <- s2 - step * steps * drift
  c2 <- shift + s2 - offset
  w1 <- 2 * s1^2 * steps
  w2 <- 2 * s2^2 * steps
  lo <- pmax(c1, c2, 0)
  hi <- pmax(c1 + sqrt(w1 * log(2 / alpha)), c2 + sqrt(w2 * log(2 * steps / alpha))) + 1
  bound <- function(z) pmin(1, exp(-(z - c1)^2 / w1) + steps * exp(-(z - c2)^2 / w2))
  out <- numeric(length(lo))
  pending <- which(bound(lo) > alpha)
  c1 <- c1[pending]
  c2 <- c2[pending]
  w1 <- w1[pending]
  w2 <- w2[pending]
  steps <- steps[pending]
  level <- alpha[pending]
  l <- lo[pending]
  u <- hi[pending]
  while (length(pending)) {
    mid <- (l + u) * 0.5
    above <- bound(mid) > level
    l[above] <- mid[above]
    u[!above] <- mid[!above]
    done <- u - l <= 1e-10
    if (any(done)) {
      out[pending[done]] <- u[done]
      keep <- !done
      pending <- pending[keep]
      l <- l[keep]
      u <- u[keep]
      level <- level[keep]
      c1 <- c1[keep]
      c2 <- c2[keep]
      w1 <- w1[keep]
      w2 <- w2[keep]
      steps <- steps[keep]
    }
  }
  out
}

nSets <- as.numeric(Sys.getenv("QUORVANE_BENCH_THRESHOLD_SETS", "1e6"))
ordinary <- withr::with_seed(11, list(
  alpha = 10^stats::runif(nSets, -6, -0.3), offset = stats::runif(nSets, -2, 2),
  scale = stats::runif(nSets, 0.05, 3), shift = stats::runif(nSets, -5, 200),
  drift = stats::runif(nSets, -1, 1), step = stats::runif(nSets, 0.05, 2),
  span = stats::runif(nSets, 0.1, 300)))
oArgs <- unname(ordinary)
# equal bits: NaN equals NaN, +0 differs from -0
sameBits <- function(x, y) {
  (is.na(x) & is.na(y)) | (!is.na(x) & !is.na(y) & x == y & 1 / x == 1 / y)
}
lastTo <- function() {
  rows <- do.call(exceedanceIntervals, oArgs)
  edge <- numeric(nSets)
  final <- !duplicated(rows$set, fromLast = TRUE)
  edge[rows$set[final]] <- rows$to[final]
  edge
}
# three rounds, each function once a round, the fastest of each kept
elapsed <- function(f) {
  invisible(gc())
  system.time(value <<- f())[["elapsed"]]
}
times <- replicate(3, c(
  threshold = elapsed(function() do.call(threshold, oArgs)),
  user = elapsed(function() do.call(userThreshold, oArgs)),
  release = elapsed(lastTo)))
best <- apply(times, 1, min)
own <- do.call(threshold, oArgs)
release <- lastTo()
user <- do.call(userThreshold, oArgs)
# findZ() once per set, on a sample, and the long search of 1,058 tests
drawn <- seq_len(min(nSets, 1e4))
perFindZ <- system.time(do.call(mapply, c(list(findZ), lapply(ordinary, `[`, drawn))))[[3]] /
  length(drawn)
longSearch <- timeIt(findZ(w$alpha, w$offset, w$scale, w$shift, w$drift, w$step, 1.1))
perSet <- best[["threshold"]] / nSets
cat(sprintf("\nthreshold() on %.0f random ordinary sets (fastest of 3 rounds, side by side):\n",
            nSets))
print(format(data.frame(
  what = c("threshold()", "user's vectorised bisection", "this release's threshold() (last to of exceedanceIntervals())"),
  seconds = unname(best[c("threshold", "user", "release")]),
  `threshold() / this` = best[["threshold"]] / unname(best[c("threshold", "user", "release")]),
  check.names = FALSE), digits = 3), row.names = FALSE)
cat(sprintf(paste0("  per set: %.2f us; findZ() once per set %.1f us (threshold() %.3f of it); ",
                   "one long findZ() search (1,058 tests) %.1f us: a set costs %.3f long searches\n"),
            perSet * 1e6, perFindZ * 1e6, perSet / perFindZ, longSearch * 1e6, perSet / longSearch))
cat(sprintf("  bit for bit the last to of exceedanceIntervals(): %d of %d sets; largest distance from the user's bisection: %.3g\n",
            sum(sameBits(own, release)), nSets, max(abs(own - user))))
