# The dip between two bumps: for pairs of distinct centres ca < cb, a point
# between them that tests at most alpha, if there is one.
#
# Off the cap the bound is
#   f(z) = weightA exp(-da^2 / wa) + weightB exp(-db^2 / wb),
# with da = z - ca and db = cb - z. Between the centres f' > 0 exactly where
#   h(z) = log(da / db) + log(weightA wb / (wa weightB)) + db^2 / wb - da^2 / wa
# is negative. h''' = 2 / da^3 + 2 / db^3 > 0, so h' is convex with at most
# two zeros around the zero of h'' (the bend), and h has at most three
# zeros: f has one maximum, or a maximum, a minimum and a maximum. f's
# minimum, where there is one, is h's zero between the zeros of h', where
# h falls through 0.

# h'' (times da^2 db^2), h' (times da db) and h at points x of pairs, in a
# form that keeps its sign where da^2 or db^2 overflows, with da = x - ca and
# db = cb - x; curvature = 1 / wb - 1 / wa, ra and rb the square roots of wa and
# wb, k0 h's constant.
hBend <- function(x, ca, cb, curvature) {
  da <- x - ca
  db <- cb - x
  bent <- 2 * (da * db) * ((da * db) * curvature)
  # a zero curvature adds nothing, not Inf * 0
  if (any(curvature == 0)) bent[curvature == 0] <- 0
  (da - db) * (da + db) + bent
}
hSlope <- function(x, ca, cb, wa, wb) {
  da <- x - ca
  db <- cb - x
  (da + db) - 2 * da * db * (da / wa + db / wb)
}
hValue <- function(x, ca, cb, ra, rb, k0) {
  da <- x - ca
  db <- cb - x
  log(da) - log(db) + k0 + (db / rb - da / ra) * (db / rb + da / ra)
}
# h's slope, for Newton's iterations and the rounding test
hDerivative <- function(x, ca, cb, wa, wb) {
  da <- x - ca
  db <- cb - x
  1 / da + 1 / db - 2 * db / wb - 2 * da / wa
}

# The sides the searches halve on (sideAt()), for the pairs' vectors in
# `pairData`: h'' < 0 ("bend"), h' > 0 ("slope") and h < 0, where f rises
# ("fall"), a NaN being on the other side.
bendSide <- function(pairData) list(kind = "bend", pairs = pairData)
slopeSide <- function(pairData) list(kind = "slope", pairs = pairData)
fallSide <- function(pairData) list(kind = "fall", pairs = pairData)

