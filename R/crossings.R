# Crossings of alpha between tested points, and the rows they make.

# The side of the bound at points x of sets, as findZ() tests a point, for
# sets of levels alpha and their shape (boundArithmetic(byTerm = TRUE)),
# with a spike's term left out where `dropped` (per set: 1 or 2, 0 for
# none) says: it is 0 wherever it is not NaN, and its NaN points are rows
# of their own.
boundSide <- function(alpha, shape, dropped) {
  list(kind = "bound", alpha = alpha, shape = shape,
       dropped = if (any(dropped != 0L)) dropped)
}

# Rows from tested points: `tested` holds a row of ascending points for
# each set in `sets` (NA where a set has fewer), and between two
# neighbouring points the side changes at most once. Each run of points
# above is a row, its ends the crossings between it and its neighbours.
# `side` tests the points; `cross(b)` narrows the brackets b of the
# crossings (their `at` being sets) and returns them, hi on the far side.
crossingRows <- function(tested, sets, side, cross) {
  if (!length(sets)) return(list(set = integer(0), from = numeric(0), to = numeric(0)))
  # the points of all sets in one vector, set by set (one set's row as it
  # stands: t() and col() cost that path as much as a halving pass)
  if (length(sets) == 1L) {
    z <- tested[!is.na(tested)]
    owner <- rep.int(sets, length(z))
  } else {
    byRow <- t(tested)
    keep <- !is.na(byRow)
    owner <- sets[col(byRow)[keep]]
    z <- byRow[keep]
  }
  above <- sideAt(side, z, owner)
  m <- length(z)
  sameSet <- c(owner[-1L] == owner[-m], FALSE)
  change <- seq_len(m)[sameSet & above != c(above[-1L], NA)]
  b <- cross(bracket(z[change], z[change + 1L], above[change], 0, owner[change]))
  # Runs above, from their first point's crossing (or 0) to their last's
  # (logical positions: which() costs the one-set path two calls)
  first <- c(TRUE, !sameSet[-m])
  last <- !sameSet
  starts <- above & (first | !c(FALSE, above[-m]))
  ends <- above & (last | !c(above[-1L], FALSE))
  # a crossing is the from of the point after it and the to of the one before
  fromAt <- toAt <- rep(NA_real_, m)
  fromAt[change + 1L] <- b$hi
  toAt[change] <- b$hi
  from <- fromAt[starts]
  from[first[starts]] <- 0
  # the largest double above alpha: the stretch does not end
  to <- toAt[ends]
  to[last[ends]] <- Inf
  list(set = owner[starts], from = from, to = to)
}

# log(weight / alpha), also where the quotient overflows (a step count of
# 1e17 beside an alpha of 1e-295): there as log(weight) - log(alpha), so
# that a term's reach stays finite. Elsewhere the quotient's logarithm,
# whose bits the cuts were made with.
logOver <- function(weight, alpha) {
  out <- log(weight / alpha)
  over <- !is.na(out) & out == Inf & alpha > 0
  if (any(over)) out[over] <- log(rep_len(weight, length(out))[over]) - log(alpha[over])
  out
}

