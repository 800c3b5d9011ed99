# Brackets and their halving, for every search of the stretch search.
#
# A bracket is a list of vectors of one length, one element a bracket:
#   lo, hi  its ends; the side changes between them,
#   atLo    the side at lo (TRUE or FALSE),
#   tol     the width at which its halving stops (0: neighbouring doubles),
#   at      whose side it is: the index that its side function takes.
# A side (side()) gives the side at points x of brackets at.
# narrow() halves brackets until each is at most tol wide or its ends are
# neighbouring doubles. A midpoint that rounds onto an end takes that end's
# side untested, so hi is always a point on the other side from lo, or the
# bracket's first hi.
#
# Why it ends, and in how many halvings: a bracket on one side of 0 that
# spans more than a factor of `wideRatio` is cut at its geometric midpoint,
# which halves the logarithm of that factor (at most 2^11 for doubles, so
# 11 cuts, 12 from a lo of 0, where the cut starts from the smallest
# double); one across 0 is cut at 0, once. Past that the bracket spans at
# most a factor of 4, and an arithmetic midpoint reaches neighbouring
# doubles within 54 halvings. So every bracket ends within
# `boundHalvings` halvings; `maxHalvings` caps the loops above that.

# The crossings' accuracy: an edge lies within 1e-10 of a point on the other
# side. A crossing is halved to `crossingWidth`, then snapped to the first
# point of the grid of multiples of `gridStep` on its far side; both
# together stay below 1e-10.
crossingWidth <- 2^-34
gridStep <- 2^-36
# Below `gridTop`, doubles are spaced at most gridStep apart (2^16 * 2^-52 =
# 2^-36), so every grid point is a double; above it crossings go to
# neighbouring doubles, which are as canonical.
gridTop <- 2^16
# Grid points tested above a crossing's lo: its bracket is at most 4 grid
# steps wide, so the fifth lies past hi.
gridPoints <- 5L
# Critical points of h are first found to this fraction of [ca, cb].
criticalWidth <- 2^-20
# Crossing guesses cut their bracket this fraction of its width short of
# and beyond the guess (the near cut both ways).
guessNear <- 2^-40
guessFar <- 2^-24
# The dip's last candidates lie this fraction of a centre's magnitude
# inside it: 8 doubles or so, past a term narrower than its doubles.
nearCentre <- 2^-48
# A few doubles of h's largest part: how far rounding may move h.
hRounding <- 2^-48
# Newton steps on h from the guess of the dip's deepest point.
newtonSteps <- 6L
# The threshold's Newton steps (thresholdSearch.R): at most newtonLimit,
# settled once a step moves less than newtonTolerance, well inside a grid
# step.
newtonLimit <- 8L
newtonTolerance <- 2^-40
# Up to this many brackets are halved one by one, in a scalar loop, where
# R's cost per operation, not per element, dominates. Both loops take the
# same points, so a set's brackets never depend on what is searched beside.
scalarBrackets <- 8L
# A bracket spanning more than this factor on one side of 0 is cut
# geometrically.
wideRatio <- 4
# The most halvings one bracket takes (see above), and the loops' cap.
boundHalvings <- 67L
maxHalvings <- 80L

# The relations the search's constants must keep, checked when the package
# loads: a change to one that breaks another fails at once.
checkSearchConstants <- function() {
  stopifnot(
    crossingWidth + gridStep < 1e-10,
    gridTop * 2^-52 == gridStep,
    gridPoints * gridStep >= crossingWidth + gridStep,
    guessNear < guessFar, guessFar < 1,
    criticalWidth < 1, hRounding < criticalWidth,
    scalarBrackets >= 1L, boundHalvings < maxHalvings,
    newtonTolerance < gridStep, newtonLimit >= 1L, nearCentre > 2^-52, nearCentre < criticalWidth
  )
  invisible(TRUE)
}

