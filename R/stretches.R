# The stretches where the bound exceeds alpha, for many parameter sets at
# once: exceedanceIntervals(), threshold() and outerInstabilityQuantile()
# call stretchRows() on a block of sets.
#
# Why the answer is right. A point is above alpha unless its bound is at
# most alpha (testsAbove()), so a NaN bound is above. Off the cap the bound
# is a sum of two Gaussian-shaped terms with weights 1 and steps >= 1; left
# of both centres it rises, right of both it falls, and between them it
# has at most one minimum (dip.R), so above any level it has at most two
# stretches. Each centre tests above any alpha below 1: its term is its
# full weight there. So the points 0, both centres, a point between them
# that tests at most alpha (where the dip search finds one), a point past
# both where the bound has fallen below alpha (farPoint()) and the largest
# double cut z >= 0 into pieces in each of which the side changes at most
# once (past both centres the bound only falls); each change is one crossing, narrowed by
# bisection and snapped to a canonical point (crossings.R). A term with a
# zero spread is 0 but on its centre, where it is NaN: it is left out of
# the search, and its NaN points, found apart (nanRows()), are merged in.
#
# Why it ends, and what it costs, for every input: a set takes a fixed
# number of vector evaluations of its points, at most three searches for
# the dip's minimum (the bend, one zero of h', the zero of h; none where
# the bound clears alpha between the centres, clearAbove()) and four
# crossings, and each search ends within boundHalvings halvings
# (brackets.R), or stops with an internal error past maxHalvings. Sets
# share every halving pass, so a block's cost is that of its slowest set's
# searches in passes and of all its sets in elements.

dblMax <- .Machine$double.xmax
# How far from its centre a term's NaN points reach: a spike's square
# (z - centre)^2 is 0 within 2^-537.5 of it (half the smallest double's
# exponent), a flat term's overflows past sqrt(DBL_MAX).
spikeReach <- 2^-537.5
flatReach <- sqrt(dblMax)

# Per parameter set (vectors a$alpha ... a$span of one length, no NA):
# list(set, from, to), set being the position in a, rows ascending and
# disjoint within each set; attribute "invalid", the positions in a of the
# sets the search cannot take (classifySets()), which stop the call where
# invalid is "stop" and give one row of NaN where it is "nan". ids are the
# sets' positions in the whole call, for messages; `where` says more (the
# stage).
stretchRows <- function(a, caller, ids = seq_along(a$alpha), where = "",
                        labelled = length(ids) > 1L, invalid = "stop") {
  if (!length(a$alpha)) return(list(set = integer(0), from = numeric(0), to = numeric(0)))
  withSetLabels(function(setLabel) searchSets(a, caller, setLabel, invalid),
                caller, ids, where, labelled)
}

# run(setLabel), with a search past its cap turned into an internal error
# naming the set.
withSetLabels <- function(run, caller, ids, where, labelled) {
  setLabel <- function(k) {
    if (labelled || nzchar(where)) sprintf(" (parameter set %d%s)", ids[k], where) else ""
  }
  # a calling handler, not tryCatch(): it costs less on every call, and
  # the cap's error never returns
  withCallingHandlers(run(setLabel), quorvane_search_cap = function(e) {
    stopFor("internal", sprintf("internal error: %s%s; please report the call",
                                conditionMessage(e), setLabel(e$at)), caller)
  })
}

searchSets <- function(a, caller, setLabel, invalid = "stop") {
  s <- classifySets(a)
  stopInvalid(s, invalid, caller, setLabel)
  a <- s$a
  shape <- s$shape
  tested <- testedPoints(a, shape, s$on1, s$on2, s$searched, s$side)
  rows <- crossingRows(tested, s$searched, s$side, function(b) canonicalCrossings(b, s))
  # Sets above alpha everywhere: one row from 0 that never ends; sets the
  # search cannot take: one row of NaN. Most calls have neither, nor NaN
  # rows. Rows are joined in a stable order, so joining in turn is joining
  # at once.
  bad <- seq_along(s$invalid)[s$invalid]
  if (length(bad) || any(s$everywhere)) {
    always <- which(s$everywhere)
    rows <- joinRows(rows, joinRows(list(set = always, from = numeric(length(always)),
                                         to = rep(Inf, length(always))),
                                    list(set = bad, from = rep(NaN, length(bad)),
                                         to = rep(NaN, length(bad)))))
  }
  if (any(s$nan1) || any(s$nan2)) {
    nan <- joinRows(nanRows(which(s$nan1), shape$c1, shape$w1),
                    nanRows(which(s$nan2), shape$c2, shape$w2))
    rows <- mergeRows(joinRows(rows, nan), unique(nan$set))
  }
  attr(rows, "invalid") <- bad
  rows
}