# Brackets of crossings cut, before they are halved, at a guess. Where one
# term dominates at a crossing, the bound crosses alpha just beyond the
# point where that term alone does, W exp(-(z - c)^2 / w) = alpha at
# z = c +- sqrt(w log(W / alpha)), on the flank the crossing's direction
# gives (the other term only adds). Points just short of it and beyond it
# are tested, and the bracket becomes the first of the five pieces they cut
# whose ends' sides differ: so whatever the guess is worth, one crossing
# stays inside. `s` is the sets' classification (classifySets()).
guessCrossings <- function(b, s) {
  shape <- s$shape
  sets <- b$at
  alpha <- s$a$alpha[sets]
  lo <- b$lo
  hi <- b$hi
  way <- 2 * b$atLo - 1
  # each term's flank point, where it lies inside the bracket and the term
  # is searched
  dropped <- s$dropped[sets]
  # A term whose square overflows before it reaches alpha is 0 from there
  # on: its reach stops at squareReach from its centre (a flat term's, with
  # an infinite denominator, is NaN there instead, and keeps its reach).
  r1 <- sqrt(shape$w1[sets] * logOver(1, alpha))
  r2 <- sqrt(shape$w2[sets] * logOver(shape$steps[sets], alpha))
  over1 <- !is.na(r1) & r1 > squareReach & shape$w1[sets] < Inf
  over2 <- !is.na(r2) & r2 > squareReach & shape$w2[sets] < Inf
  r1[over1] <- squareReach
  r2[over2] <- squareReach
  g1 <- shape$c1[sets] + way * r1
  g2 <- shape$c2[sets] + way * r2
  # an end counts as inside: far out a flank point rounds onto its centre,
  # an end, and the cuts around it still hold the crossing
  in1 <- !is.na(g1) & g1 >= lo & g1 <= hi & dropped != 1L
  in2 <- !is.na(g2) & g2 >= lo & g2 <= hi & dropped != 2L
  # the flank point farthest along: the crossing lies beyond each
  second <- in2 & (!in1 | (g2 > g1) == b$atLo)
  guessed <- which(in1 | in2)
  if (!length(guessed)) return(b)
  g <- g1[guessed]
  g[second[guessed]] <- g2[guessed][second[guessed]]
  l <- lo[guessed]
  u <- hi[guessed]
  atLo <- b$atLo[guessed]
  m <- length(guessed)
  # points guessNear of the bracket short of the guess (rounding may put
  # the crossing there), the guess's neighbouring double beyond it (where a
  # term narrower than the doubles there falls to 0 at once), and guessNear
  # and guessFar beyond it, but at least that double; ascending, within
  # the bracket (x + d * -y is x - d * y, bit for bit)
  beyond <- way[guessed]
  # a reach that stops where a square overflows: cuts at fractions of the
  # guess's magnitude, the bracket being far wider
  capped <- either(second[guessed], over2[guessed], over1[guessed])
  d <- either(capped, pmin.int(u - l, abs(g)), u - l) * beyond
  spacing <- pmax.int(2^(floor(log2(abs(g))) - 52), smallestDouble)
  next1 <- g + beyond * spacing
  near <- g + d * guessNear
  far <- g + d * guessFar
  right <- beyond > 0
  near[right] <- pmax.int(near[right], next1[right])
  far[right] <- pmax.int(far[right], next1[right])
  near[!right] <- pmin.int(near[!right], next1[!right])
  far[!right] <- pmin.int(far[!right], next1[!right])
  cuts <- pmax.int(pmin.int(c(g + d * -guessNear, next1, near, far), u), l)
  dim(cuts) <- c(m, 4L)
  rise <- !atLo
  cuts[rise, ] <- cuts[rise, 4:1]
  # each bracket's cuts in turn
  cuts <- t(cuts)
  differs <- sideAt(s$side, c(cuts), rep(sets[guessed], each = 4L)) != rep(atLo, each = 4L)
  piece <- firstPiece(l, u, cuts, differs, 4L)
  b$lo[guessed] <- piece$lo
  b$hi[guessed] <- piece$hi
  b
}

# Brackets b cut beside the half-steps of a term's rounded square, where
# its denominator w is subnormal: there the squares
# (z - c)^2 near its crossing are subnormal and round to whole multiples
# of the smallest double q, so its side changes only where (z - c)^2
# passes (j + 1/2) q, j whole, near j = (w / q) log(W / alpha) on the
# crossing's flank. Each bracket with such a term (the first, else the
# second) is cut 2 doubles (of z - c) either side of those points for 4 j
# about that estimate, and becomes the first piece whose ends' sides differ.
halfStepCuts <- function(b, s) {
  shape <- s$shape
  sets <- b$at
  dropped <- s$dropped[sets]
  coarse1 <- s$on1[sets] & dropped != 1L & shape$w1[sets] > 0 &
    shape$w1[sets] < .Machine$double.xmin
  coarse2 <- s$on2[sets] & dropped != 2L & shape$w2[sets] > 0 &
    shape$w2[sets] < .Machine$double.xmin
  # w / q, a whole number below 2^52, in two exact scalings (2^1074
  # overflows); sqrt((j + 1/2) q) is sqrt(j + 1/2) 2^-537, exactly scaled.
  # Not at alpha 0, where the estimate is infinite, nor where j is too
  # large for j - 1 and j + 2 to differ from it.
  estimate <- floor((either(coarse1, shape$w1[sets], shape$w2[sets]) * 2^1000) * 2^74 *
                      logOver(either(coarse1, 1, shape$steps[sets]), s$a$alpha[sets]))
  k <- which((coarse1 | coarse2) & estimate < 2^50)
  if (!length(k)) return(b)
  kk <- sets[k]
  estimate <- estimate[k]
  centre <- either(coarse1[k], shape$c1[kk], shape$c2[kk])
  way <- 2 * b$atLo[k] - 1
  j <- pmax.int(rep(estimate, each = 4L) + (-1:2), 0)
  z <- rep(centre, each = 4L) + rep(way, each = 4L) * (sqrt(j + 0.5) * 2^-537)
  # the doubles' spacing where z - c rounds: at the centre where it is the
  # larger (a crossing at 1e-163 beside a centre at 1.7e-162 moves in
  # steps of 16 of its own doubles)
  spacing <- pmax.int(2^(floor(log2(pmax.int(abs(z), abs(rep(centre, each = 4L))))) - 52),
                      smallestDouble)
  cuts <- rbind(z - 2 * spacing, z + 2 * spacing)
  m <- length(k)
  # ascending along each bracket: j runs outwards from the centre, so
  # leftwards the pairs go in the other order
  dim(cuts) <- c(8L, m)
  cuts[, way < 0] <- cuts[c(7:8, 5:6, 3:4, 1:2), way < 0]
  l <- b$lo[k]
  u <- b$hi[k]
  cuts <- pmax.int(pmin.int(c(cuts), rep(u, each = 8L)), rep(l, each = 8L))
  differs <- sideAt(s$side, cuts, rep(kk, each = 8L)) != rep(b$atLo[k], each = 8L)
  piece <- firstPiece(l, u, cuts, differs, 8L)
  b$lo[k] <- piece$lo
  b$hi[k] <- piece$hi
  b
}

