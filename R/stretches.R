# The stretches where the bound exceeds alpha, for many parameter sets at
# once. Used by exceedanceIntervals() and outerInstabilityQuantile().
#
# Shape. Off the cap the bound is f(z) = Wa exp(-p^2 / wa) + Wb exp(-q^2 / wb),
# with p = z - ca, q = cb - z, ca <= cb the two centres and Wa, Wb the terms'
# weights (1 and steps). Left of ca both terms rise and right of cb both
# fall, so f has its critical points in (ca, cb). There f' > 0 exactly where
#   h(z) = log(p / q) + log(Wa wb / (wa Wb)) + q^2 / wb - p^2 / wa
# is negative. Since h''' = 2 / p^3 + 2 / q^3 > 0, h' is convex and has at
# most two zeros a < b, around the zero of h''; h is monotone between them
# and so has at most three zeros: a maximum, then a minimum and a second
# maximum. Above any level there are then at most two stretches, and the
# cap changes none of this.
#
# Search. Each centre tests above alpha (its term is its full weight there,
# at least 1, and alpha < 1), so there are two stretches exactly where some
# point between the centres tests at most alpha. Such a point is sought
# where the dip is likely deepest (where the terms' scaled distances match,
# the midpoint, and six Newton steps on h from the first), and failing that
# at f's minimum: h's zero between the zeros of h', around the zero of h''
# (or in a small bracket around the last Newton step, where that shows it
# holds the zero), each first to 2^-20 of [ca, cb] and on to neighbouring
# doubles only where that leaves a sign open. Then 0, ca, that point, cb and a point past both
# centres where the bound tests at most alpha (or the largest double) are
# tested as findZ() tests a point. With at most one minimum between the
# centres, the bound crosses alpha once between two neighbouring tested
# points on different sides, and that crossing is narrowed and snapped to
# a canonical point within 1e-10. The centres testing above, those points
# make at most two runs above alpha, however close to alpha rounding puts
# the rest.

dblMax <- .Machine$double.xmax

# Halves each bracket [lo, hi] whose ends lie on different sides (lo's
# being `atLo`) until it is at most `tol` wide or its ends are neighbouring
# doubles. Bracket i is k = ids[i] of `side`: side$at(x, k) gives the sides
# of points x of brackets k, and side$one(l, u, atLo, tol, k) halves one
# bracket, the same loop written for one point at a time (halving()), which
# a few brackets take, where R's cost per operation, not per element,
# dominates. The points are the same either way, so a set's brackets do
# not depend on what is searched beside it. A bracket that spans more than
# a factor of 4 on one side of 0 is cut at its geometric midpoint, so that
# a search to neighbouring doubles takes at most about 65 steps whatever
# the magnitudes; one across 0 is cut at 0.
narrow <- function(lo, hi, atLo, side, tol, ids = seq_along(lo)) {
  tol <- rep_len(tol, length(lo))
  if (length(lo) <= 8L && !is.null(side$one)) {
    for (i in seq_along(lo)) {
      b <- side$one(lo[i], hi[i], atLo[i], tol[i], ids[i])
      lo[i] <- b[1L]
      hi[i] <- b[2L]
    }
    return(list(lo = lo, hi = hi))
  }
  floor <- tol
  floor[floor < 2^-1074] <- 2^-1074
  open <- seq_along(lo)
  l <- lo
  u <- hi
  while (length(open)) {
    x <- ((u - l) * 0.5) + l
    still <- u - l > tol & x > l & x < u
    if (!all(still)) {
      done <- open[!still]
      lo[done] <- l[!still]
      hi[done] <- u[!still]
      open <- open[still]
      if (!length(open)) break
      l <- l[still]
      u <- u[still]
      x <- x[still]
      tol <- tol[still]
      floor <- floor[still]
    }
    wide <- which((u > 4 * l & u > 4 * floor) | (l < 4 * u & l < -4 * floor))
    if (length(wide)) {
      lw <- l[wide]
      uw <- u[wide]
      fw <- floor[wide]
      v <- numeric(length(wide))
      pos <- lw >= 0
      b <- pmax.int(lw[pos], fw[pos])
      v[pos] <- exp(log(b) + (log(uw[pos]) - log(b)) * 0.5)
      neg <- !pos & uw <= 0
      b <- pmax.int(-uw[neg], fw[neg])
      v[neg] <- -exp(log(-lw[neg]) - (log(-lw[neg]) - log(b)) * 0.5)
      x[wide] <- pmin.int(pmax.int(v, lw), uw)
    }
    # A point that rounds onto an end takes that end's side untested.
    changed <- side$at(x, ids[open]) != atLo[open]
    changed[x == u] <- TRUE
    changed[x == l & x != u] <- FALSE
    u[changed] <- x[changed]
    l[!changed] <- x[!changed]
  }
  list(lo = lo, hi = hi)
}

