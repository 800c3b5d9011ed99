# Brackets and their halving, for every search of the stretch search.
#
# A bracket is a list of vectors of one length, one element a bracket:
#   lo, hi  its ends; the side changes between them,
#   atLo    the side at lo (TRUE or FALSE),
#   tol     the width at which its halving stops (0: neighbouring doubles),
#   at      whose side it is: the index that its side takes.
# A side is a plain value, a list of what its kind needs; sideAt() gives
# the side at points x of brackets at. narrow() halves brackets until each
# is at most tol wide or its ends are neighbouring doubles. A midpoint that
# rounds onto an end takes that end's side untested, so hi is always a
# point on the other side from lo, or the bracket's first hi.
#
# Why it ends, and in how many halvings: a bracket on one side of 0 that
# spans more than a factor of `wideRatio` is cut at its geometric midpoint,
# which halves the logarithm of that factor (at most 2^2098 for doubles,
# whose base-4 logarithm 1049 takes 11 cuts to reach 1; 12 from a lo of 0,
# where the cut starts from the smallest double); one across 0 is cut at 0,
# once. Past that the bracket spans at most a factor of wideRatio, and an
# arithmetic midpoint reaches neighbouring doubles within 54 halvings. So
# every bracket ends within `boundHalvings` halvings (provedHalvings(),
# checked at load); `maxHalvings` caps the loop above that.

# The crossings' accuracy: an edge lies within `edgeAccuracy` of a point on
# the other side. A crossing is halved to `crossingWidth`, then snapped to
# the first point of the grid of multiples of `gridStep` on its far side;
# both together stay below edgeAccuracy.
edgeAccuracy <- 1e-10
crossingWidth <- 2^-34
gridStep <- 2^-36
# Below `gridTop`, doubles are spaced at most gridStep apart (2^16 * 2^-52 =
# 2^-36, 2^-52 being the doubles' relative spacing, .Machine$double.eps), so
# every grid point is a double; above it crossings go to neighbouring
# doubles, which are as canonical.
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
# Where crossings' brackets are cut near their ends (endCuts(),
# crossings.R): these fractions of the width from either end.
endFractions <- 2^-(4 * (8:1))
# The dip's last candidates lie this fraction of a centre's magnitude
# inside it: 8 doubles or so, past a term narrower than its doubles.
nearCentre <- 2^-48
# The dip's search is skipped where the bound clears alpha by leastMargin
# on every one of dipPieces pieces between the centres.
dipPieces <- 32L
leastMargin <- 2^-48
# A few doubles of h's largest part: how far rounding may move h.
hRounding <- 2^-48
# The largest distance from a centre whose square is finite.
squareReach <- sqrt(.Machine$double.xmax)
# Newton's iterations count a subnormal square's step q / w beside a
# denominator w below squareFloor (a step above 2^-60 of the logarithm),
# and the subnormal grain of a term's exponential where alpha over the
# step count lies below exp(grainLevel) (a grain above 2^-60 in g, log1p()
# being at most log(2) above the larger of 0 and log(steps)).
squareFloor <- 2^-1014
grainLevel <- log(2^-1074) + 59 * log(2)
# A dip whose bottom lies within this of alpha in the bound's logarithm
# is shallow: Newton's iterations beside it may start from the bottom.
shallowDip <- -0.25
# Newton iterations on h from the guess of the dip's deepest point.
newtonIterations <- 6L
# The threshold's Newton iterations (thresholdSearch.R): at most newtonLimit,
# settled once an iteration moves less than newtonTolerance, well inside a grid
# step.
newtonLimit <- 16L
newtonTolerance <- 2^-40
# Above gridTop: this fraction of the start's magnitude, in at most
# farLimit iterations.
farTolerance <- 2^-48
farLimit <- 16L
# A denominator below this, a subnormal double, keeps fewer than 40 bits,
# and so do the squares beside its crossing, which then moves g in steps
# too coarse for Newton's iterations, and few enough that the step the
# crossing takes is known to within one (halfStepCuts(), crossings.R).
coarseDenominator <- 2^-1034
# Up to this many brackets' Newton iterations run one by one, in scalars
# (newtonOne(), crossings.R), where R's cost per operation, not per
# element, dominates. Both take the same points, so a set's brackets never
# depend on what is searched beside.
scalarBrackets <- 8L
# The far point lies this factor beyond each term's reach of alpha / 2, so
# that where both terms reach it together the bound is still below alpha
# after rounding.
farMargin <- 1 + 1e-6
# A bracket spanning more than this factor on one side of 0 is cut
# geometrically.
wideRatio <- 4
# The most halvings one bracket takes (see above), and the loops' cap.
# checkSearchConstants() derives boundHalvings from wideRatio and the
# doubles' range: across 0, one cut at 0; from a lo of 0, one cut from the
# smallest double; then cuts that each halve the logarithm of the factor
# the bracket spans, from the doubles' whole range to wideRatio; then
# arithmetic halvings, 52 + log2(wideRatio - 1), to neighbouring doubles.
boundHalvings <- 67L
maxHalvings <- 80L