# The terms of each set, classified, with the side the searches test on: a
# list of the sets (alpha + 0), their shape, the side, and per set whether
# it is invalid (the search cannot take it), above alpha everywhere,
# searched, each term searched (on), the spike's term the side drops
# (dropped: 1 or 2, 0 for none), and whose NaN points are rows of their own
# (nan1, nan2).
classifySets <- function(a) {
  n <- length(a$alpha)
  # -0 + 0 is +0: an alpha of -0 is 0, also inside log(2 / alpha)
  a$alpha <- a$alpha + 0
  shape <- boundShape(a$offset, a$scale, a$shift, a$drift, a$step, a$span)
  steps <- shape$steps
  # A step count that is not positive and finite, or a NaN centre or spread
  # (Inf - Inf in the arguments): no bound the search can take, so NaN.
  invalid <- !(is.finite(steps) & steps > 0) | is.na(shape$c1) | is.na(shape$c2) |
    is.na(shape$w1) | is.na(shape$w2)
  # A term whose squared spread overflows is NaN wherever (z - centre)^2
  # overflows too: at every z >= 0 where it does at 0, the centre being at
  # or below 0 (z - centre then only grows), or infinite. NaN tests above,
  # so such a set is above everywhere, whatever alpha.
  lost <- function(w, centre) {
    w == Inf & (centre == Inf | (centre <= 0 & centre * centre == Inf))
  }
  # A term with a finite, positive spread is never NaN: it is searched. One
  # with a zero spread (a spike) is 0 but on its centre, where it is NaN;
  # one with an infinite spread (flat) is its full weight, at least 1, but
  # where (z - centre)^2 overflows, where it is NaN. An infinite centre
  # with a finite spread makes a term 0 everywhere. NaN tests above, so the
  # NaN points of spikes, and of flat terms where alpha >= 1, are rows of
  # their own (nanRows()), merged with the searched rows.
  valid <- !invalid
  finite1 <- valid & is.finite(shape$c1)
  finite2 <- valid & is.finite(shape$c2)
  on1 <- shape$w1 > 0 & shape$w1 < Inf & finite1
  on2 <- shape$w2 > 0 & shape$w2 < Inf & finite2
  flat1 <- shape$w1 == Inf & finite1
  flat2 <- shape$w2 == Inf & finite2
  alpha <- a$alpha
  everywhere <- valid & (alpha < 0 | lost(shape$w1, shape$c1) | lost(shape$w2, shape$c2) |
                           (alpha < 1 & (flat1 | flat2)))
  searched <- which(!everywhere & alpha < 1 & (on1 | on2))
  # the searched sets' side leaves a spike out: it is 0 wherever it is not NaN
  dropped <- integer(n)
  dropped[valid & shape$w1 == 0] <- 1L
  dropped[valid & shape$w2 == 0] <- 2L
  nan1 <- finite1 & !everywhere & (shape$w1 == 0 | (flat1 & alpha >= 1))
  nan2 <- finite2 & !everywhere & (shape$w2 == 0 | (flat2 & alpha >= 1))
  list(a = a, shape = shape, side = boundSide(alpha, shape, dropped), invalid = invalid,
       everywhere = everywhere, searched = searched, on1 = on1, on2 = on2,
       dropped = dropped, nan1 = nan1, nan2 = nan2)
}

# Sets the search cannot take: an error naming the first where invalid is
# "stop" (plotBound()'s one set), else left to give NaN.
stopInvalid <- function(s, invalid, caller, setLabel) {
  if (identical(invalid, "nan") || !any(s$invalid)) return(invisible())
  k <- which(s$invalid)[1L]
  steps <- s$shape$steps[k]
  reason <- if (!(is.finite(steps) && steps > 0)) {
    sprintf("the step count ceiling(span / step) must be positive and finite, not %s",
            format(steps))
  } else {
    "a centre or spread of the bound is NaN (Inf - Inf in the arguments)"
  }
  stopFor("value", paste0(reason, setLabel(k)), caller)
}