# Brackets of crossings cut, before they are halved, at a guess. Where one
# term dominates at a crossing, the bound crosses alpha just beyond the
# point where that term alone does, W exp(-(z - c)^2 / w) = alpha at
# z = c +- sqrt(w log(W / alpha)), on the flank the crossing's direction
# gives (the other term only adds). Points just short of it and beyond it
# are tested, and the bracket becomes the first of the four pieces they cut
# whose ends' sides differ: so whatever the guess is worth, one crossing
# stays inside. `shape` holds the terms of every set.
guessCrossings <- function(lo, hi, atLo, sets, a, shape) {
  alpha <- a$alpha[sets]
  way <- 2 * atLo - 1
  flank <- function(c, w, W) {
    g <- c[sets] + way * sqrt(w[sets] * log(W / alpha))
    g[is.na(g) | !(g > lo & g < hi)] <- NA
    g
  }
  # the flank point farthest along: the crossing lies beyond each
  near <- flank(shape$c1, shape$w1, 1)
  g2 <- flank(shape$c2, shape$w2, shape$steps[sets])
  # a spike is left out of the search
  near[a$without[sets] == 1L] <- NA
  g2[a$without[sets] == 2L] <- NA
  second <- !is.na(g2) & (is.na(near) | (g2 > near) == atLo)
  near[second] <- g2[second]
  k <- which(!is.na(near))
  if (!length(k)) return(list(lo = lo, hi = hi))
  l <- lo[k]
  u <- hi[k]
  # points 2^-40 of the bracket short of the guess (rounding may put the
  # crossing there), and 2^-40 and 2^-24 beyond it, ascending, within the
  # bracket
  d <- (u - l) * way[k]
  cut <- function(x) pmax.int(pmin.int(x, u), l)
  q1 <- cut(near[k] - d * 2^-40)
  q2 <- cut(near[k] + d * 2^-40)
  q3 <- cut(near[k] + d * 2^-24)
  rise <- !atLo[k]
  q <- q1[rise]
  q1[rise] <- q3[rise]
  q3[rise] <- q
  m <- length(k)
  side <- aboveAt(c(q1, q2, q3), a, rep.int(sets[k], 3L)) != rep.int(atLo[k], 3L)
  # the first piece, from lo, whose ends' sides differ
  settled <- rep(FALSE, m)
  for (j in 1:3) {
    q <- switch(j, q1, q2, q3)
    changed <- !settled & side[(j - 1L) * m + seq_len(m)]
    u[changed] <- q[changed]
    settled <- settled | changed
    l[!settled] <- q[!settled]
  }
  lo[k] <- l
  hi[k] <- u
  list(lo = lo, hi = hi)
}

# Crossings of the bound through alpha, for brackets of sets `sets`.
bisectCrossings <- function(lo, hi, atLo, sets, a, tol) {
  side <- list(at = function(x, k) aboveAt(x, a, k),
               one = function(l, u, atLo, tol, k) {
                 bisectOne(l, u, atLo, tol, a$alpha[k], a$offset[k], a$scale[k], a$shift[k],
                           a$drift[k], a$step[k], a$span[k], a$without[k])
               })
  narrow(lo, hi, atLo, side, tol, sets)
}