# Brackets b wider than crossingWidth, or off the grid (`offGrid`: halved
# to neighbouring doubles), cut near both ends, at the fractions
# endFractions of their width from lo and from hi: a crossing beside the
# tested point that ends its bracket (a dip's bottom, where the bound only
# just reaches alpha, or a guess that rounding's steps put off) lies a
# small fraction of the bracket from that end, which halving would reach
# a bit at a time. The bracket becomes the first piece whose ends' sides
# differ.
endCuts <- function(b, side, offGrid = logical(length(b$lo))) {
  # not where its ends are neighbouring doubles (far out, wider than
  # crossingWidth)
  mid <- (b$hi - b$lo) * 0.5 + b$lo
  wide <- which((b$hi - b$lo > crossingWidth | offGrid) & mid > b$lo & mid < b$hi)
  m <- length(wide)
  if (!m) return(b)
  l <- b$lo[wide]
  u <- b$hi[wide]
  nf <- length(endFractions)
  d <- rep(u - l, each = nf)
  # ascending: from lo's end inwards, then out to hi's, kept inside
  cuts <- c(rbind(matrix(rep(l, each = nf) + d * endFractions, nf),
                  matrix(rep(u, each = nf) - d * rev.default(endFractions), nf)))
  cuts <- pmax.int(pmin.int(cuts, rep(u, each = 2L * nf)), rep(l, each = 2L * nf))
  differs <- sideAt(side, cuts, rep(b$at[wide], each = 2L * nf)) !=
    rep(b$atLo[wide], each = 2L * nf)
  piece <- firstPiece(l, u, cuts, differs, 2L * nf)
  b$lo[wide] <- piece$lo
  b$hi[wide] <- piece$hi
  b
}

# The first piece, from lo, whose ends' sides differ, of brackets [l, u]
# cut at `cuts`: each bracket's J cuts in turn, ascending, with `differs`
# whether each cut's side differs from lo's. list(lo, hi).
firstPiece <- function(l, u, cuts, differs, J) {
  m <- length(l)
  # the cuts short of a bracket's first that differs leave the running
  # count of those that differ where it was when that bracket's cuts began
  count <- cumsum(differs)
  began <- c(0L, count[seq_len(m - 1L) * J])
  short <- .colSums(count == rep(began, each = J), J, m)
  at <- (seq_len(m) - 1L) * J + short
  lifted <- short > 0
  l[lifted] <- cuts[at[lifted]]
  hit <- short < J
  u[hit] <- cuts[at[hit] + 1L]
  list(lo = l, hi = u)
}

# Each crossing of brackets b (between tested points, `at` their sets) as
# a bracket whose hi is canonical: the first point of the grid of
# multiples of gridStep below gridTop (above it, or for a crossing that
# falls between two grid points, the first double) whose side differs from
# lo's, within 1e-10 of a point on lo's side. Where the sides change once
# near the crossing, that point does not depend on the path that found it.
# The bracket is first sought by Newton's iterations (newtonBrackets()); where
# they leave it open, it is cut at a guess (guessCrossings()) and halved to
# crossingWidth. Each bracket's path depends on that bracket alone, so the
# same bracket always gives the same bits, however many are searched beside
# it: threshold() passes its last bracket here, as the stretch search does.
canonicalCrossings <- function(b, s) {
  far <- b$hi
  b <- newtonBrackets(b, s)
  settled <- b$settled
  close <- b$close
  offGrid <- b$offGrid
  b$settled <- NULL
  b$close <- NULL
  b$offGrid <- NULL
  # all(), not which(): the one-set path feels each call of a closure
  if (!all(settled)) {
    rest <- which(!settled)
    part <- bracket(b$lo[rest], b$hi[rest], b$atLo[rest], 0, b$at[rest])
    # a bracket that Newton's point closed in on is halved from there,
    # once cut at a subnormal square's half-steps, as every bracket is
    wide <- which(!close[rest])
    if (length(wide)) {
      guessed <- guessCrossings(bracket(part$lo[wide], part$hi[wide], part$atLo[wide], 0,
                                        part$at[wide]), s)
      part$lo[wide] <- guessed$lo
      part$hi[wide] <- guessed$hi
    }
    part <- halfStepCuts(part, s)
    if (length(wide)) {
      trimmed <- endCuts(bracket(part$lo[wide], part$hi[wide], part$atLo[wide], 0, part$at[wide]),
                         s$side, offGrid[rest][wide])
      part$lo[wide] <- trimmed$lo
      part$hi[wide] <- trimmed$hi
    }
    part$tol[] <- crossingWidth
    part <- narrow(part, s$side)
    b$lo[rest] <- part$lo
    b$hi[rest] <- part$hi
  }
  snapCrossings(b, far, s$side, settled)
}