# What the searches cost, counted only while searchCost$on is TRUE (costOf()
# turns it on; the bench and the cost tests call it), so that a search that
# is not measured pays one test a count: evaluations of a side (calls, and
# points in them), halving steps (one step halves every open bracket) and
# the most halvings one bracket took.
searchCost <- new.env(parent = emptyenv())
searchCost$on <- FALSE
resetCost <- function() {
  searchCost$sideCalls <- 0
  searchCost$sidePoints <- 0
  searchCost$halvingSteps <- 0
  searchCost$longestBracket <- 0
}
resetCost()
costCounts <- function() {
  list(sideCalls = searchCost$sideCalls, sidePoints = searchCost$sidePoints,
       halvingSteps = searchCost$halvingSteps, longestBracket = searchCost$longestBracket)
}
# The counts of run(), a function of no arguments, from zero.
costOf <- function(run) {
  resetCost()
  searchCost$on <- TRUE
  on.exit(searchCost$on <- FALSE)
  run()
  costCounts()
}
countSide <- function(calls, points) {
  searchCost$sideCalls <- searchCost$sideCalls + calls
  searchCost$sidePoints <- searchCost$sidePoints + points
}

# A side: sides(x, at), the side at points x of brackets at, counted; and
# halve(l, u, atLo, tol, at, cap), one bracket halved one point at a time
# where R's cost per call, not per element, dominates: c(lo, hi,
# halvings), halvings NA past cap (by default halveOne() on sides()). Both
# take the same points.
side <- function(sides, halve = NULL) {
  force(sides)
  counted <- function(x, at) {
    if (searchCost$on) countSide(1, length(x))
    sides(x, at)
  }
  if (is.null(halve)) {
    halve <- function(l, u, atLo, tol, at, cap) {
      halveOne(l, u, atLo, tol, cap, function(x) sides(x, at), TRUE)
    }
  }
  attr(counted, "halve") <- halve
  counted
}

bracket <- function(lo, hi, atLo, tol, at) {
  list(lo = lo, hi = hi, atLo = rep_len(atLo, length(lo)), tol = rep_len(tol, length(lo)),
       at = at)
}

# Brackets `which` of b narrowed to tolerance tol, the rest as they were.
narrowSome <- function(b, which, side, tol) {
  if (!length(which)) return(b)
  part <- narrow(bracket(b$lo[which], b$hi[which], b$atLo[which], tol, b$at[which]), side)
  b$lo[which] <- part$lo
  b$hi[which] <- part$hi
  b
}

# The point each bracket [l, u] is cut at, with `least` the smallest width
# that counts (tol, or the smallest double): its midpoint, or where it
# spans more than wideRatio on one side of 0, its geometric midpoint
# (from `least` where l is 0), or 0 where it spans 0. Vectorised; the
# one-bracket loops (halveOne(), halveBound()) take the same points.
cutPoints <- function(l, u, least) {
  x <- ((u - l) * 0.5) + l
  wide <- which((u > wideRatio * l & u > wideRatio * least) |
                  (l < wideRatio * u & l < -wideRatio * least))
  if (!length(wide)) return(x)
  lw <- l[wide]
  uw <- u[wide]
  fw <- least[wide]
  v <- numeric(length(wide))
  pos <- lw >= 0
  b <- pmax.int(lw[pos], fw[pos])
  v[pos] <- exp(log(b) + (log(uw[pos]) - log(b)) * 0.5)
  neg <- !pos & uw <= 0
  b <- pmax.int(-uw[neg], fw[neg])
  v[neg] <- -exp(log(-lw[neg]) - (log(-lw[neg]) - log(b)) * 0.5)
  x[wide] <- v
  x
}
# cutPoints() for one bracket, where it is wide: its geometric midpoint
# (0 across 0), or NA where it spans no more than wideRatio, where the
# arithmetic midpoint serves. Once a bracket is not wide, no bracket inside
# it is (on one side of 0, u <= wideRatio * max(l, least) only tightens as
# l rises and u falls; across 0 it is not wide only within wideRatio *
# least of 0), so the one-bracket loops stop asking. The cut needs no
# clamp: the geometric mean of ends a factor of 4 or more apart lies well
# inside them.
wideCut <- function(l, u, least) {
  if (l >= 0) {
    if (!(u > wideRatio * l && u > wideRatio * least)) return(NA_real_)
    b <- if (l > least) l else least
    exp(log(b) + (log(u) - log(b)) * 0.5)
  } else if (u <= 0) {
    if (!(l < wideRatio * u && l < -wideRatio * least)) return(NA_real_)
    b <- if (-u > least) -u else least
    -exp(log(-l) - (log(-l) - log(b)) * 0.5)
  } else if (u > wideRatio * least || l < -wideRatio * least) {
    0
  } else {
    NA_real_
  }
}