# narrow()'s halving of one bracket [l, u], lo's side atLo, as a loop of
# scalar steps: its midpoint, its geometric cut where the bracket spans
# more than a factor of 4, its stopping rule. `side` is the expression that
# says whether point z's side differs from lo's.
halving <- function(side) bquote({
  floor <- if (tol < 2^-1074) 2^-1074 else tol
  repeat {
    z <- ((u - l) * 0.5) + l
    if (!(u - l > tol && z > l && z < u)) break
    if ((u > 4 * l && u > 4 * floor) || (l < 4 * u && l < -4 * floor)) {
      if (l >= 0) {
        b <- if (l > floor) l else floor
        z <- exp(log(b) + (log(u) - log(b)) * 0.5)
      } else if (u <= 0) {
        b <- if (-u > floor) -u else floor
        z <- -exp(log(-l) - (log(-l) - log(b)) * 0.5)
      } else {
        z <- 0
      }
      if (z < l) z <- l
      if (z > u) z <- u
    }
    changed <- if (z == u) TRUE else if (z == l) FALSE else .(side)
    if (changed) u <- z else l <- z
  }
  c(l, u)
})

# One bracket of one set's crossing, with the bound's arithmetic written
# in, so that each step is a few dozen scalar operations and no call.
# The sides of the searches for the dip are written in the same way
# (sideOf()).
bisectOne <- eval(bquote(function(l, u, atLo, tol, alpha, offset, scale, shift, drift,
                                  step, span, without) {
  .(halving(bquote({
    .(boundTerms)
    if (without == 1L) t1 <- 0 else if (without == 2L) t2 <- 0
    bound <- .(boundCapped)
    testsAbove(bound, alpha) != atLo
  })))
}))