# The relations the search's constants must keep, checked when the package
# loads: a change to one that breaks another fails at once.
checkSearchConstants <- function() {
  stopifnot(
    crossingWidth + gridStep < edgeAccuracy,
    gridTop * .Machine$double.eps == gridStep,
    gridPoints * gridStep >= crossingWidth + gridStep,
    guessNear < guessFar, guessFar < 1,
    criticalWidth < 1, hRounding < criticalWidth,
    scalarBrackets >= 1L, boundHalvings < maxHalvings,
    boundHalvings == provedHalvings(wideRatio), farMargin > 1,
    newtonTolerance < gridStep, newtonLimit >= 1L, nearCentre > .Machine$double.eps, nearCentre < criticalWidth
  )
  invisible(TRUE)
}

# The halvings that bring any bracket of doubles to neighbouring doubles,
# for a cut rule that cuts geometrically above a factor of `ratio`.
provedHalvings <- function(ratio) {
  # the factor from the smallest double to the largest, as a power of 2
  range2 <- log2(.Machine$double.xmax) - log2(smallestDouble)
  geometric <- ceiling(log2(range2 / log2(ratio)))
  as.integer(1 + (1 + geometric) + (52 + ceiling(log2(ratio - 1))))
}

# What the searches cost, counted only while searchCost$on is TRUE (costOf()
# turns it on; the bench and the cost tests call it), so that a search that
# is not measured pays one test a count: evaluations of a side (calls, and
# points in them), halving passes (one pass halves every open bracket) and
# the most halvings one bracket took.
searchCost <- new.env(parent = emptyenv())
searchCost$on <- FALSE
resetCost <- function() {
  searchCost$sideCalls <- 0
  searchCost$sidePoints <- 0
  searchCost$halvingPasses <- 0
  searchCost$longestBracket <- 0
}
resetCost()
costCounts <- function() {
  list(sideCalls = searchCost$sideCalls, sidePoints = searchCost$sidePoints,
       halvingPasses = searchCost$halvingPasses, longestBracket = searchCost$longestBracket)
}
# The counts of run(), a function of no arguments, from zero.
costOf <- function(run) {
  resetCost()
  searchCost$on <- TRUE
  on.exit(searchCost$on <- FALSE)
  run()
  costCounts()
}
countSide <- function(calls, npoints) {
  searchCost$sideCalls <- searchCost$sideCalls + calls
  searchCost$sidePoints <- searchCost$sidePoints + npoints
}