# Brackets b whose crossing Newton's iterations place within one grid step:
# that step, its ends tested, as the bracket (settled = TRUE). Where the
# step misses, or where no grid point can take the crossing (above gridTop,
# or a bracket inside one grid step), the bracket becomes
# the first piece, of four points around the iterations' point, whose ends'
# sides differ: close to the point (close = TRUE) where it lies between
# them, to be halved from there. The iterations are on g(z) = log(bound) -
# log(alpha), the terms' logarithms combined so that nothing underflows,
# from the flank point a term alone crosses at (guessCrossings()), farthest
# along of those inside the bracket, or the cut rule's point (cutPoint(),
# near 0 for a bracket [0, u] spanning many binades), or from a shallow
# dip's bottom (nearerStart()); an iteration that leaves the bracket [l, u]
# that g's sign keeps is replaced by its midpoint. Most crossings settle at
# the first iteration (one term dominates there), so each iteration takes
# only the brackets still open. Alpha 0 is left to halving, and so are
# brackets off the grid whose terms are narrow beside the doubles there.
# Which terms are searched is s$on1 and s$on2 (classifySets()'s s).
newtonBrackets <- function(b, s, scalarUpTo = scalarBrackets) {
  shape <- s$shape
  n <- length(b$lo)
  b$settled <- logical(n)
  b$close <- logical(n)
  sets <- b$at
  alpha <- s$a$alpha[sets]
  # (which() costs the one-set path two closure calls, all() none)
  searched <- alpha > 0
  pending <- if (!anyNA(searched) && all(searched)) seq_len(n) else which(searched)
  # Off the grid, such a crossing goes to neighbouring doubles
  # (snapCrossings()): there the iterations take a tolerance relative to
  # the start, and are not run where both terms are narrow beside the
  # doubles at their centres, since the crossing is then a few doubles
  # from a centre, where g jumps.
  offGrid <- b$hi >= gridTop | (floor(b$lo / gridStep) + 1) * gridStep > b$hi
  b$offGrid <- offGrid
  far <- offGrid[pending]
  if (any(far)) {
    kf <- sets[pending[far]]
    fine <- farTolerance * 2^18
    skip <- far
    # so is a term of a denominator of few bits, beside which g moves in
    # steps, and one whose square overflows before it reaches alpha
    # (guessCrossings()), where g falls to -Inf at once
    w1 <- shape$w1[kf]
    w2 <- shape$w2[kf]
    reach1 <- sqrt(w1 * logOver(1, alpha[pending[far]]))
    reach2 <- sqrt(w2 * logOver(shape$steps[kf], alpha[pending[far]]))
    narrow1 <- sqrt(w1) < abs(shape$c1[kf]) * fine | w1 < coarseDenominator |
      (reach1 > squareReach & w1 < Inf)
    narrow2 <- sqrt(w2) < abs(shape$c2[kf]) * fine | w2 < coarseDenominator |
      (reach2 > squareReach & w2 < Inf)
    narrowBoth <- narrow1 & narrow2
    skip[far] <- !is.na(narrowBoth) & narrowBoth
    pending <- pending[!skip]
  }
  if (!length(pending)) return(b)
  k <- sets[pending]
  c1 <- shape$c1[k]
  w1 <- shape$w1[k]
  c2 <- shape$c2[k]
  w2 <- shape$w2[k]
  lw1 <- numeric(length(k))
  lw2 <- log(shape$steps[k])
  level <- log(alpha[pending])
  atLo <- b$atLo[pending]
  way <- 2 * atLo - 1
  l <- b$lo[pending]
  u <- b$hi[pending]
  # each searched term's flank point on the crossing's side, the farthest
  # along; a term not searched weighs exp(-Inf) = 0, with harmless operands
  f1 <- c1 + way * sqrt(w1 * pmax.int(lw1 - level, 0))
  f2 <- c2 + way * sqrt(w2 * pmax.int(lw2 - level, 0))
  if (!all(s$on1[k])) {
    off1 <- which(!s$on1[k])
    c1[off1] <- 0
    w1[off1] <- 1
    lw1[off1] <- -Inf
    f1[off1] <- NA
  }
  if (!all(s$on2[k])) {
    off2 <- which(!s$on2[k])
    c2[off2] <- 0
    w2[off2] <- 1
    lw2[off2] <- -Inf
    f2[off2] <- NA
  }
  # a flank point outside the bracket is that term's crossing elsewhere:
  # the crossing lies beyond the flank points inside it
  f1[!(f1 >= l & f1 <= u)] <- NA
  f2[!(f2 >= l & f2 <= u)] <- NA
  # (along the crossing's way, negated leftwards: one call for both ways)
  z <- way * pmax.int(way * f1, way * f2, na.rm = TRUE)
  away <- is.na(z) | !(z >= l & z <= u)
  if (any(away)) z[away] <- cutPoint(l[away], u[away], smallestDouble)
  z <- nearerStart(z, l, u, atLo, c1, w1, c2, w2, lw1, lw2, level)
  x <- rep.int(NA_real_, n)
  fuzz <- x
  # the terms' logarithms' sizes, which g's rounding scales with
  # (lw1 is 0 or -Inf, lw2 log(steps) >= 0 or -Inf)
  weight2 <- pmax.int(lw2, 0)
  size <- 4 * weight2 + abs(level) + 2
  # and beside a denominator w near the subnormals, a square (z - c)^2
  # rounds to a subnormal step, moving its term's logarithm by up to q / w
  # (5e-14 at w = 5e-311), which counts by the term's share of the bound
  # (where above 2^-60: elsewhere it is lost in g's own rounding); 0, the
  # scalar, where no denominator is near
  square1 <- square2 <- 0
  squares <- any(w1 < squareFloor, w2 < squareFloor, na.rm = TRUE)
  if (squares) {
    square1 <- smallestDouble / w1
    square2 <- smallestDouble / w2
    square1[!(w1 > 0 & w1 < squareFloor)] <- 0
    square2[!(w2 > 0 & w2 < squareFloor)] <- 0
  }
  # off the grid, a tolerance relative to the start's magnitude (above
  # gridTop, at least newtonTolerance), in fewer iterations: where they do
  # not settle soon (a crossing where a square overflows, say), halving
  # takes the bracket
  tolerance <- rep.int(newtonTolerance, length(z))
  limit <- rep.int(newtonLimit, length(z))
  if (any(offGrid[pending])) {
    far <- which(offGrid[pending])
    tolerance[far] <- abs(z[far]) * farTolerance
    high <- far[u[far] >= gridTop]
    tolerance[high] <- pmax.int(tolerance[high], newtonTolerance)
    limit[far] <- farLimit
  }
  # a start on a term's centre is a flank point rounded onto it: the term
  # is narrower than the doubles there and its crossing a few doubles
  # out, where g jumps, which the guess's cuts take (guessCrossings())
  limit[(z == c1 & lw1 > -Inf) | (z == c2 & lw2 > -Inf)] <- 0L
  # the iterations for brackets j of those pending, from z: list(x, fuzz)
  settle <- function(j, z, tolerance, limit) {
    m <- length(j)
    if (m <= scalarUpTo) {
      # one by one, where R's cost per call dominates: the same operations
      x <- fuzz <- numeric(m)
      for (i in seq_len(m)) {
        ji <- j[i]
        one <- newtonOne(z[i], l[ji], u[ji], way[ji], c1[ji], w1[ji], c2[ji], w2[ji], lw1[ji],
                         lw2[ji], level[ji], size[ji], if (squares) square1[ji] else 0,
                         if (squares) square2[ji] else 0, tolerance[i], limit[i])
        x[i] <- one[1L]
        fuzz[i] <- one[3L]
        # each iteration a side call of one point
        if (searchCost$on) countSide(one[2L], one[2L])
      }
      list(x = x, fuzz = fuzz)
    } else {
      newtonPasses(seq_len(m), z, l[j], u[j], way[j], c1[j], w1[j], c2[j], w2[j], lw1[j], lw2[j],
                   level[j], size[j], if (squares) square1[j] else 0,
                   if (squares) square2[j] else 0, tolerance, limit, m)
    }
  }
  e <- settle(seq_along(pending), z, tolerance, limit)
  x[pending] <- e$x
  fuzz[pending] <- e$fuzz
  # A crossing in the last grid step before hi, the tested point that ends
  # its bracket, goes to neighbouring doubles (snapCrossings(): an edge
  # never passes that point), as off the grid: beside a bump narrower than
  # a few grid steps, say. Its iterations go on from x at the relative
  # tolerance, and it is taken as off the grid from there.
  xp <- e$x
  past <- ceiling(xp / gridStep) * gridStep > u
  past <- if (any(past, na.rm = TRUE)) which(past & !offGrid[pending] & u < gridTop) else integer(0)
  if (length(past)) {
    xp <- xp[past]
    tolerance[past] <- abs(xp) * farTolerance
    again <- rep.int(farLimit, length(past))
    again[(xp == c1[past] & lw1[past] > -Inf) | (xp == c2[past] & lw2[past] > -Inf)] <- 0L
    e <- settle(past, xp, tolerance[past], again)
    x[pending[past]] <- e$x
    fuzz[pending[past]] <- e$fuzz
    offGrid[pending[past]] <- TRUE
    b$offGrid <- offGrid
  }
  # Rounding that g's own (the fuzz) does not cover, added at x: where a
  # centre is far larger than z, d = z - c rounds to the doubles at the
  # centre, so the bound moves in steps of their spacing (a crossing at
  # 1e-132 beside a centre at 1e-129); and where alpha lies near the
  # subnormals, a term's exponential rounds to a whole step of the
  # smallest double q, so the side leaves the smooth crossing by up to
  # q (1 + steps) / alpha in g (5e-9 beside a step count of 3e15 at alpha
  # 3e-300). Each term's part is weighed by its share of g's slope; first
  # asked cheaply, since few brackets have either.
  rough <- level - weight2 < grainLevel | (abs(c1) + abs(c2)) * 2^-52 > tolerance
  rough <- if (any(rough, na.rm = TRUE)) which(rough & !is.na(x[pending])) else integer(0)
  if (length(rough)) {
    grain <- exp((log(smallestDouble) + log1p(shape$steps[k][rough])) - level[rough])
    at <- logBoundTerms(x[pending[rough]], c1[rough], w1[rough], c2[rough], w2[rough],
                        lw1[rough], lw2[rough], level[rough])
    t1 <- at$e1 * at$d1 / w1[rough]
    t2 <- at$e2 * at$d2 / w2[rough]
    spread <- (grain * at$total +
                 (abs(t1) * (2^-52 * abs(c1[rough])) + abs(t2) * (2^-52 * abs(c2[rough])))) /
      abs(2 * (t1 + t2))
    spread[is.na(spread)] <- 0
    fuzz[pending[rough]] <- fuzz[pending[rough]] + spread
  }
  # the grid step holding x, inside the bracket, its ends on either side;
  # short of gridTop, above which snapCrossings() takes no grid point
  top <- ceiling(x / gridStep) * gridStep
  below <- top - gridStep
  onGrid <- !is.na(top) & below >= b$lo & top <= b$hi & top < gridTop - 1
  tried <- if (all(onGrid)) seq_len(n) else which(onGrid)
  held <- logical(0)
  if (length(tried)) {
    nt <- length(tried)
    sides <- sideAt(s$side, c(below[tried], top[tried]), c(sets[tried], sets[tried]))
    first <- seq_len(nt)
    held <- sides[first] == b$atLo[tried] & sides[nt + first] != b$atLo[tried]
    hold <- tried[held]
    b$lo[hold] <- below[hold]
    b$hi[hold] <- top[hold]
    b$settled[hold] <- TRUE
  }
  # Where the grid step misses the crossing (x moved by rounding, in the
  # noise of a nearly flat bound, say), or where there is no grid, a point
  # either side of x beyond rounding's reach and the tolerance: the bracket
  # becomes the first piece of the grid step's ends and these points whose
  # ends' sides differ, close to x where it lies between them.
  miss <- tried[!held]
  if (any(offGrid)) miss <- c(miss, which(!is.na(x) & offGrid & x >= b$lo & x <= b$hi))
  if (!length(miss)) return(b)
  nm <- length(miss)
  lo <- b$lo[miss]
  hi <- b$hi[miss]
  reach <- 2 * gridStep + 4 * fuzz[miss]
  # off the grid, the relative tolerance too; inside one grid step, in
  # place of the grid's steps
  farOut <- which(offGrid[miss])
  if (length(farOut)) {
    inside <- hi[farOut] < gridTop
    reach[farOut] <- either(inside, 4 * fuzz[miss[farOut]], reach[farOut]) +
      4 * tolerance[match(miss[farOut], pending)]
  }
  left <- pmax.int(x[miss] - reach, lo)
  right <- pmin.int(x[miss] + reach, hi)
  # off the grid, the step's ends stand in for the left point
  inner <- onGrid[miss]
  below <- either(inner, below[miss], left)
  top <- either(inner, top[miss], left)
  differs <- sideAt(s$side, c(rbind(left, below, top, right)), rep(sets[miss], each = 4L)) !=
    rep(b$atLo[miss], each = 4L)
  piece <- firstPiece(lo, hi, c(rbind(left, below, top, right)), differs, 4L)
  b$lo[miss] <- piece$lo
  b$hi[miss] <- piece$hi
  b$close[miss[piece$lo >= left & piece$hi <= right]] <- TRUE
  b
}