# Per parameter set (vectors a$alpha ... a$span of one length, checked):
# list(set, from, to), rows ascending within each set.
stretchRows <- function(a, call, ids = seq_along(a$alpha), where = "",
                        labelled = length(ids) > 1L) {
  n <- length(a$alpha)
  rows <- list(set = integer(0), from = numeric(0), to = numeric(0))
  if (!n) return(rows)
  # -0 + 0 is +0: an alpha of -0 is 0, also inside log(2 / alpha)
  a$alpha <- a$alpha + 0
  setLabel <- function(k, n) {
    if (labelled || nzchar(where)) sprintf(" (parameter set %d%s)", ids[k], where) else ""
  }
  shape <- boundArithmetic(0, a$offset, a$scale, a$shift, a$drift, a$step, a$span,
                           terms = TRUE)
  steps <- shape$steps
  bad <- which(!(is.finite(steps) & steps > 0))
  if (length(bad)) {
    stop(simpleError(sprintf(
      "the step count ceiling(span / step) must be positive and finite, not %s%s",
      format(steps[bad[1]]), setLabel(bad[1], n)), call))
  }
  # A term whose squared spread overflows is NaN wherever (z - centre)^2
  # overflows too: at every z >= 0 for a centre below -sqrt(DBL_MAX) or
  # an infinite one.
  lost <- function(w, centre) w == Inf & (centre < -sqrt(dblMax) | centre == Inf)
  bad <- which(is.nan(shape$c1) | is.nan(shape$c2) | lost(shape$w1, shape$c1) |
                 lost(shape$w2, shape$c2))
  if (length(bad)) {
    stop(simpleError(paste0("the bound is NaN at every point: a spread or centre ",
                            "overflows (scale or drift too large)", setLabel(bad[1], n)),
                     call))
  }
  # A term with a finite, positive spread is never NaN: it is searched. One
  # with a zero spread (a spike) is 0 but on its centre, where it is NaN, and
  # one with an infinite spread (flat) is its full weight, at least 1, but
  # where (z - centre)^2 overflows, where it is NaN. An infinite centre with
  # a finite spread makes a term 0 everywhere. NaN tests above, so the NaN
  # points of spikes, and of flat terms where alpha >= 1, are rows of their
  # own (nanRows()), merged with the searched rows.
  finite1 <- is.finite(shape$c1)
  finite2 <- is.finite(shape$c2)
  on1 <- shape$w1 > 0 & shape$w1 < Inf & finite1
  on2 <- shape$w2 > 0 & shape$w2 < Inf & finite2
  flat1 <- shape$w1 == Inf & finite1
  flat2 <- shape$w2 == Inf & finite2
  alpha <- a$alpha
  everywhere <- alpha < 0 | (alpha < 1 & (flat1 | flat2))
  regular <- which(!everywhere & alpha < 1 & (on1 | on2))
  # the searched sets' side leaves a spike out: it is 0 wherever it is not NaN
  a$without <- integer(n)
  a$without[shape$w1 == 0] <- 1L
  a$without[shape$w2 == 0] <- 2L
  nan1 <- finite1 & !everywhere & (shape$w1 == 0 | (flat1 & alpha >= 1))
  nan2 <- finite2 & !everywhere & (shape$w2 == 0 | (flat2 & alpha >= 1))

  # Points of each regular set, up to five: 0, the maxima and the minimum
  # between them, the largest double; NA where a set has fewer.
  points <- matrix(NA_real_, length(regular), 5L)
  points[, 1L] <- 0
  points[, 5L] <- dblMax
  if (length(regular)) {
    c1 <- shape$c1[regular]
    c2 <- shape$c2[regular]
    one <- !(on1[regular] & on2[regular]) | c1 == c2
    centre <- c2
    centre[on1[regular]] <- c1[on1[regular]]
    points[one, 2L] <- centre[one]
    pair <- which(!one)
    if (length(pair)) {
      sets <- regular[pair]
      # the left centre's term as a, the right one's as b
      ca <- c1[pair]
      cb <- c2[pair]
      wa <- shape$w1[sets]
      wb <- shape$w2[sets]
      Wa <- rep(1, length(pair))
      Wb <- steps[sets]
      swap <- !(ca < cb)
      ca[swap] <- c2[pair][swap]
      cb[swap] <- c1[pair][swap]
      wa[swap] <- shape$w2[sets][swap]
      wb[swap] <- shape$w1[sets][swap]
      Wa[swap] <- steps[sets][swap]
      Wb[swap] <- 1
      # Each centre tests above alpha: its term is its full weight there, at
      # least 1, and alpha < 1. So there are two stretches exactly where some
      # point between the centres tests at most alpha, and one where none
      # does. With (cb - ca)^2 < 2 min(wa, wb), h' > 0 throughout: f has one
      # maximum, and no point between the centres dips.
      points[pair, 2L] <- ca
      points[pair, 4L] <- cb
      two <- which(!((cb - ca) * (cb - ca) < 2 * pmin.int(wa, wb)))
      if (length(two)) {
        points[pair[two], 3L] <- dipBottom(ca[two], cb[two], wa[two], wb[two], Wa[two], Wb[two],
                                           function(z, k) aboveAt(z, a, sets[two[k]]))
      }
    }
    points[points < 0] <- NA
    points[, 2:4][points[, 2:4] == 0] <- NA
  }
  if (length(regular)) points[, 5L] <- farPoint(shape, on1, on2, a, regular)
  rows <- crossings(points, regular, a, shape)
  # Sets above alpha everywhere: one row from 0 that never ends.
  always <- which(everywhere)
  extra <- list(set = always, from = numeric(length(always)), to = rep(Inf, length(always)))
  if (any(nan1) || any(nan2)) {
    nan <- joinRows(nanRows(which(nan1), shape$c1, shape$w1), nanRows(which(nan2), shape$c2, shape$w2))
    extra <- joinRows(extra, nan)
    rows <- joinRows(rows, extra)
    return(mergeRows(rows, unique(nan$set)))
  }
  if (!length(always)) return(rows)
  joinRows(rows, extra)
}

# Rows of two lists of rows, ordered by set, then from.
joinRows <- function(x, y) {
  if (!length(y$set)) return(x)
  set <- c(x$set, y$set)
  from <- c(x$from, y$from)
  ord <- order(set, from)
  list(set = set[ord], from = from[ord], to = c(x$to, y$to)[ord])
}

# Sets `sets`' rows, ordered, made disjoint: a row that starts at or before
# the end of the one before it joins it. Only sets with NaN rows need it.
mergeRows <- function(rows, sets) {
  keep <- rep(TRUE, length(rows$set))
  for (k in sets) {
    i <- which(rows$set == k)
    if (length(i) < 2L) next
    for (j in 2:length(i)) {
      head <- i[j - 1L]
      while (!keep[head]) head <- head - 1L
      if (rows$from[i[j]] <= rows$to[head]) {
        rows$to[head] <- max(rows$to[head], rows$to[i[j]])
        keep[i[j]] <- FALSE
      }
    }
  }
  lapply(rows, function(v) v[keep])
}