# A side is a plain value: list(kind, ...) with what its kind needs, and
# sideAt(side, x, at) the side (TRUE or FALSE) at points x of brackets at.
# The kinds: "bound", the bound above alpha (boundSide(), crossings.R);
# "bend", "slope" and "fall", the dip's h functions below or above 0
# (dip.R); "nan", a term's NaN points (nanSide(), stretches.R); "past",
# points at or past an edge of their own (the tests' fixture).
sideAt <- function(side, x, at) {
  if (searchCost$on) countSide(1, length(x))
  switch(side$kind,
         bound = {
           shape <- side$shape
           # one set: its scalars recycle, element for element the same operands
           if (length(shape$steps) != 1L) {
             shape <- list(steps = shape$steps[at], c1 = shape$c1[at], w1 = shape$w1[at],
                           c2 = shape$c2[at], w2 = shape$w2[at])
           }
           testsAbove(boundAt(x, shape, NULL, side$dropped[at]), side$alpha[at])
         },
         bend = {
           pairData <- side$pairs
           g <- hBend(x, pairData$ca[at], pairData$cb[at], pairData$curvature[at])
           !is.na(g) & g < 0
         },
         slope = {
           pairData <- side$pairs
           g <- hSlope(x, pairData$ca[at], pairData$cb[at], pairData$wa[at], pairData$wb[at])
           !is.na(g) & g > 0
         },
         fall = {
           pairData <- side$pairs
           g <- hValue(x, pairData$ca[at], pairData$cb[at], pairData$ra[at], pairData$rb[at],
                       pairData$k0[at])
           !is.na(g) & g < 0
         },
         nan = {
           # the bound's own first two operations on the term, so the same bits
           d <- x - side$centre[at]
           d2 <- d * d
           w <- side$w[at]
           (w == 0 & d2 == 0) | (w == Inf & d2 == Inf)
         },
         past = x >= side$edge[at])
}

bracket <- function(lo, hi, atLo, tol, at) {
  list(lo = lo, hi = hi, atLo = rep_len(atLo, length(lo)), tol = rep_len(tol, length(lo)),
       at = at)
}

# Brackets `chosen` of b narrowed to tolerance tol, the rest as they were.
narrowSome <- function(b, chosen, side, tol) {
  if (!length(chosen)) return(b)
  part <- narrow(bracket(b$lo[chosen], b$hi[chosen], b$atLo[chosen], tol, b$at[chosen]), side)
  b$lo[chosen] <- part$lo
  b$hi[chosen] <- part$hi
  b
}

# The cut rule, in two parts. cutsWide(): whether each bracket [l, u] is
# cut geometrically, with `least` the smallest width that counts (tol, or
# the smallest double): where it spans more than wideRatio on one side of
# 0, or reaches farther than wideRatio * least across 0. wideCuts(): where
# those brackets are cut, their geometric midpoint (from `least` where l
# is 0), or 0 across 0. Every other bracket is cut at its midpoint. Once a
# bracket is not wide, no bracket inside it is (on one side of 0,
# u <= wideRatio * max(l, least) only tightens as l rises and u falls;
# across 0 it is not wide only within wideRatio * least of 0), so a loop
# may stop asking once none is. The cut needs no clamp: the geometric mean
# of ends a factor of 4 or more apart lies well inside them.
cutsWide <- function(l, u, least) {
  (u > wideRatio * l & u > wideRatio * least) | (l < wideRatio * u & l < -wideRatio * least)
}
wideCuts <- function(l, u, least) {
  x <- numeric(length(l))
  pos <- l >= 0
  if (any(pos)) {
    lp <- l[pos]
    b <- pmax.int(lp, least[pos])
    x[pos] <- exp(log(b) + (log(u[pos]) - log(b)) * 0.5)
  }
  neg <- !pos & u <= 0
  if (any(neg)) {
    un <- -u[neg]
    b <- pmax.int(un, least[neg])
    x[neg] <- -exp(log(-l[neg]) - (log(-l[neg]) - log(b)) * 0.5)
  }
  x
}

# The cut rule's point for brackets [l, u]: the midpoint, or wideCuts()'s
# where cutsWide(); `least` recycles.
cutPoint <- function(l, u, least) {
  x <- ((u - l) * 0.5) + l
  wide <- cutsWide(l, u, least)
  if (any(wide)) x[wide] <- wideCuts(l[wide], u[wide], rep_len(least, length(l))[wide])
  x
}