# Brackets b of crossings, each at most crossingWidth wide (or at
# neighbouring doubles), lo on one side and hi on the other, with `far` the
# tested point that ended each one's first bracket, snapped to their
# canonical points: where the side changes once near the crossing (past
# both centres, where the bound only falls, it changes once anywhere), the
# answer is the same for every such bracket, so that the threshold's own
# search (thresholdSearch.R) and the stretch search give the same bits.
# A bracket that Newton's iterations settled (`settled`) is one grid step whose
# hi, its first grid point, has been tested: it is taken untested.
snapCrossings <- function(b, far, side, settled = logical(length(b$lo))) {
  b$tol[] <- 0
  if (!all(b$hi < gridTop)) b <- narrowSome(b, which(b$hi >= gridTop), side, 0)
  small <- seq_along(b$hi)[b$hi < gridTop]
  if (!length(small)) return(b)
  # up to gridPoints grid points above lo, up to the first at or above hi,
  # tested in turn for the brackets still open: the first whose side differs
  lo <- b$lo[small]
  first <- floor(lo / gridStep)
  last <- ceiling(b$hi[small] / gridStep) * gridStep
  owner <- b$at[small]
  atLo <- b$atLo[small]
  # the first grid point of each, then the rest of those still open at once
  # (a bracket one grid step wide, as Newton's iterations leave it, has one)
  g <- rep.int(NA_real_, length(small))
  point <- (first + 1) * gridStep
  known <- settled[small]
  g[known] <- point[known]
  if (!all(known)) {
    use <- which(point <= last & point > lo & !known)
    differs <- sideAt(side, point[use], owner[use]) != atLo[use]
    g[use[differs]] <- point[use][differs]
  }
  if (anyNA(g)) {
    pending <- which(is.na(g))
    no <- length(pending)
    gridZ <- (first[pending] + rep(2:gridPoints, each = no)) * gridStep
    use <- gridZ <= last[pending] & gridZ > lo[pending]
    differs <- use
    differs[use] <- sideAt(side, gridZ[use], rep.int(owner[pending], gridPoints - 1L)[use]) !=
      rep.int(atLo[pending], gridPoints - 1L)[use]
    # the first whose side differs, the points of a bracket no apart
    for (j in (gridPoints - 1L):1) {
      pick <- differs[(j - 1L) * no + seq_len(no)]
      g[pending[pick]] <- gridZ[(j - 1L) * no + seq_len(no)][pick]
    }
  }
  # An edge never passes the tested point that ends its bracket: that
  # point is on the other side, so a falling edge stays short of the next
  # row and a rising one keeps the centre it rises to (a spike narrower
  # than the grid, say) in its row.
  ok <- !is.na(g) & g <= far[small]
  b$hi[small[ok]] <- g[ok]
  # a crossing narrower than the grid's spacing: to neighbouring doubles,
  # which are as canonical
  if (all(ok)) b else narrowSome(b, small[!ok], side, 0)
}

