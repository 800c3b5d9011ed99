# The threshold of each set by its own short search: threshold() and
# outerInstabilityQuantile() call setThresholds() on a block of sets.
#
# Why it is the stretch search's last to, bit for bit. That to is the
# crossing after the last tested point above alpha, and the points after
# the right-most centre are the far point and the largest double (the
# centre itself tests above any alpha below 1, and points left of it only
# start earlier rows). Past the right-most centre each term's computed
# value only falls as z grows (each rounded operation is monotone), so the
# side changes once there: every bracket of that change at most
# crossingWidth wide snaps to the same canonical point (snapCrossings()).
# So no dip and no inner crossing is searched; the change is found by
# Newton's steps on the bound's logarithm, safeguarded by a bracket, and a
# bracket of one grid step around it is tested. Where that bracket does not
# hold the change (Newton did not settle, the crossing is at or above
# gridTop or beyond the far point, alpha is 0), the stretch search's own
# bracket and halving are taken. NaN points of spikes and flat terms are
# found as the stretch search finds them (nanRows()), and the threshold is
# the last to of every row.

# Each set's threshold (a as stretchRows() takes it): a double vector with
# attribute "invalid", the positions in a of the sets the search cannot
# take, whose threshold is NaN.
setThresholds <- function(a, call, ids = seq_along(a$alpha), where = "",
                          labelled = length(ids) > 1L) {
  if (!length(a$alpha)) return(structure(numeric(0), invalid = integer(0)))
  withSetLabels(function(setLabel) thresholdSets(a), call, ids, where, labelled)
}

thresholdSets <- function(a) {
  s <- classifySets(a)
  edge <- numeric(length(a$alpha))
  edge[s$invalid] <- NaN
  edge[s$everywhere] <- Inf
  if (length(s$searched)) edge[s$searched] <- lastCrossings(s)
  if (any(s$nan1) || any(s$nan2)) {
    nan <- joinRows(nanRows(which(s$nan1), s$shape$c1, s$shape$w1),
                    nanRows(which(s$nan2), s$shape$c2, s$shape$w2))
    # merged, the rows' last to is the largest to of any of them
    ord <- order(nan$set, nan$to)
    last <- ord[!duplicated(nan$set[ord], fromLast = TRUE)]
    sets <- nan$set[last]
    edge[sets] <- pmax.int(edge[sets], nan$to[last])
  }
  attr(edge, "invalid") <- which(s$invalid)
  edge
}

# The last to of searched sets (classifySets()'s s): the crossing after the
# last of the right-most centre (or 0), the far point and the largest
# double that tests above alpha; Inf where the largest double does, 0 where
# none does. The centre tests above (its term is its full weight, alpha
# below 1) and, the side changing once past it, so does every point before
# one that tests above: only 0, the far point and, where the far point
# tests above or is missing, the largest double are tested.
lastCrossings <- function(s) {
  sets <- s$searched
  shape <- s$shape
  top1 <- shape$c1[sets]
  top1[!s$on1[sets]] <- -Inf
  top2 <- shape$c2[sets]
  top2[!s$on2[sets]] <- -Inf
  top <- pmax.int(top1, top2)
  m <- length(sets)
  start <- either(top > 0, top, 0)
  startAbove <- rep.int(TRUE, m)
  zero <- which(!(top > 0))
  if (length(zero)) startAbove[zero] <- s$side(numeric(length(zero)), sets[zero])
  far <- farPoint(shape, s$on1, s$on2, s$a, sets)
  hasFar <- which(!is.na(far))
  farAbove <- logical(m)
  farAbove[hasFar] <- s$side(far[hasFar], sets[hasFar])
  topAbove <- logical(m)
  rest <- which(farAbove | is.na(far))
  if (length(rest)) topAbove[rest] <- s$side(rep.int(dblMax, length(rest)), sets[rest])
  edge <- numeric(m)
  edge[topAbove] <- Inf
  lo <- either(farAbove, far, start)
  hi <- either(farAbove | is.na(far), dblMax, far)
  cross <- which(!topAbove & (farAbove | startAbove))
  if (length(cross)) edge[cross] <- fallingCrossings(lo[cross], hi[cross], sets[cross], s)
  edge
}