# The cap on one bracket's halvings: maxHalvings, or the option
# quorvane.halvingCap, read once a search, which a test lowers to reach it.
halvingCap <- function() getOption("quorvane.halvingCap", maxHalvings)

# Halves brackets b on side `side` until each is at most b$tol wide or its
# ends are neighbouring doubles; returns b with lo and hi narrowed. Every
# search halves here, all its open brackets at once: a bracket's points
# depend on that bracket alone, so the same bracket always gives the same
# bits, however many are halved beside it. More than `cap` halvings is an
# internal error (stopSearch()).
narrow <- function(b, side, cap = halvingCap()) {
  n <- length(b$lo)
  if (!n) return(b)
  least <- pmax.int(b$tol, smallestDouble)
  pending <- seq_len(n)
  l <- b$lo
  u <- b$hi
  tol <- b$tol
  at <- b$at
  atLo <- b$atLo
  anyWide <- TRUE
  halvings <- 0L
  repeat {
    width <- u - l
    x <- (width * 0.5) + l
    if (anyWide) {
      wide <- cutsWide(l, u, least)
      anyWide <- any(wide)
      if (anyWide) x[wide] <- wideCuts(l[wide], u[wide], least[wide])
    }
    still <- width > tol & x > l & x < u
    if (!all(still)) {
      done <- pending[!still]
      b$lo[done] <- l[!still]
      b$hi[done] <- u[!still]
      pending <- pending[still]
      if (!length(pending)) break
      l <- l[still]
      u <- u[still]
      x <- x[still]
      tol <- tol[still]
      least <- least[still]
      at <- at[still]
      atLo <- atLo[still]
    }
    halvings <- halvings + 1L
    if (halvings > cap) stopSearch(at[1L], cap)
    changed <- sideAt(side, x, at) != atLo
    # one bracket, the common case of a hard search, without an index:
    # indexed assignment costs as much as a part of the bound
    if (length(changed) == 1L) {
      if (changed) u <- x else l <- x
    } else {
      u[changed] <- x[changed]
      l[!changed] <- x[!changed]
    }
  }
  if (searchCost$on) countHalvings(halvings)
  b
}

# A loop's halvings, counted: its passes, each of which halves every open
# bracket, and the most one bracket took.
countHalvings <- function(halvings) {
  searchCost$halvingPasses <- searchCost$halvingPasses + halvings
  if (halvings > searchCost$longestBracket) searchCost$longestBracket <- halvings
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

# The search as the tests reach it (helper-stretches.R takes it once), so
# that no test names the internals one by one: brackets and their halving
# on a side, the sets classified, the tested points and the far point of
# parameter sets (lists of vectors of one length, converted as the
# exported functions convert them), the costs of a run, and the constants
# the tests hold the search to.
searchInterface <- function() {
  classify <- function(setArgs) classifySets(lapply(setArgs, as.double))
  list(
    bracket = bracket, narrow = narrow, sideAt = sideAt, boundSide = boundSide,
    bendSide = bendSide, slopeSide = slopeSide, fallSide = fallSide, hBend = hBend,
    clearAbove = clearAbove, aboveThroughout = aboveThroughout,
    classify = classify, newtonBrackets = newtonBrackets, snapCrossings = snapCrossings,
    testedPoints = function(setArgs, clearing = TRUE) {
      s <- classify(setArgs)
      testedPoints(s$a, s$shape, s$on1, s$on2, s$searched, s$side, clearing)
    },
    farPoints = function(setArgs) {
      s <- classify(setArgs)
      z <- farPoint(s$shape, s$on1, s$on2, s$a, s$searched)
      list(z = z, above = sideAt(s$side, z, s$searched))
    },
    logOver = logOver, costOf = costOf, boundHalvings = boundHalvings,
    checkSearchConstants = checkSearchConstants
  )
}