# Newton's iterations for the open brackets at once (newtonBrackets() says
# how), each iteration on those still open: list(x, fuzz), x each
# settled point, fuzz how far rounding may move it (0 where an iteration
# settled it, NA where unsettled).
# A point settles once an iteration moves it less than newtonTolerance, or
# where g is 0 within its rounding (size scaled by 2^-50, and each term's
# subnormal square, square1 and square2, by its share): there its next
# steps are rounding's noise.
newtonPasses <- function(pending, z, l, u, way, c1, w1, c2, w2, lw1, lw2, level, size, square1,
                         square2, tolerance, limit, n) {
  x <- rep.int(NA_real_, n)
  fuzz <- x
  # (square1 and square2 the scalar 0 where no denominator is near)
  squares <- length(square1) == length(z)
  for (i in seq_len(newtonLimit)) {
    if (searchCost$on) countSide(1, length(z))
    at <- logBoundTerms(z, c1, w1, c2, w2, lw1, lw2, level)
    d1 <- at$d1
    d2 <- at$d2
    m <- at$m
    e1 <- at$e1
    e2 <- at$e2
    total <- at$total
    g <- at$g
    # which(): a NaN g (both terms' logarithms -Inf) moves neither end
    toward <- g * way
    onLo <- which(toward > 0)
    l[onLo] <- z[onLo]
    onHi <- which(toward < 0)
    u[onHi] <- z[onHi]
    slope <- 2 * (e1 * d1 / w1 + e2 * d2 / w2)
    nz <- z + g * total / slope
    noise <- 2^-50 * (size + 3 * abs(m))
    if (squares) noise <- noise + (square1 * e1 + square2 * e2) / total
    # settled before the bracket is asked: an iteration onto an end of it is fine
    # (a limit of 0 takes no iteration, as newtonOne() takes none)
    moved <- !is.na(nz) & abs(nz - z) <= tolerance & limit >= i
    still <- !moved & !is.na(g) & abs(g) <= noise & limit >= i
    settled <- moved | still
    x[pending[moved]] <- nz[moved]
    fuzz[pending[moved]] <- 0
    x[pending[still]] <- z[still]
    fuzz[pending[still]] <- (noise * total / abs(slope))[still]
    keep <- which(!settled & limit > i)
    if (!length(keep)) break
    nz <- nz[keep]
    l <- l[keep]
    u <- u[keep]
    out <- is.na(nz) | !(nz >= l & nz <= u)
    nz[out] <- (u[out] - l[out]) * 0.5 + l[out]
    z <- nz
    pending <- pending[keep]
    way <- way[keep]
    c1 <- c1[keep]
    w1 <- w1[keep]
    c2 <- c2[keep]
    w2 <- w2[keep]
    lw1 <- lw1[keep]
    lw2 <- lw2[keep]
    level <- level[keep]
    size <- size[keep]
    if (squares) {
      square1 <- square1[keep]
      square2 <- square2[keep]
    }
    tolerance <- tolerance[keep]
    limit <- limit[keep]
  }
  list(x = x, fuzz = fuzz)
}