# Halves brackets b on side `side` until each is at most b$tol wide or its
# ends are neighbouring doubles; returns b with lo and hi narrowed. Up to
# `scalarUpTo` brackets are halved one by one (halveOne()), through the
# same points. More than `cap` halvings is an internal error (stopSearch()).
narrow <- function(b, side, scalarUpTo = scalarBrackets, cap = maxHalvings) {
  n <- length(b$lo)
  if (!n) return(b)
  if (n <= scalarUpTo) {
    halve <- attr(side, "halve")
    lo <- b$lo
    hi <- b$hi
    halvings <- integer(n)
    for (i in seq_len(n)) {
      e <- halve(lo[i], hi[i], b$atLo[i], b$tol[i], b$at[i], cap)
      if (is.na(e[3L])) stopSearch(b$at[i], cap)
      lo[i] <- e[1L]
      hi[i] <- e[2L]
      halvings[i] <- e[3L]
    }
    b$lo <- lo
    b$hi <- hi
    if (searchCost$on) countHalvings(halvings, scalar = TRUE)
    return(b)
  }
  least <- pmax.int(b$tol, 2^-1074)
  open <- seq_len(n)
  l <- b$lo
  u <- b$hi
  tol <- b$tol
  at <- b$at
  atLo <- b$atLo
  steps <- 0L
  repeat {
    x <- cutPoints(l, u, least)
    still <- u - l > tol & x > l & x < u
    if (!all(still)) {
      done <- open[!still]
      b$lo[done] <- l[!still]
      b$hi[done] <- u[!still]
      open <- open[still]
      if (!length(open)) break
      l <- l[still]
      u <- u[still]
      x <- x[still]
      tol <- tol[still]
      least <- least[still]
      at <- at[still]
      atLo <- atLo[still]
    }
    steps <- steps + 1L
    if (steps > cap) stopSearch(at[1L], cap)
    changed <- side(x, at) != atLo
    u[changed] <- x[changed]
    l[!changed] <- x[!changed]
  }
  if (searchCost$on) countHalvings(steps)
  b
}

# A vector loop's steps, or the halvings of each bracket of a scalar loop,
# counted; a scalar loop's side calls, one point each, are counted here
# too.
countHalvings <- function(steps, scalar = FALSE) {
  total <- sum(steps)
  searchCost$halvingSteps <- searchCost$halvingSteps + total
  longest <- max(steps)
  if (longest > searchCost$longestBracket) searchCost$longestBracket <- longest
  if (scalar) countSide(total, total)
}

# narrow() for one bracket whose side at x is value(x) > 0 (up) or < 0, a
# NaN on the other side (a logical value is its own side with up): c(lo,
# hi, halvings), halvings NA past cap. One call a point, of a function of
# x alone (dip.R's h functions, made for one pair).
# halveBound() repeats this loop with the bound written in: a call a point
# would cost as much as the arithmetic. Change both together;
# test-brackets.R holds each to the vector loop's points.
halveOne <- function(l, u, atLo, tol, cap, value, up) {
  least <- if (tol < 2^-1074) 2^-1074 else tol
  halvings <- 0L
  wide <- TRUE
  repeat {
    x <- ((u - l) * 0.5) + l
    if (wide && !is.na(cut <- wideCut(l, u, least))) x <- cut else wide <- FALSE
    if (!(u - l > tol && x > l && x < u)) break
    halvings <- halvings + 1L
    if (halvings > cap) return(c(l, u, NA))
    g <- value(x)
    if ((!is.na(g) && (if (up) g > 0 else g < 0)) != atLo) u <- x else l <- x
  }
  c(l, u, halvings)
}

# A halving that ran past its cap: a fault of the search, never of the
# input. The condition carries the bracket's index, which stretchRows()
# turns into the parameter set's position in the call.
stopSearch <- function(at, cap) {
  stop(structure(class = c("quorvane_search_cap", "error", "condition"),
                 list(message = sprintf("a bracket took more than %d halvings", cap),
                      call = NULL, at = at)))
}

# yes where cond, else no, each recycled to cond's length: ifelse() for
# doubles without its cost, which the one-set path feels.
either <- function(cond, yes, no) {
  out <- rep_len(no, length(cond))
  out[cond] <- rep_len(yes, length(cond))[cond]
  out
}
