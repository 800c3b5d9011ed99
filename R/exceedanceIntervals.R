#' Every stretch where the tail bound exceeds a level
#'
#' Lists, for each parameter set, every stretch of `z >= 0` on which the
#' tail bound of [findZ()] exceeds `alpha`. The last `to` of a set is the
#' point beyond which the bound never exceeds `alpha` again: the threshold
#' to use. [findZ()] returns the same point (within 1e-10) where the bound
#' has one stretch starting at 0, and may return another where it has two
#' (see What the search finds in [findZ()]).
#'
#' @section Why there are at most two stretches:
#' Below the cap, the bound is a sum of two Gaussian-shaped terms with
#' positive weights, centred at \eqn{c_1}{c1} and \eqn{c_2}{c2}
#' (`vignette("quorvane")` gives the formula). Left of both centres both
#' terms rise, right of both they fall, so every critical point lies between
#' the centres. There the bound rises exactly where
#' \eqn{h(z) = \log\frac{z - c_a}{c_b - z} + k + \frac{(c_b - z)^2}{w_b} -
#' \frac{(z - c_a)^2}{w_a}}{h(z) = log((z - ca) / (cb - z)) + k +
#' (cb - z)^2 / wb - (z - ca)^2 / wa} is negative (\eqn{c_a < c_b}{ca < cb}
#' the centres, \eqn{w}{w} each term's denominator, \eqn{k}{k} a constant).
#' Its third derivative is positive, so \eqn{h}{h} has at most three zeros:
#' a maximum of the bound, or a maximum, a minimum and a maximum. Above any
#' level there are then at most two stretches; the cap at 1 changes none of
#' this.
#'
#' The function tests 0, both centres, a point between them and a point
#' past both as [findZ()] tests a point (a point is above `alpha` unless its
#' bound is at most `alpha`, so a NaN bound counts as above; the NaN points
#' of a zero spread's term are found apart, below). Each centre is
#' above an `alpha` below 1, its term being its full weight there, so there
#' are two stretches exactly where some point between the centres is not.
#' Such a point is sought where the dip is likely deepest and, failing that,
#' at the bound's minimum, the middle zero of \eqn{h}{h}, found to
#' neighbouring doubles where it matters. Between two tested points on
#' different sides the bound crosses `alpha` once, and the function narrows
#' that crossing by bisection to 1e-10, or to neighbouring doubles where
#' doubles are spaced wider than that. So:
#'
#' * `from` is 0 or a point that tests above `alpha`; `to` is a point that
#'   does not, within 1e-10 (or one double) of a point that does.
#' * Every centre at which the bound exceeds `alpha` lies in a row, however
#'   narrow its term: both centres are tested.
#' * Where rounding puts the bound within a few units in the last place of
#'   `alpha` over a width (a dip that only touches `alpha`, say), the bound
#'   there may test either way from one point to the next; the answer is
#'   still at most two rows, and an edge lies somewhere in that width. Such
#'   an edge may move with the platform's `exp()`.
#' * Nothing beyond the last `to` exceeds `alpha`, up to that same rounding.
#'
#' @section Degenerate input:
#' Each argument must be numeric or logical; otherwise the call stops,
#' before any work, with an error naming the argument. A set with an `NA`
#' or `NaN` argument gives one row with `from` and `to` both `NA`, and the
#' other sets are computed as if alone. A set the search cannot take gives
#' one row with `from` and `to` both `NaN` ([threshold()] and
#' [outerInstabilityQuantile()] give `NaN`), the call one warning that says
#' how many sets and the first positions, and every other set its rows as
#' if alone: a step count `ceiling(span / step)` that is not positive and
#' finite (a zero or infinite `step`, an infinite `span`, a `span` that is
#' zero or of the opposite sign to `step`), or a centre or spread that is
#' NaN (`Inf - Inf` inside them: an infinite `offset` and `shift` together,
#' or an infinite `scale` with an infinite `drift` of the other sign). A
#' call with one set follows the same rule. Otherwise:
#'
#' * An `alpha` of 1 or more: no rows, since the bound never exceeds 1,
#'   but for the points where the bound is NaN (below).
#' * A negative `alpha`: one row from 0 to `Inf`, since the bound is never
#'   negative. An `alpha` of `-0` is 0.
#' * An `alpha` of 0: the stretch ends where `exp()` underflows and the
#'   bound becomes exactly 0 (26.945614413169096 at `offset = 0.3`,
#'   `scale = 0.7`, `shift = 0.2`, `drift = 0.1`, `step = 0.5`,
#'   `span = 1.1`), within 1e-10 of where [findZ()] ends.
#' * A term whose squared spread overflows to `Inf` (a `scale` or `drift`
#'   near 1e155 or beyond, an infinite one) is its full weight, at least
#'   1, wherever the bound is not NaN, and the bound is NaN where the
#'   term's squared distance from its centre overflows too. Where it does
#'   at every `z >= 0` (the centre at or below 0 with a square that
#'   overflows, below about -1.34e154, or infinite), the bound is NaN
#'   everywhere, which tests above: one row from 0 to `Inf` and a
#'   threshold of `Inf`, for any `alpha`. Otherwise, one row from 0 to
#'   `Inf` for an `alpha` below 1; for an `alpha` of 1 or more, the rows
#'   of its NaN points.
#' * A zero spread (`scale` of 0, or `scale + drift` of 0, or a spread
#'   whose square underflows) makes that term 0 at every point but at (or
#'   within about 1.6e-162 of) its centre, where the bound is NaN. A NaN
#'   bound tests above, so those points lie in a row: the other term's
#'   where it covers them, otherwise a row of their own, from the first
#'   NaN point to the first double past the last. A spread that is
#'   positive but narrower than the spacing of doubles at its centre makes
#'   the term its weight at the centre and 0 at the doubles around it: the
#'   centre is a row of its own beside the other term's rows. An infinite
#'   `offset` or `shift` (alone) leaves the second term out.
#' * A row whose bound exceeds `alpha` at the largest double has `to = Inf`.
#'
#' @param alpha,offset,scale,shift,drift,step,span As in [findZ()], but
#'   each may be a vector: they are recycled to the length of the longest,
#'   as [tailBound()] recycles them, and each position is one parameter
#'   set. A zero-length argument gives no rows. `alpha` is a tail level,
#'   meaningful in (0, 1); `step` and `span` should give a positive, finite
#'   step count `ceiling(span / step)` (a set that does not gives `NaN`);
#'   the others are any finite numbers (`vignette("quorvane")` gives each
#'   one's role).
#' @return A data frame with one row per stretch and three columns: `set`,
#'   the position of the parameter set in the recycled arguments (an
#'   integer; 1 for a call with single values), and numeric `from` and `to`:
#'   the bound exceeds `alpha` from `from` up to `to`. Rows are ordered by
#'   `set`, then ascending, and never touch: between two rows of a set lies
#'   a point that tests at most `alpha` (the first row's `to`). Each set
#'   has at most two. A set whose bound never exceeds `alpha` at `z >= 0`
#'   has no rows; a set with an `NA` argument has one row of `NA`, and one
#'   the search cannot take one row of `NaN`. To join
#'   the rows to a grid of sets, index the grid by `set` (Examples).
#'
#' @section Cost:
#' Bounded for every input: per parameter set a few points tested at once;
#' where they leave the dip open and the bound's least on 32 pieces between
#' the centres (the right-hand term at a piece's left end plus the
#' left-hand one at its right end) does not clear `alpha`, at most three
#' searches for the bound's
#' minimum (the zero of \eqn{h''}{h''}, one of \eqn{h'}{h'}, the middle
#' zero of \eqn{h}{h}), each first to 2^-20 of its span and on only where
#' that leaves its question open; and at most four crossings. Each crossing
#' is first placed by Newton's iterations on the logarithm of the bound (most
#' settle at the first), and the grid step that holds it tested; a crossing
#' they do not settle is cut around where one term alone crosses (and at
#' the neighbouring double beyond it), and it and each search for the
#' minimum halve their bracket,
#' geometrically where it spans orders of magnitude, so that it ends
#' within 67 halvings whatever the magnitudes (a search past 80 stops with
#' an internal error). The NaN points' edges are cut around where they must
#' lie before they are halved. Many sets in one call share every halving,
#' and a bracket takes the same points whatever is halved beside it. Sets are searched in blocks (see Sweeps in [threshold()], which
#' applies here too), so the memory a call takes beyond its arguments and
#' result does not grow with the number of sets. At the worked values
#' (`alpha = 0.05`, `offset = 0.3`, `scale = 0.7`, `shift = 0.2`,
#' `drift = 0.1`, `step = 0.5`, `span = 1.1`) a call tests the bound 12
#' times, in 7 calls and no halving; a dip that only touches `alpha` 122
#' times in 25 calls, and none of 264,000 hostile draws (magnitudes up to
#' 1e300) takes more than 47 calls and 35 halvings. `make bench` prints these
#' counts beside the cost of one call as a number of [findZ()] searches,
#' and that of 10,000 sets in one call against calling [findZ()] once per
#' set.
#'
#' @seealso [threshold()], each set's last edge; [findZ()], which returns
#'   one edge; [outerInstabilityQuantile()],
#'   the last edge chained over stages; [tailBound()], the bound.
#' @examples
#' # The worked values: one stretch, which ends where findZ() ends.
#' exceedanceIntervals(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 0.2,
#'                     drift = 0.1, step = 0.5, span = 1.1)
#'
#' # A grid of sets: with shift = 40 the second term's bump stands apart,
#' # and the threshold is the second stretch's end, 41.78. `set` joins each
#' # row to its grid row.
#' sets <- expand.grid(alpha = c(0.05, 0.01), shift = c(0.2, 40))
#' s <- exceedanceIntervals(alpha = sets$alpha, offset = 0.3, scale = 0.7,
#'                          shift = sets$shift, drift = 0.1, step = 0.5,
#'                          span = 1.1)
#' cbind(sets[s$set, ], s)
#'
#' # the last edge of each set is threshold(); findZ() stops at the inner one
#' cbind(sets, threshold = threshold(sets$alpha, 0.3, 0.7, sets$shift, 0.1, 0.5, 1.1),
#'       findZ = mapply(findZ, sets$alpha, 0.3, 0.7, sets$shift, 0.1, 0.5, 1.1))
#' @export
exceedanceIntervals <- function(alpha, offset, scale, shift, drift, step, span) {
  caller <- sys.call()
  p <- parameterSets(list(alpha = alpha, offset = offset, scale = scale, shift = shift,
                          drift = drift, step = step, span = span), caller)
  rows <- if (p$n) mapBlocks(p, stretchBlock(p$n > 1L), caller) else list()
  warnInvalidSets(invalidPositions(rows), caller)
  if (length(rows) == 1L) rows <- rows[[1L]] else {
    rows <- list(set = unlist(lapply(rows, `[[`, "set"), use.names = FALSE),
                 from = unlist(lapply(rows, `[[`, "from"), use.names = FALSE),
                 to = unlist(lapply(rows, `[[`, "to"), use.names = FALSE))
  }
  stretchFrame(rows$set, rows$from, rows$to)
}