# newtonPasses() for one bracket, in scalars: the same operations on the
# same operands, so the same point (test-brackets.R holds the two to each
# other): c(point, iterations, fuzz), point and fuzz NA where the
# iterations do not settle. Change both together.
newtonOne <- function(z, l, u, way, c1, w1, c2, w2, lw1, lw2, level, size, square1, square2,
                      tolerance, limit) {
  squares <- square1 > 0 || square2 > 0
  for (i in seq_len(limit)) {
    d1 <- z - c1
    d2 <- z - c2
    a1 <- lw1 - (d1 * d1) / w1
    a2 <- lw2 - (d2 * d2) / w2
    # as pmax.int(): NaN where either is
    m <- if (is.na(a1) || is.na(a2)) NaN else if (a1 >= a2) a1 else a2
    e1 <- exp(a1 - m)
    e2 <- exp(a2 - m)
    total <- e1 + e2
    g <- (m - level) + log(total)
    toward <- g * way
    if (!is.na(toward)) {
      if (toward > 0) l <- z else if (toward < 0) u <- z
    }
    slope <- 2 * (e1 * d1 / w1 + e2 * d2 / w2)
    nz <- z + g * total / slope
    if (!is.na(nz) && abs(nz - z) <= tolerance) return(c(nz, i, 0))
    noise <- 2^-50 * (size + 3 * abs(m))
    if (squares) noise <- noise + (square1 * e1 + square2 * e2) / total
    if (!is.na(g) && abs(g) <= noise) return(c(z, i, noise * total / abs(slope)))
    if (is.na(nz) || !(nz >= l && nz <= u)) nz <- (u - l) * 0.5 + l
    z <- nz
  }
  c(NA_real_, limit, NA_real_)
}