# The NaN points of one term of sets `sets` at z >= 0, as rows: a spike
# (spread 0) is NaN where (z - centre)^2 is 0, a flat term (spread Inf)
# where it overflows. Either way the NaN points on each side of the centre
# are one run, so between 0, the centre and the largest double each
# change of side is one crossing, narrowed to neighbouring doubles.
nanRows <- function(sets, centre, w) {
  none <- list(set = integer(0), from = numeric(0), to = numeric(0))
  if (!length(sets)) return(none)
  # the bound's own first two operations on the term, so the same bits
  isNaN <- function(z, k) {
    d <- z - centre[k]
    d2 <- d * d
    (w[k] == 0 & d2 == 0) | (w[k] == Inf & d2 == Inf)
  }
  mid <- centre[sets]
  mid[!(mid > 0 & mid < dblMax)] <- NA
  crossings(cbind(0, mid, dblMax), sets, side = list(at = isNaN, one = NULL))
}

# A point right of both centres where the bound tests at most alpha, so
# that beyond it the bound falls and stays there: each term at most
# alpha / 2 with a margin, or the largest double where rounding puts that
# point back on a centre or above alpha (a reach below the spacing of
# doubles there, say).
farPoint <- function(shape, on1, on2, a, sets) {
  alpha <- a$alpha[sets]
  reach <- function(on, centre, w, weight) {
    z <- centre[sets] + sqrt(w[sets] * log(2 * weight / alpha)) * (1 + 1e-6)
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
  ok <- !is.na(far) & far > top & far < dblMax & far > 0
  ok[ok] <- !aboveAt(far[ok], a, sets[ok])
  far[!ok] <- dblMax
  far
}

# Sides as findZ() tests a point: a NaN bound counts as above.
aboveAt <- function(z, a, k) {
  testsAbove(boundArithmetic(z, a$offset[k], a$scale[k], a$shift[k], a$drift[k], a$step[k],
                             a$span[k], without = a$without[k]), a$alpha[k])
}

# At points x of pairs k, with p = x - ca and q = cb - x: p^2 q^2 h'', p q
# h' and h, each in a form that keeps its sign where p^2 or q^2 overflows.
h2At <- quote({
  p <- x - ca[k]
  q <- cb[k] - x
  g <- (p - q) * (p + q)
  curved <- curve[k] != 0
  g[curved] <- (g + 2 * (p * q) * ((p * q) * curve[k]))[curved]
  g
})
h1At <- quote({
  p <- x - ca[k]
  q <- cb[k] - x
  (p + q) - 2 * p * q * (p / wa[k] + q / wb[k])
})
h0At <- quote({
  p <- x - ca[k]
  q <- cb[k] - x
  log(p) - log(q) + k0[k] + (q / rb[k] - p / ra[k]) * (q / rb[k] + p / ra[k])
})

# The sides that the searches test, h'' < 0, h' > 0 and h < 0 (where f
# rises), a NaN being on the other side.
h2negAt <- bquote({
  g <- .(h2At)
  !is.na(g) & g < 0
})
h1posAt <- bquote({
  g <- .(h1At)
  !is.na(g) & g > 0
})
hnegAt <- bquote({
  g <- .(h0At)
  !is.na(g) & g < 0
})

# A side for narrow(), as code: side$at at many points, and side$one, the
# halving of one bracket with `expr` (the side at points x of pairs k)
# written into its loop.
sideOf <- function(expr) {
  bquote(list(at = function(x, k) .(expr),
              one = function(l, u, atLo, tol, k) {
                .(halving(bquote({
                  x <- z
                  .(expr) != atLo
                })))
              }))
}

# For pairs of distinct centres ca < cb without a cheap witness, f's
# minimum between its two maxima, where there is one: a point of its
# bracket that tests at most alpha (above(z, k): whether the bound of pair
# k exceeds alpha at z), or NA where f has one maximum or its minimum
# tests above alpha at both neighbouring doubles around it.
dipBottom <- eval(bquote(function(ca, cb, wa, wb, Wa, Wb, above) {
  np <- length(ca)
  ra <- sqrt(wa)
  rb <- sqrt(wb)
  curve <- 1 / wb - 1 / wa
  k0 <- log(Wa) - log(wa) - log(Wb) + log(wb)
  h2 <- function(x, k) .(h2At)
  h1 <- function(x, k) .(h1At)
  h0 <- function(x, k) .(h0At)
  h2neg <- .(sideOf(h2negAt))
  h1pos <- .(sideOf(h1posAt))
  hneg <- .(sideOf(hnegAt))
  inside <- function(b, k) {
    at <- b$lo
    low <- !(at > ca[k])
    at[low] <- b$hi[low]
    at
  }
  newton <- function(x, k) {
    g <- .(h0At)
    x - g / (1 / p + 1 / q - 2 * q / wb[k] - 2 * p / wa[k])
  }
  out <- rep(NA_real_, np)
  # out[k] becomes the first point z of pair k, in the order given, that
  # lies between the centres and tests at most alpha.
  firstBelow <- function(z, k) {
    ok <- which(!is.na(z) & z > ca[k] & z < cb[k] & is.na(out[k]))
    below <- ok[!above(z[ok], k[ok])]
    below <- below[rev.default(seq_along(below))]
    out[k[below]] <<- z[below]
  }
  # First a few points where the dip is likely deepest: where the terms'
  # scaled distances match (written as a weighted sum, so that nothing
  # overflows where the centres lie far apart) and the midpoint; then the
  # first after six Newton steps on h, which from there reach f's minimum
  # where the bumps stand apart.
  t <- ra / (ra + rb)
  guess <- ca * (1 - t) + cb * t
  firstBelow(c(guess, ca * 0.5 + cb * 0.5), rep.int(seq_len(np), 2L))
  open <- which(is.na(out))
  if (!length(open)) return(out)
  z <- guess[open]
  for (i in 1:6) {
    z <- newton(z, open)
    z[is.na(z) | !(z > ca[open] & z < cb[open])] <- NA
  }
  firstBelow(z, open)
  z <- z[is.na(out[open])]
  open <- which(is.na(out))
  if (!length(open)) return(out)
  # f's minimum, if any, is h's zero between the zeros of h', where h
  # falls through 0. A small bracket around the last step with h' < 0 at
  # both ends (so throughout, h' being convex) and h > 0 at its left end,
  # h < 0 at its right, holds it; elsewhere the zeros of h' are searched.
  from <- to <- tol <- rep(NA_real_, np)
  d <- (cb[open] - ca[open]) * 2^-20
  x1 <- z - d
  x2 <- z + d
  close <- !is.na(z) & x1 > ca[open] & x2 < cb[open]
  i <- which(close)
  k <- open[i]
  test <- h1(x1[i], k) < 0 & h1(x2[i], k) < 0 & h0(x1[i], k) > 0 & h0(x2[i], k) < 0
  close[i] <- !is.na(test) & test
  from[open[close]] <- x1[close]
  to[open[close]] <- x2[close]
  tol[open[close]] <- x2[close] - x1[close]
  # The others: the caller passes only pairs where h' may dip below 0.
  maybe <- open[!close]
  if (length(maybe)) {
    # The bend first to 2^-20 of [ca, cb]. h' is convex, so over the
    # bracket it stays above its value at a point x less |h''(x)| times the
    # bracket's width: where that is still positive there is no dip. Only
    # where neither that nor h'(x) < 0 settles it, the bend goes on to
    # neighbouring doubles.
    width <- (cb[maybe] - ca[maybe]) * 2^-20
    b <- narrow(ca[maybe], cb[maybe], rep(TRUE, length(maybe)), h2neg, width, maybe)
    bend <- inside(b, maybe)
    below <- !h1pos$at(bend, maybe)
    p <- bend - ca[maybe]
    q <- cb[maybe] - bend
    g1 <- h1(bend, maybe)
    g2 <- h2(bend, maybe)
    # pq h' against |p^2 q^2 h''| (b$hi - b$lo) / (pq), twice over
    none <- !below & g1 > 2 * abs(g2) * ((b$hi - b$lo) / (p * q))
    open <- which(!below & !(!is.na(none) & none))
    if (length(open)) {
      fine <- narrow(b$lo[open], b$hi[open], rep(TRUE, length(open)), h2neg, 0, maybe[open])
      bend[open] <- inside(fine, maybe[open])
      below[open] <- !h1pos$at(bend[open], maybe[open])
    }
    dip <- maybe[below]
    bend <- bend[below]
  } else {
    dip <- integer(0)
  }
  if (length(dip)) {
    # h falls between the zeros of h', which lie either side of the bend:
    # where h >= 0 at the bend, h > 0 at the first zero, and f has a
    # minimum exactly where h < 0 at the second, between the bend and that
    # zero; where h < 0 at the bend, the same on the other side. So only
    # one zero of h' is searched.
    nd <- length(dip)
    right <- !hneg$at(bend, dip)
    lo <- ca[dip]
    hi <- bend
    lo[right] <- bend[right]
    hi[right] <- cb[dip][right]
    # First to 2^-20 of [ca, cb]. The bracket holds an extremum of h, and
    # h' is monotone there (the bend lies outside it), so h moves by at
    # most |h'| at an end times the width: where both ends' h is farther
    # from 0 than twice that, on one side, h keeps its sign over the
    # bracket and either end serves as the piece's end. Elsewhere the
    # search goes on to neighbouring doubles.
    z <- narrow(lo, hi, !right, h1pos, (cb[dip] - ca[dip]) * 2^-20, dip)
    hv <- function(x, k) {
      p <- x - ca[k]
      q <- cb[k] - x
      list(h = h0(x, k), slope = 1 / p + 1 / q - 2 * q / wb[k] - 2 * p / wa[k],
           # a few doubles of the largest part, for the rounding of h
           slack = 2^-48 * (abs(log(p)) + abs(log(q)) + abs(k0[k]) + (q / rb[k])^2 + (p / ra[k])^2))
    }
    at <- hv(c(z$lo, z$hi), c(dip, dip))
    ix <- seq_len(nd)
    moves <- 2 * pmax.int(abs(at$slope[ix]), abs(at$slope[nd + ix])) * (z$hi - z$lo)
    keeps <- (at$h[ix] > 0) == (at$h[nd + ix] > 0) &
      pmin.int(abs(at$h[ix]), abs(at$h[nd + ix])) > moves + at$slack[ix] + at$slack[nd + ix]
    open <- which(is.na(keeps) | !keeps)
    if (length(open)) {
      fine <- narrow(z$lo[open], z$hi[open], !right[open], h1pos, 0, dip[open])
      z$lo[open] <- fine$lo
      z$hi[open] <- fine$hi
    }
    # the zero's end on the dip's side, never a centre; with the bend it
    # brackets the piece where h falls
    zero <- inside(z, dip)
    zero[right] <- z$lo[right]
    first <- second <- bend
    first[!right] <- zero[!right]
    second[right] <- zero[right]
    # f has a minimum between its maxima only where h changes sign at both
    # zeros of h': h > 0 at the first, h < 0 at the second. Then the
    # minimum is h's zero between them, where h falls.
    low <- !hneg$at(first, dip) & hneg$at(second, dip)
    from[dip[low]] <- first[low]
    to[dip[low]] <- second[low]
    tol[dip[low]] <- (second[low] - first[low]) * 2^-20
  }
  low <- which(!is.na(from))
  if (!length(low)) return(out)
  # First to 2^-20 of the piece; where both ends still test above alpha,
  # on to neighbouring doubles, between which the minimum lies.
  z <- narrow(from[low], to[low], rep(FALSE, length(low)), hneg, tol[low], low)
  atLo <- above(z$lo, low)
  atHi <- above(z$hi, low)
  open <- which(atLo & atHi)
  if (length(open)) {
    fine <- narrow(z$lo[open], z$hi[open], rep(FALSE, length(open)), hneg, 0, low[open])
    z$lo[open] <- fine$lo
    z$hi[open] <- fine$hi
    atLo[open] <- above(fine$lo, low[open])
    atHi[open] <- above(fine$hi, low[open])
  }
  bottom <- z$hi
  bottom[!atLo] <- z$lo[!atLo]
  bottom[atLo & atHi] <- NA
  out[low] <- bottom
  out
}))

# Each crossing between points lo and hi on different sides, as a bracket
# whose hi is canonical: the first point of the grid of multiples of 2^-36
# (below 2^16; above it, or for a crossing that falls between two grid
# points, the first double) whose side differs from lo's, within 1e-10 of a
# point on lo's side. Where the sides change once near
# the crossing, that point does not depend on the path that found it, so a
# set's edges are the same whatever is searched beside it.
canonicalCrossings <- function(lo, hi, atLo, sets, a, shape) {
  test <- function(x, k) aboveAt(x, a, sets[k])
  far <- hi
  b <- guessCrossings(lo, hi, atLo, sets, a, shape)
  b <- bisectCrossings(b$lo, b$hi, atLo, sets, a, 2^-34)
  big <- which(b$hi >= 2^16)
  if (length(big)) {
    fine <- bisectCrossings(b$lo[big], b$hi[big], atLo[big], sets[big], a, 0)
    b$lo[big] <- fine$lo
    b$hi[big] <- fine$hi
  }
  small <- which(b$hi < 2^16)
  if (length(small)) {
    # up to five grid points above lo, up to the first at or above hi
    ns <- length(small)
    base <- floor(b$lo[small] * 2^36)
    grid <- (base + rep(1:5, each = ns)) * 2^-36
    last <- ceiling(b$hi[small] * 2^36) * 2^-36
    use <- grid <= last & grid > b$lo[small]
    k <- rep.int(small, 5L)[use]
    side <- use
    side[use] <- test(grid[use], k) != atLo[k]
    # the first whose side differs, the points of a bracket ns apart
    pick <- rep.int(5L, ns)
    for (j in 4:1) pick[side[(j - 1L) * ns + seq_len(ns)]] <- j
    at <- (pick - 1L) * ns + seq_len(ns)
    g <- grid[at]
    ok <- side[at]
    # An edge never passes the tested point that ends its bracket: that
    # point is on the other side, so a falling edge stays short of the next
    # row and a rising one keeps the centre it rises to (a spike narrower
    # than the grid, say) in its row.
    ok <- ok & g <= far[small]
    b$hi[small[ok]] <- g[ok]
    # a crossing narrower than the grid's spacing: to neighbouring doubles,
    # which are as canonical
    rest <- small[!ok]
    if (length(rest)) {
      fine <- bisectCrossings(b$lo[rest], b$hi[rest], atLo[rest], sets[rest], a, 0)
      b$lo[rest] <- fine$lo
      b$hi[rest] <- fine$hi
    }
  }
  b
}

# Rows from the points: each run of points above alpha is a stretch,
# its ends the crossings narrowed between it and its neighbours.
# With `side` given, its side$at(z, sets) is tested and each crossing is
# narrowed to neighbouring doubles; otherwise the bound's, as aboveAt().
crossings <- function(points, regular, a, shape, side = NULL) {
  if (!length(regular)) return(list(set = integer(0), from = numeric(0), to = numeric(0)))
  np <- length(regular)
  # Drop missing points, keeping order: a list of rows of varying length.
  byRow <- t(points)
  keep <- !is.na(byRow)
  row <- col(byRow)[keep]
  z <- byRow[keep]
  at <- regular[row]
  test <- side
  side <- if (is.null(test)) aboveAt(z, a, at) else test$at(z, at)
  m <- length(z)
  nxt <- c(row[-1L] == row[-m], FALSE)
  change <- which(nxt & side != c(side[-1L], NA))
  b <- if (is.null(test)) {
    canonicalCrossings(z[change], z[change + 1L], side[change], at[change], a, shape)
  } else {
    narrow(z[change], z[change + 1L], side[change], test, 0, at[change])
  }
  # Runs above, from their first point's crossing (or 0) to their last's.
  first <- c(TRUE, !nxt[-m])
  last <- !nxt
  starts <- which(side & (first | !c(FALSE, side[-m])))
  ends <- which(side & (last | !c(side[-1L], FALSE)))
  # a crossing is the from of the point after it and the to of the one before
  fromAt <- toAt <- rep(NA_real_, m)
  fromAt[change + 1L] <- b$hi
  toAt[change] <- b$hi
  from <- fromAt[starts]
  from[first[starts]] <- 0
  # the largest double above alpha: the stretch does not end
  to <- toAt[ends]
  to[last[ends]] <- Inf
  list(set = at[starts], from = from, to = to)
}