# The canonical crossing of brackets [lo, hi] of sets `sets`, lo above
# alpha, past the right-most centre.
fallingCrossings <- function(lo, hi, sets, s) {
  x <- newtonCrossings(lo, hi, sets, s)
  top <- ceiling(x / gridStep) * gridStep
  below <- top - gridStep
  # the grid step holding the change, inside the bracket and below gridTop
  # (where the stretch search snaps to the grid too)
  tried <- which(!is.na(top) & below >= lo & top <= hi & top < gridTop - 1)
  fast <- logical(length(lo))
  if (length(tried)) {
    nt <- length(tried)
    sides <- s$side(c(below[tried], top[tried]), c(sets[tried], sets[tried]))
    fast[tried] <- sides[seq_len(nt)] & !sides[nt + seq_len(nt)]
  }
  quick <- which(fast)
  b <- bracket(below[quick], top[quick], TRUE, crossingWidth, sets[quick])
  slow <- which(!fast)
  if (length(slow)) {
    # the stretch search's bracket and halving, as canonicalCrossings() takes them
    a <- bracket(lo[slow], hi[slow], TRUE, 0, sets[slow])
    a <- guessCrossings(a, s$a, s$shape, s$side)
    a$tol[] <- crossingWidth
    a <- narrow(a, s$side)
    b <- list(lo = c(b$lo, a$lo), hi = c(b$hi, a$hi), atLo = c(b$atLo, a$atLo),
              tol = c(b$tol, a$tol), at = c(b$at, a$at))
  }
  placed <- c(quick, slow)
  out <- numeric(length(lo))
  out[placed] <- snapCrossings(b, hi[placed], s$side)$hi
  out
}

# Where each bracket's bound crosses alpha, by Newton's steps on
# g(z) = log(bound) - log(alpha) from the farthest flank point (the
# crossing lies beyond each: the bound is at least each term), with the
# terms' logarithms combined so that nothing underflows; a step that
# leaves the bracket [l, u] kept by g's sign is replaced by its midpoint.
# Most sets settle at the first step (one term dominates there), so each
# step takes only the sets still open. NA where the steps do not settle
# within newtonLimit, or the bracket is not one Newton's steps take (hi at
# or above gridTop, alpha 0).
newtonCrossings <- function(lo, hi, sets, s) {
  x <- rep(NA_real_, length(lo))
  alpha <- s$a$alpha[sets]
  open <- which(hi < gridTop & alpha > 0)
  if (!length(open)) return(x)
  k <- sets[open]
  shape <- s$shape
  on1 <- s$on1[k]
  on2 <- s$on2[k]
  # a term not searched weighs exp(-Inf) = 0, with harmless operands
  c1 <- either(on1, shape$c1[k], 0)
  w1 <- either(on1, shape$w1[k], 1)
  c2 <- either(on2, shape$c2[k], 0)
  w2 <- either(on2, shape$w2[k], 1)
  lw1 <- either(on1, 0, -Inf)
  lw2 <- either(on2, log(shape$steps[k]), -Inf)
  level <- log(alpha[open])
  l <- lo[open]
  u <- hi[open]
  z <- pmax.int(c1 + sqrt(w1 * pmax.int(lw1 - level, 0)), c2 + sqrt(w2 * pmax.int(lw2 - level, 0)))
  z <- pmin.int(pmax.int(z, l), u)
  z[is.na(z)] <- l[is.na(z)]
  for (i in seq_len(newtonLimit)) {
    d1 <- z - c1
    d2 <- z - c2
    a1 <- lw1 - (d1 * d1) / w1
    a2 <- lw2 - (d2 * d2) / w2
    m <- pmax.int(a1, a2)
    e1 <- exp(a1 - m)
    e2 <- exp(a2 - m)
    total <- e1 + e2
    g <- (m - level) + log(total)
    # which(): a NaN g (both terms' logarithms -Inf) moves neither end
    up <- which(g > 0)
    l[up] <- z[up]
    down <- which(g < 0)
    u[down] <- z[down]
    nz <- z + g * total / (2 * (e1 * d1 / w1 + e2 * d2 / w2))
    # settled before the bracket is asked: a step onto an end of it is fine
    settled <- !is.na(nz) & abs(nz - z) <= newtonTolerance
    x[open[settled]] <- nz[settled]
    keep <- which(!settled)
    if (!length(keep)) break
    nz <- nz[keep]
    l <- l[keep]
    u <- u[keep]
    out <- is.na(nz) | !(nz >= l & nz <= u)
    nz[out] <- (u[out] - l[out]) * 0.5 + l[out]
    z <- nz
    open <- open[keep]
    c1 <- c1[keep]
    w1 <- w1[keep]
    c2 <- c2[keep]
    w2 <- w2[keep]
    lw1 <- lw1[keep]
    lw2 <- lw2[keep]
    level <- level[keep]
  }
  x
}