# g at z, the terms' logarithms combined so that nothing underflows: the
# distances d1, d2 from the centres, the larger logarithm m, the terms'
# weights e1, e2 relative to it and their sum, total. newtonOne() takes
# the same operations in scalars.
logBoundTerms <- function(z, c1, w1, c2, w2, lw1, lw2, level) {
  d1 <- z - c1
  d2 <- z - c2
  a1 <- lw1 - (d1 * d1) / w1
  a2 <- lw2 - (d2 * d2) / w2
  m <- pmax.int(a1, a2)
  e1 <- exp(a1 - m)
  e2 <- exp(a2 - m)
  total <- e1 + e2
  list(d1 = d1, d2 = d2, m = m, e1 = e1, e2 = e2, total = total, g = (m - level) + log(total))
}

# g, its slope and its curvature at z.
logBoundCurve <- function(z, c1, w1, c2, w2, lw1, lw2, level) {
  at <- logBoundTerms(z, c1, w1, c2, w2, lw1, lw2, level)
  e1 <- at$e1
  e2 <- at$e2
  r1 <- at$d1 / w1
  r2 <- at$d2 / w2
  slope <- -2 * (e1 * r1 + e2 * r2) / at$total
  list(g = at$g, slope = slope,
       curve = (e1 * (4 * (r1 * r1) - 2 / w1) + e2 * (4 * (r2 * r2) - 2 / w2)) / at$total -
         slope * slope)
}

# Newton's start for each bracket: z (a flank point or the midpoint), or
# where it is nearer its zero by Newton's measure |g / g'|, the zero of
# g's quadratic model at the bracket's end below alpha. Beside a dip whose
# bottom only just passes alpha, g is nearly a parabola there, with two
# close zeros that Newton's steps from a flank point reach only by halving
# the distance, a step at a time; from the bottom, the model's zero is
# nearly the crossing.
nearerStart <- function(z, l, u, atLo, c1, w1, c2, w2, lw1, lw2, level) {
  # from hi leftwards where lo is above alpha, else from lo rightwards;
  # only from a dip's point, strictly between the centres
  e <- l
  e[atLo] <- u[atLo]
  # (strictly between: the distances' signs differ)
  k <- (e - c1) * (e - c2) < 0
  if (!any(k, na.rm = TRUE)) return(z)
  k <- which(k)
  # and only where the dip is shallow: beside a deeper one, a term
  # dominates at each crossing, and its flank point is nearly the crossing
  d1 <- e[k] - c1[k]
  d2 <- e[k] - c2[k]
  shallow <- log(exp(lw1[k] - (d1 * d1) / w1[k]) + exp(lw2[k] - (d2 * d2) / w2[k])) -
    level[k] > shallowDip
  if (!any(shallow, na.rm = TRUE)) return(z)
  k <- k[which(shallow)]
  e <- e[k]
  inward <- 1 - 2 * atLo[k]
  at <- logBoundCurve(e, c1[k], w1[k], c2[k], w2[k], lw1[k], lw2[k], level[k])
  disc <- at$slope * at$slope - 2 * at$g * at$curve
  # no zero in the model: no sqrt() of a negative
  disc[!(disc >= 0)] <- NaN
  tau <- -2 * at$g / (inward * at$slope + sqrt(disc))
  zq <- e + inward * tau
  ok <- which(at$g < 0 & tau > 0 & zq > l[k] & zq < u[k])
  if (!length(ok)) return(z)
  zq <- zq[ok]
  k <- k[ok]
  from <- logBoundCurve(z[k], c1[k], w1[k], c2[k], w2[k], lw1[k], lw2[k], level[k])
  to <- logBoundCurve(zq, c1[k], w1[k], c2[k], w2[k], lw1[k], lw2[k], level[k])
  nearer <- abs(to$g) * abs(from$slope) < abs(from$g) * abs(to$slope)
  nearer[is.na(nearer)] <- FALSE
  z[k[nearer]] <- zq[nearer]
  z
}
