#' Every stretch where the tail bound exceeds a level
#'
#' Finds every stretch of `z >= 0` on which the tail bound of [findZ()]
#' exceeds `alpha`, with each edge within 1e-10 of the true edge, as
#' [findZ()]'s result is. The last `to` is the point beyond which the bound
#' never exceeds `alpha` again: the threshold [findZ()] finds where the
#' bound has one stretch, and the one to use where it may have two, since
#' [findZ()] can then stop at an inner crossing or, when every point it
#' tests passes, near 0.
#'
#' @section Why no stretch is missed:
#' The bound is the sum of two terms, each a Gaussian-shaped bump that
#' rises towards its centre and falls away from it. A term can exceed
#' `alpha / 2` only within a distance \eqn{\sqrt{w\,L}}{sqrt(w L)} of its
#' centre, where \eqn{w}{w} is its denominator `2 * steps * spread^2` and
#' \eqn{L}{L} is `log(2 / alpha)` for the first term and
#' `log(2 * steps / alpha)` for the second (at most 746, beyond which
#' `exp()` gives 0); beyond both distances the bound is at most `alpha`.
#' That interval, from 0, is cut into pieces. Because each term is largest
#' at the point of a piece nearest its centre and smallest at one of the
#' piece's ends, the sum of those largest values bounds the bound from
#' above on the piece, and the sum of those smallest values bounds it from
#' below. A piece whose upper bound is at most `alpha` holds no point above
#' it, and a piece whose lower bound exceeds `alpha` holds no point at or
#' below it. Every other piece is cut again, down to a width of 1e-10 (or
#' to neighbouring doubles, where doubles are spaced wider than that). So
#' the edges are where the bound's value at the ends of those smallest
#' pieces changes side. Nothing depends on a grid being fine enough; only
#' a stretch or a gap narrower than 1e-10 can go unseen.
#'
#' The terms are computed with the same arithmetic as [tailBound()], and
#' each end is tested as [findZ()] tests a point: `from` is a point where
#' the bound exceeds `alpha`, and `to` a point where it does not.
#'
#' @section Degenerate input:
#' Each argument must be one number (double, integer or logical), not `NA`
#' or `NaN`; otherwise the call stops with an error naming the argument.
#' The step count `ceiling(span / step)` must be positive and finite (a
#' zero, infinite or NaN `step`, an infinite `span`, or a `span` that is
#' zero or of the opposite sign to `step` stops the call), and so must
#' each term's denominator (an infinite `scale` or `drift` stops it):
#' there the bound is NaN, negative or growing, and has no stretches to
#' report. Otherwise:
#'
#' * An `alpha` of 1 or more: no rows, since the bound never exceeds 1.
#' * A negative `alpha`: one row from 0 to `Inf`, since the bound is never
#'   negative.
#' * An `alpha` of 0: the stretch ends where `exp()` underflows and the
#'   bound becomes exactly 0 (26.9456 at the worked values), which is also
#'   where [findZ()] ends.
#' * A zero spread (`scale` of 0, or `scale + drift` of 0) makes that term 0
#'   at every point but at (or within about 1e-162 of) its centre, where the
#'   bound is NaN; that term is left out, and the stretches are those of the
#'   other term. An infinite
#'   `offset` or `shift` likewise leaves the second term out.
#'
#' @inheritParams findZ
#' @return A data frame with one row per stretch, in ascending order, and
#'   numeric columns `from` and `to`: the bound exceeds `alpha` from `from`
#'   up to `to`. `from` is 0 where the bound exceeds `alpha` at 0. No rows
#'   where the bound never exceeds `alpha` at `z >= 0`.
#'
#' @section Cost:
#' Each round cuts every undecided piece into 32 and evaluates the bound at
#' the new ends in one vectorised step; about ten rounds reach 1e-10. At
#' the examples' values a call takes 0.8 to 1.2 milliseconds, as long as 16
#' to 23 searches of [findZ()] at the worked values (1,058 tests each).
#' (Measured with `make bench` on an AMD EPYC x86-64 virtual machine,
#' R 4.2.2.)
#'
#' @seealso [findZ()], which returns one edge; [tailBound()], the bound.
#' @examples
#' # one stretch: its end is the point findZ() finds
#' exceedanceIntervals(0.05, offset = 0.3, scale = 0.7, shift = 0.2,
#'                     drift = 0.1, step = 0.5, span = 1.1)
#' findZ(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)
#'
#' # the second term's bump stands apart: findZ() stops at the inner edge
#' exceedanceIntervals(0.05, 0.3, 0.7, shift = 40, 0.1, 0.5, 1.1)
#' findZ(0.05, 0.3, 0.7, 40, 0.1, 0.5, 1.1)
#'
#' # every point findZ() tests passes, so it halves towards 0
#' exceedanceIntervals(0.05, 0.3, 0.7, shift = 150, 0.1, 0.5, span = 200)
#' findZ(0.05, 0.3, 0.7, 150, 0.1, 0.5, 200)
#' @export
exceedanceIntervals <- function(alpha, offset, scale, shift, drift, step, span) {
  x <- list(alpha = alpha, offset = offset, scale = scale, shift = shift,
            drift = drift, step = step, span = span)
  for (name in names(x)) {
    v <- x[[name]]
    if (!(is.numeric(v) || is.logical(v)) || length(v) != 1L || is.na(v)) {
      stop(simpleError(sprintf("`%s` must be one number, not NA or NaN", name),
                       sys.call()))
    }
  }
  # Bare doubles from here on: names or a class must not reach the result.
  x <- lapply(x, as.double)
  # The terms at a list of points, and the shape they share.
  termsAt <- function(z) {
    boundArithmetic(z, x$offset, x$scale, x$shift, x$drift, x$step, x$span, terms = TRUE)
  }
  shape <- termsAt(0)
  steps <- shape$steps
  if (!(is.finite(steps) && steps > 0)) {
    stop(simpleError(paste0("the step count ceiling(span / step) must be positive ",
                            "and finite, not ", format(steps)), sys.call()))
  }
  if (!is.finite(shape$w1) || !is.finite(shape$w2) ||
      is.nan(shape$c1) || is.nan(shape$c2)) {
    stop(simpleError(paste0("the bound is NaN at every point: a spread or centre ",
                            "overflows (scale or drift too large)"), sys.call()))
  }
  alpha <- x$alpha
  if (alpha >= 1) return(stretches(numeric(0), logical(0)))
  if (alpha < 0) return(data.frame(from = 0, to = Inf))

  # A term with a zero denominator or an infinite centre is 0 off its
  # centre and is left out. Past the distance `reach` from its centre a
  # term is at most alpha / 2 (or 0, where exp() underflows); the margin
  # outweighs any rounding of d^2 / w.
  c1 <- shape$c1
  c2 <- shape$c2
  on1 <- shape$w1 > 0 && is.finite(c1)
  on2 <- shape$w2 > 0 && is.finite(c2)
  reach <- function(centre, w, level) centre + sqrt(w * min(level, 746)) * (1 + 1e-6)
  top <- max(if (on1) reach(c1, shape$w1, log(2 / alpha)) else -Inf,
             if (on2) reach(c2, shape$w2, log(2 * steps / alpha)) else -Inf)
  if (!(top > 0)) return(stretches(numeric(0), logical(0)))
  top <- min(top, .Machine$double.xmax)
  if (!on1) c1 <- Inf
  if (!on2) c2 <- Inf
  values <- function(z) {
    t <- termsAt(z)
    list(first = if (on1) t$first else 0 * z, second = if (on2) t$second else 0 * z)
  }

  pieces <- 32L
  cut <- seq_len(pieces - 1L) / pieces
  lo <- 0
  hi <- top
  ends <- c(lo, hi)
  v <- values(ends)
  first <- v$first
  second <- v$second
  # The second term first, as tailBound() adds them.
  points <- ends
  tests <- (second + first) > alpha
  lo1 <- first[1]; hi1 <- first[2]; lo2 <- second[1]; hi2 <- second[2]
  repeat {
    # Bounds of the bound on each piece: each term is largest at its centre
    # (its weight) or else at the nearer end, and smallest at an end.
    up1 <- lo1 < hi1
    up2 <- lo2 < hi2
    most1 <- lo1
    most1[up1] <- hi1[up1]
    most1[c1 >= lo & c1 <= hi] <- 1
    most2 <- lo2
    most2[up2] <- hi2[up2]
    most2[c2 >= lo & c2 <= hi] <- steps
    least1 <- hi1
    least1[up1] <- lo1[up1]
    least2 <- hi2
    least2[up2] <- lo2[up2]
    least <- least2 + least1
    mid <- ((hi - lo) * 0.5) + lo
    open <- (most2 + most1) > alpha & !(least > alpha) &
      hi - lo > 1e-10 & mid > lo & mid < hi
    if (!any(open)) break
    lo <- lo[open]
    new <- rep.int(hi[open] - lo, pieces - 1L) * rep(cut, each = length(lo)) + lo
    v <- values(new)
    first <- v$first
    second <- v$second
    points <- c(points, new)
    tests <- c(tests, (second + first) > alpha)
    # Each piece's ends and the terms' values there, column by column.
    hi <- c(new, hi[open])
    lo <- c(lo, new)
    hi1 <- c(first, hi1[open])
    lo1 <- c(lo1[open], first)
    hi2 <- c(second, hi2[open])
    lo2 <- c(lo2[open], second)
    keep <- lo < hi
    if (!all(keep)) {
      lo <- lo[keep]; hi <- hi[keep]
      lo1 <- lo1[keep]; hi1 <- hi1[keep]; lo2 <- lo2[keep]; hi2 <- hi2[keep]
    }
  }
  sorted <- order(points)
  stretches(points[sorted], tests[sorted])
}

# Runs of points above the level, as rows from the first point above to
# the first point after it that is not.
stretches <- function(points, tests) {
  n <- length(tests)
  starts <- which(tests & c(TRUE, !tests[-n]))
  ends <- which(!tests & c(FALSE, tests[-n]))
  structure(list(from = points[starts], to = points[ends]),
            class = "data.frame", row.names = .set_row_names(length(starts)))
}
