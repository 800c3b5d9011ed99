# The threshold of each set by its own short search: threshold() and
# outerInstabilityQuantile() call setThresholds() on a block of sets.
#
# Why it is the stretch search's last to, bit for bit. That to is the
# crossing after the last tested point above alpha, and the points after
# the right-most centre are the far point and the largest double: the
# centre itself tests above any alpha below 1 (its term is its full
# weight), and points left of it only start or end earlier rows. Past the
# right-most centre the bound only falls, so where the far point tests
# below so does the largest double, which is then not tested. The crossing
# after the last point above is found from the same bracket by the same
# routine as the stretch search's (canonicalCrossings(), where Newton's
# iterations settle most brackets at once), and that routine's answer depends on
# the bracket alone. So no dip and no inner crossing is searched. NaN
# points of spikes and flat terms are found as the stretch search finds
# them (nanRows()), and the threshold is the last to of every row.

# Each set's threshold (a as stretchRows() takes it): a double vector with
# attribute "invalid", the positions in a of the sets the search cannot
# take, whose threshold is NaN.
setThresholds <- function(a, caller, ids = seq_along(a$alpha), where = "",
                          labelled = length(ids) > 1L) {
  if (!length(a$alpha)) return(structure(numeric(0), invalid = integer(0)))
  withSetLabels(function(setLabel) thresholdSets(a), caller, ids, where, labelled)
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
  searchFrom <- either(top > 0, top, 0)
  startAbove <- rep.int(TRUE, m)
  zero <- which(!(top > 0))
  if (length(zero)) startAbove[zero] <- sideAt(s$side, numeric(length(zero)), sets[zero])
  far <- farPoint(shape, s$on1, s$on2, s$a, sets)
  hasFar <- which(!is.na(far))
  farAbove <- logical(m)
  farAbove[hasFar] <- sideAt(s$side, far[hasFar], sets[hasFar])
  topAbove <- logical(m)
  rest <- which(farAbove | is.na(far))
  if (length(rest)) topAbove[rest] <- sideAt(s$side, rep.int(dblMax, length(rest)), sets[rest])
  edge <- numeric(m)
  edge[topAbove] <- Inf
  lo <- either(farAbove, far, searchFrom)
  hi <- either(farAbove | is.na(far), dblMax, far)
  cross <- which(!topAbove & (farAbove | startAbove))
  if (length(cross)) {
    b <- bracket(lo[cross], hi[cross], TRUE, 0, sets[cross])
    edge[cross] <- canonicalCrossings(b, s)$hi
  }
  edge
}