# The points tested for each searched set, a row of up to six ascending:
# 0, the centres and a point between them that tests at most alpha, the
# far point and the largest double; NA where a set has fewer, and for
# points below 0 (and centres at 0, which is tested anyway). With clearing
# FALSE (a test's), the dip's search runs where the bound clears alpha too.
testedPoints <- function(a, shape, on1, on2, searched, side, clearing = TRUE) {
  tested <- matrix(NA_real_, length(searched), 6L)
  if (!length(searched)) return(tested)
  c1 <- shape$c1[searched]
  c2 <- shape$c2[searched]
  first <- on1[searched]
  one <- !(first & on2[searched]) | c1 == c2
  centre <- c2
  centre[first] <- c1[first]
  tested[one, 2L] <- centre[one]
  # (positions for which(): none of these is NA, centres searched being finite)
  pair <- seq_along(one)[!one]
  if (length(pair)) {
    sets <- searched[pair]
    # the left centre's term as a, the right one's as b
    ca <- c1[pair]
    cb <- c2[pair]
    wa <- shape$w1[sets]
    wb <- shape$w2[sets]
    weightA <- rep.int(1, length(pair))
    weightB <- shape$steps[sets]
    swap <- seq_along(ca)[!(ca < cb)]
    if (length(swap)) {
      ca[swap] <- c2[pair][swap]
      cb[swap] <- c1[pair][swap]
      wa[swap] <- shape$w2[sets][swap]
      wb[swap] <- shape$w1[sets][swap]
      weightA[swap] <- weightB[swap]
      weightB[swap] <- 1
    }
    tested[pair, 2L] <- ca
    tested[pair, 4L] <- cb
    # With (cb - ca)^2 < 2 min(wa, wb), h' > 0 throughout: f has one
    # maximum, and no point between the centres dips.
    two <- seq_along(ca)[!((cb - ca) * (cb - ca) < 2 * pmin.int(wa, wb))]
    if (length(two)) {
      dipSets <- sets[two]
      firstLeft <- c1[pair][two] < c2[pair][two]
      tested[pair[two], 3L] <- dipBottom(
        ca[two], cb[two], wa[two], wb[two], weightA[two], weightB[two],
        function(z, k) sideAt(side, z, dipSets[k]),
        function(lo, hi, k) {
          clearing & aboveThroughout(shape, side$alpha, dipSets[k], firstLeft[k], lo, hi)
        })
    }
  }
  # (NA where not above 0, 0 itself being the first point)
  tested[!(tested > 0)] <- NA
  tested[, 1L] <- 0
  tested[, 5L] <- farPoint(shape, on1, on2, a, searched)
  tested[, 6L] <- dblMax
  tested
}

# Whether the bound tests above alpha at every double of [lo, hi], a piece
# between the centres of sets `sets` whose first term is the left one where
# firstLeft. There the left term only falls and the right one only rises,
# and each operation of the bound rounds monotonically, so the bound is at
# least the right term at lo plus the left one at hi; the margin allows an
# exp() that is not quite monotone, and the cap at 1 keeps it above any
# alpha searched.
aboveThroughout <- function(shape, alpha, sets, firstLeft, lo, hi) {
  n <- length(sets)
  if (searchCost$on) countSide(1, 2 * n)
  k <- c(sets, sets)
  parts <- boundAt(c(lo, hi), list(steps = shape$steps[k], c1 = shape$c1[k], w1 = shape$w1[k],
                                   c2 = shape$c2[k], w2 = shape$w2[k]), byTerm = TRUE)
  atLo <- seq_len(n)
  atHi <- n + atLo
  least <- either(firstLeft, parts$second[atLo] + parts$first[atHi],
                  parts$first[atLo] + parts$second[atHi])
  !is.na(least) & least > alpha[sets] * (1 + leastMargin) & least > .Machine$double.xmin
}

# A point right of both centres where each term is at most alpha / 2 with
# a margin, so that the bound has fallen below alpha there, or NA where
# rounding puts that point back on a centre or past the largest double (a
# reach below the spacing of doubles there, say). It is tested with the
# other points, so it needs no test of its own: where rounding still puts
# it above alpha, the crossing lies between it and the largest double.
farPoint <- function(shape, on1, on2, a, sets) {
  alpha <- a$alpha[sets]
  reach <- function(on, centre, w, weight) {
    z <- centre[sets] + sqrt(w[sets] * log(2 * weight / alpha)) * farMargin
    z[!on[sets]] <- -Inf
    z
  }
  far <- pmax.int(reach(on1, shape$c1, shape$w1, 1),
                  reach(on2, shape$c2, shape$w2, shape$steps[sets]))
  top1 <- shape$c1[sets]
  top1[!on1[sets]] <- -Inf
  top2 <- shape$c2[sets]
  top2[!on2[sets]] <- -Inf
  top <- pmax.int(top1, top2)
  far[!(!is.na(far) & far > top & far < dblMax & far > 0)] <- NA
  far
}