# For each pair (vectors ca < cb, the exponents' denominators wa, wb,
# weights weightA, weightB), a point strictly between the centres that tests at most alpha
# (above(z, k): whether pair k's bound exceeds alpha at z), or NA where f
# has one maximum or its minimum tests above alpha at the neighbouring
# doubles around it. throughout(lo, hi, k): whether pair k's bound tests
# above alpha at every double of [lo, hi], a piece between its centres. Every vector here is indexed by pair; each stage takes
# a subset of pairs by their indices.
dipBottom <- function(ca, cb, wa, wb, weightA, weightB, above, throughout) {
  np <- length(ca)
  ra <- sqrt(wa)
  rb <- sqrt(wb)
  out <- rep(NA_real_, np)
  # out[k] becomes the first point z of pair k, in the order given, that
  # lies between the centres and tests at most alpha
  firstBelow <- function(z, k) {
    # (positions for which(): a NA z is FALSE here, and the centres are finite)
    ok <- seq_along(z)[!is.na(z) & z > ca[k] & z < cb[k] & is.na(out[k])]
    below <- ok[!above(z[ok], k[ok])]
    below <- below[rev.default(seq_along(below))]
    out[k[below]] <<- z[below]
  }
  # The end of bracket b strictly between the centres: its lo, or its hi where
  # lo is ca.
  inside <- function(b) {
    x <- b$lo
    low <- !(x > ca[b$at])
    x[low] <- b$hi[low]
    x
  }

  # 1. Where the dip is likely deepest: where the terms' scaled distances
  # match (written as a weighted sum, so that nothing overflows where the
  # centres lie far apart) and the midpoint; then the points Newton's
  # iterations on h reach from the first and from a second start, f's
  # minimum where there is one.
  share <- ra / (ra + rb)
  guess <- ca * (1 - share) + cb * share
  # Last, a few doubles inside each centre: a term narrower than the
  # doubles at its centre is 0 there, and the other term, which only falls
  # towards it, lowest; h's searches cannot see such a term, whatever its
  # spread's magnitude. And 0, where it lies between the centres: f rises
  # right of ca to its first maximum, so where 0 tests at most alpha that
  # maximum lies left of 0, which is never tested, and right of 0 the bound
  # crosses alpha once before cb; the searches below would find a point
  # only after tens of halvings beside a narrow cb.
  firstBelow(c(guess, ca * 0.5 + cb * 0.5, ca + abs(ca) * nearCentre, cb - abs(cb) * nearCentre,
               numeric(np)),
             rep.int(seq_len(np), 5L))
  pending <- which(is.na(out))
  if (!length(pending)) return(out)
  # Then, where cb lies binades beyond |ca|, the geometric mean of the two
  # (right of 0, where points are tested): a dip that spans binades, which
  # the points above all miss.
  apart <- pending[which(cutsWide(abs(ca[pending]), cb[pending], smallestDouble))]
  if (length(apart)) {
    firstBelow(wideCuts(abs(ca[apart]), cb[apart], rep.int(smallestDouble, length(apart))), apart)
    pending <- which(is.na(out))
    if (!length(pending)) return(out)
  }
  # Where the bound tests above alpha all over [ca, cb], cut into
  # dipPieces pieces, no point dips, and the searches below would find
  # none: skipped, they give NA as they would. Only the part right of 0
  # counts, since a point below 0 is never tested (testedPoints()).
  pending <- pending[!clearAbove(pmax.int(ca[pending], 0), cb[pending], pending, throughout)]
  if (!length(pending)) return(out)
  # most pairs are settled above: what follows is made only for the rest
  pairData <- list(ca = ca, cb = cb, wa = wa, wb = wb, ra = ra, rb = rb,
                   curvature = 1 / wb - 1 / wa,
                   k0 = log(weightA) - log(wa) - log(weightB) + log(wb))
  bendDown <- bendSide(pairData)
  slopeUp <- slopeSide(pairData)
  falling <- fallSide(pairData)
  h1 <- function(x, k) hSlope(x, ca[k], cb[k], wa[k], wb[k])
  h2 <- function(x, k) hBend(x, ca[k], cb[k], pairData$curvature[k])
  h0 <- function(x, k) hValue(x, ca[k], cb[k], ra[k], rb[k], pairData$k0[k])
  # the centres' distance, which the searches' tolerances are fractions of
  gap <- cb - ca
  # Newton's iterations from two starts side by side (each start's points
  # depend on that start alone): the guess, where the bumps stand apart,
  # and the zero of h without its log(da / db), where they overlap or one is
  # much wider than the other. That h falls on all of [ca, cb]: as
  # t = da / gap (`along`) runs from 0 to 1, it is
  # gap^2 ((1 - t)^2 / wb - t^2 / wa) + k0, whose falling zero is
  # t = c / (1 / wb + sqrt(1 / wb^2 - curvature c)), c = 1 / wb + k0 / gap^2
  # (the root written so that it holds for curvature = 0; NA where there is
  # none inside).
  c0 <- 1 / wb[pending] + pairData$k0[pending] / (gap[pending] * gap[pending])
  root <- 1 / (wb[pending] * wb[pending]) - pairData$curvature[pending] * c0
  root[!(root >= 0)] <- NA
  along <- c0 / (1 / wb[pending] + sqrt(root))
  along[!(along > 0 & along < 1)] <- NA
  starts <- c(pending, pending)
  newton <- c(guess[pending], ca[pending] * (1 - along) + cb[pending] * along)
  for (i in seq_len(newtonIterations)) {
    x <- newton
    moved <- x - h0(x, starts) / hDerivative(x, ca[starts], cb[starts], wa[starts], wb[starts])
    moved[is.na(moved) | !(moved > ca[starts] & moved < cb[starts])] <- NA
    # an iteration that moves no point (or leaves every one out) repeats itself
    if (identical(moved, x)) break
    newton <- moved
  }
  firstBelow(newton, starts)
  # of the pairs still searched: a pair cleared above stays settled
  pending <- pending[is.na(out[pending])]
  if (!length(pending)) return(out)

  # 2. f's minimum, where there is one, lies in a piece where h falls
  # through 0: [from, to], halved to tol. A small bracket around a last
  # Newton iteration holds it where h' < 0 at both ends (so throughout, h' being
  # convex), h > 0 at its left end and h < 0 at its right: the guess's
  # bracket where it holds, else the other start's.
  from <- to <- tol <- rep(NA_real_, np)
  live <- which(!is.na(newton) & is.na(out[starts]))
  near <- starts[live]
  x1 <- newton[live] - gap[near] * criticalWidth
  x2 <- newton[live] + gap[near] * criticalWidth
  holds <- x1 > ca[near] & x2 < cb[near]
  k <- near[holds]
  # both ends in one call of each: x1 at at1, x2 at at2
  xs <- c(x1[holds], x2[holds])
  at1 <- seq_along(k)
  at2 <- length(k) + at1
  slopes <- h1(xs, c(k, k))
  hs <- h0(xs, c(k, k))
  holds[holds] <- slopes[at1] < 0 & slopes[at2] < 0 & hs[at1] > 0 & hs[at2] < 0
  holds <- !is.na(holds) & holds
  # the guess's start comes first, so it is the one kept
  holds[holds] <- !duplicated(near[holds])
  small <- near[holds]
  from[small] <- x1[holds]
  to[small] <- x2[holds]
  tol[small] <- x2[holds] - x1[holds]

  # The other pairs: where h' dips below 0, the zeros of h' around the bend.
  # (The caller passes only pairs where it may.)
  maybe <- setdiff(pending, small)
  bend <- rep(NA_real_, np)
  dips <- integer(0)
  if (length(maybe)) {
    # The bend first to criticalWidth of [ca, cb]. h' is convex, so over
    # the bracket it stays above its value at a point x less |h''(x)| times
    # the bracket's width: where that is still positive there is no dip.
    # Only where neither that nor h'(x) < 0 settles it, the bend goes on to
    # neighbouring doubles.
    b <- narrow(bracket(ca[maybe], cb[maybe], TRUE, gap[maybe] * criticalWidth, maybe),
                bendDown)
    bend[maybe] <- inside(b)
    dipping <- !sideAt(slopeUp, bend[maybe], maybe)
    da <- bend[maybe] - ca[maybe]
    db <- cb[maybe] - bend[maybe]
    # da db h' against |da^2 db^2 h''| (hi - lo) / (da db), twice over
    flat <- !dipping & h1(bend[maybe], maybe) >
      2 * abs(h2(bend[maybe], maybe)) * ((b$hi - b$lo) / (da * db))
    unsettled <- which(!dipping & !(!is.na(flat) & flat))
    if (length(unsettled)) {
      b <- narrowSome(b, unsettled, bendDown, 0)
      bend[maybe[unsettled]] <- inside(b)[unsettled]
      dipping[unsettled] <- !sideAt(slopeUp, bend[maybe[unsettled]], maybe[unsettled])
    }
    dips <- maybe[dipping]
  }
  if (length(dips)) {
    # h falls between the zeros of h', which lie either side of the bend:
    # where h >= 0 at the bend, h > 0 at the first zero, and f has a minimum
    # exactly where h < 0 at the second, between the bend and that zero;
    # where h < 0 at the bend, the same on the other side. So only one zero
    # of h' is searched: right of the bend where h >= 0 there.
    right <- !sideAt(falling, bend[dips], dips)
    lo <- either(right, bend[dips], ca[dips])
    hi <- either(right, cb[dips], bend[dips])
    # First to criticalWidth of [ca, cb]. The bracket holds an extremum of
    # h, and h' is monotone there (the bend lies outside it), so h moves by
    # at most |h'| at an end times the width: where both ends' h is farther
    # from 0 than twice that, on one side, h keeps its sign over the
    # bracket and either end serves as the piece's end. Elsewhere the
    # search goes on to neighbouring doubles.
    z <- narrow(bracket(lo, hi, !right, gap[dips] * criticalWidth, dips), slopeUp)
    ends <- hEnds(z, pairData)
    moves <- 2 * pmax.int(abs(ends$slopeLo), abs(ends$slopeHi)) * (z$hi - z$lo)
    keeps <- (ends$lo > 0) == (ends$hi > 0) &
      pmin.int(abs(ends$lo), abs(ends$hi)) > moves + ends$roundLo + ends$roundHi
    z <- narrowSome(z, which(is.na(keeps) | !keeps), slopeUp, 0)
    # the zero's end on the dip's side, never a centre; with the bend it
    # brackets the piece where h falls
    zero <- inside(z)
    zero[right] <- z$lo[right]
    first <- either(right, bend[dips], zero)
    second <- either(right, zero, bend[dips])
    # f has a minimum between its maxima only where h changes sign at both
    # zeros of h': h > 0 at the first, h < 0 at the second. Then the minimum
    # is h's zero between them, where h falls.
    nd <- length(dips)
    fall <- sideAt(falling, c(first, second), c(dips, dips))
    low <- !fall[seq_len(nd)] & fall[nd + seq_len(nd)]
    from[dips[low]] <- first[low]
    to[dips[low]] <- second[low]
    tol[dips[low]] <- (second[low] - first[low]) * criticalWidth
  }
  bottoms <- which(!is.na(from))
  if (!length(bottoms)) return(out)

  # 3. The minimum, first to criticalWidth of its piece; where both ends
  # still test above alpha, on to neighbouring doubles, between which the
  # minimum lies.
  z <- narrow(bracket(from[bottoms], to[bottoms], FALSE, tol[bottoms], bottoms), falling)
  # both ends of brackets b in one call: TRUE where the bound tests above
  # alpha at the end
  endsAbove <- function(lo, hi, k) {
    m <- length(k)
    x <- above(c(lo, hi), c(k, k))
    list(lo = x[seq_len(m)], hi = x[m + seq_len(m)])
  }
  e <- endsAbove(z$lo, z$hi, bottoms)
  atLo <- e$lo
  atHi <- e$hi
  both <- which(atLo & atHi)
  if (length(both)) {
    z <- narrowSome(z, both, falling, 0)
    e <- endsAbove(z$lo[both], z$hi[both], bottoms[both])
    atLo[both] <- e$lo
    atHi[both] <- e$hi
  }
  bottom <- z$hi
  bottom[!atLo] <- z$lo[!atLo]
  bottom[atLo & atHi] <- NA
  out[bottoms] <- bottom
  out
}