# The rows of a block of sets, with their positions in the whole call; a
# set with an NA or NaN argument gives one row of NA, one the search cannot
# take one row of NaN, its position in the attribute "invalid" for the one
# warning of the call (warnInvalidSets()). Its errors have no call:
# mapBlocks() gives them the user's (which, from do.call(), holds the
# arguments themselves, and must not travel with every block).
stretchBlock <- function(labelled) {
  force(labelled)
  function(a, ids) {
    # one primitive call settles most blocks
    if (!anyNA(a, recursive = TRUE)) {
      rows <- stretchRows(a, NULL, ids, labelled = labelled, invalid = "nan")
      bad <- ids[attr(rows, "invalid")]
      rows$set <- ids[rows$set]
      attr(rows, "invalid") <- bad
      return(rows)
    }
    na <- naSets(a)
    ok <- which(!na)
    rows <- stretchRows(lapply(a, `[`, ok), NULL, ids[ok], labelled = labelled, invalid = "nan")
    bad <- ids[ok][attr(rows, "invalid")]
    rows$set <- ids[ok][rows$set]
    rows <- joinRows(rows, list(set = ids[na], from = rep(NA_real_, sum(na)),
                                to = rep(NA_real_, sum(na))))
    attr(rows, "invalid") <- bad
    rows
  }
}