# The NaN points of one term of sets `sets` at z >= 0, as rows: a spike
# (denominator w of 0) is NaN where (z - centre)^2 is 0, a flat term (w Inf)
# where it overflows. Either way the NaN points on each side of the centre
# are one run, so between 0, the centre and the largest double each
# change of side is one crossing, narrowed to neighbouring doubles.
nanRows <- function(sets, centre, w) {
  if (!length(sets)) return(list(set = integer(0), from = numeric(0), to = numeric(0)))
  isNaN <- nanSide(centre, w)
  mid <- centre[sets]
  mid[!(mid > 0 & mid < dblMax)] <- NA
  crossingRows(cbind(0, mid, dblMax), sets, isNaN,
               function(b) narrow(guessNaNEdges(b, centre, w, isNaN), isNaN))
}

# The side of a term's NaN points (sideAt()), for terms of centres `centre`
# and exponents' denominators `w`.
nanSide <- function(centre, w) list(kind = "nan", centre = centre, w = w)

# Brackets b of NaN edges (between 0, a centre and the largest double)
# cut, before they are halved, around where the edge must lie: a spike's
# square underflows to 0 within spikeReach of its centre, a flat term's
# overflows past flatReach. Points a fraction guessNear of the guess
# short of it and beyond it, and its neighbouring doubles, are tested, and
# the bracket becomes the first of the pieces they cut whose ends' sides
# differ: the edge is the one change of side in the bracket, so it stays
# inside whatever the guess is worth, and every bracket of it narrows to
# the same neighbouring doubles.
guessNaNEdges <- function(b, centre, w, side) {
  k <- b$at
  reach <- either(w[k] == 0, spikeReach, flatReach)
  # where rounding puts the guess on the centre, an end, the cuts are on
  # either side of it all the same
  g <- centre[k] - reach
  g[!(g >= b$lo & g <= b$hi)] <- (centre[k] + reach)[!(g >= b$lo & g <= b$hi)]
  guessed <- which(g >= b$lo & g <= b$hi)
  if (!length(guessed)) return(b)
  g <- g[guessed]
  l <- b$lo[guessed]
  u <- b$hi[guessed]
  # and the guess's neighbouring doubles, ascending: a spike narrower than
  # the doubles at its centre is NaN there alone, its edges those doubles
  spacing <- pmax.int(2^(floor(log2(abs(g))) - 52), smallestDouble)
  cuts <- rbind(g - abs(g) * guessNear, g - spacing, g + spacing, g + abs(g) * guessNear)
  cuts <- pmax.int(pmin.int(c(cuts), rep(u, each = 4L)), rep(l, each = 4L))
  differs <- sideAt(side, cuts, rep(k[guessed], each = 4L)) != rep(b$atLo[guessed], each = 4L)
  piece <- firstPiece(l, u, cuts, differs, 4L)
  b$lo[guessed] <- piece$lo
  b$hi[guessed] <- piece$hi
  b
}

# Rows of two lists of rows, ordered by set, then from.
joinRows <- function(x, y) {
  if (!length(y$set)) return(x)
  set <- c(x$set, y$set)
  from <- c(x$from, y$from)
  ord <- order(set, from)
  list(set = set[ord], from = from[ord], to = c(x$to, y$to)[ord])
}

# Rows made disjoint for sets `sets` (those with NaN rows): a row that
# starts at or before the end of the one before it joins it.
mergeRows <- function(rows, sets) {
  keep <- rep(TRUE, length(rows$set))
  for (k in sets) {
    own <- which(rows$set == k)
    if (length(own) < 2L) next
    current <- own[1L]
    for (i in own[-1L]) {
      if (rows$from[i] <= rows$to[current]) {
        rows$to[current] <- max(rows$to[current], rows$to[i])
        keep[i] <- FALSE
      } else {
        current <- i
      }
    }
  }
  lapply(rows, function(v) v[keep])
}