# Whether pairs k's bound tests above alpha at every double of [from, cb],
# from at or right of their left centre: on each of dipPieces pieces
# (throughout()), their ends made ascending and kept inside, so that the
# pieces cover [from, cb] whatever the rounding (a weighted sum, so that
# nothing overflows far apart). Nothing to cover where from is not left of
# cb.
clearAbove <- function(from, cb, k, throughout) {
  empty <- !(from < cb)
  cover <- which(!empty)
  n <- length(cover)
  if (!n) return(empty)
  pieceFrom <- rep(seq_len(dipPieces) - 1L, each = n) / dipPieces
  pieceTo <- rep(seq_len(dipPieces), each = n) / dipPieces
  a <- rep.int(from[cover], dipPieces)
  b <- rep.int(cb[cover], dipPieces)
  x <- pmin.int(pmax.int(a * (1 - pieceFrom) + b * pieceFrom, a), b)
  y <- pmin.int(pmax.int(a * (1 - pieceTo) + b * pieceTo, a), b)
  piece <- throughout(pmin.int(x, y), pmax.int(x, y), rep.int(k[cover], dipPieces))
  dim(piece) <- c(n, dipPieces)
  empty[cover] <- rowSums(!piece) == 0
  empty
}

# h and its slope at both ends of brackets z (of pairs z$at), with how far
# rounding may move h there: a few doubles of its largest part.
hEnds <- function(z, pairData) {
  # both ends in one pass: lo at atLo, hi at atHi
  atLo <- seq_along(z$at)
  atHi <- length(z$at) + atLo
  k <- c(z$at, z$at)
  x <- c(z$lo, z$hi)
  ca <- pairData$ca[k]
  cb <- pairData$cb[k]
  da <- x - ca
  db <- cb - x
  h <- hValue(x, ca, cb, pairData$ra[k], pairData$rb[k], pairData$k0[k])
  slope <- hDerivative(x, ca, cb, pairData$wa[k], pairData$wb[k])
  rounding <- hRounding * (abs(log(da)) + abs(log(db)) + abs(pairData$k0[k]) +
                             (db / pairData$rb[k])^2 + (da / pairData$ra[k])^2)
  list(lo = h[atLo], hi = h[atHi], slopeLo = slope[atLo], slopeHi = slope[atHi],
       roundLo = rounding[atLo], roundHi = rounding[atHi])
}
