#' The threshold of the tail bound, one number per parameter set
#'
#' For each parameter set, the point beyond which the tail bound of
#' [findZ()] never exceeds `alpha` again: the last `to` of
#' [exceedanceIntervals()], bit for bit. It is 0 where the bound never
#' exceeds `alpha` at `z >= 0`, and `Inf` where it still does at the
#' largest double. Unlike [findZ()], whose bisection may stop at an inner
#' edge where the bound has two bumps, this is always the last edge.
#'
#' It is found by a search of its own, not from every stretch: right of the
#' right-most centre the bound only falls, and that centre is above any
#' `alpha` below 1, so the threshold is the one crossing there (from 0
#' where both centres are below 0), or a NaN point of a zero spread's term
#' beyond it (Degenerate input in [exceedanceIntervals()]). No dip and no
#' inner crossing is searched. The crossing is placed by Newton's iterations on
#' the logarithm of the bound, kept inside a bracket, and the grid step that
#' holds it is tested; the same routine, from the same bracket, gives
#' [exceedanceIntervals()]'s last `to`, so both agree to the last bit.
#'
#' @inheritParams exceedanceIntervals
#' @return A double vector with one threshold per parameter set (the
#'   length of the longest argument; zero-length if any argument is), no
#'   attributes. `NA` for a set with an `NA` or `NaN` argument; `NaN`, with
#'   one warning for the whole call, for a set the search cannot take (see
#'   Degenerate input in [exceedanceIntervals()]); the other sets are
#'   computed as if alone.
#'
#' @section Cost:
#' Per parameter set, a few points tested at once and, for most sets, one
#' to four Newton iterations, all sets of a block together: about 1 us a set
#' on 10^6 ordinary sets, a few hundredths of one [findZ()] search of
#' 1,058 tests, and less than half the time of a vectorised bisection of
#' the same bracket to 1e-10 (`make bench` prints these side by side).
#' A crossing the iterations do not settle (alpha 0, a crossing beyond 65536 or
#' within rounding's noise) is halved as [exceedanceIntervals()] halves it.
#'
#' @section Sweeps:
#' For a grid, [thresholdGrid()] makes each set from its position where it
#' is computed, keeps chunks on disk and resumes; `threshold()` takes sets
#' of any shape. The sets are searched in blocks of option
#' `quorvane.blockSize` sets (its default is in `?quorvane`), and where
#' the future package is installed and the [future::plan()] has more than
#' one worker, sent out
#' in chunks of a few blocks, one future each, a few chunks a worker of
#' [future::nbrOfWorkers()] and at most one in flight a worker; each
#' chunk's sets are cut from the arguments only when it is sent. With one
#' worker (or sequential) the blocks run in the calling process. The
#' result is identical, bit for bit, whatever the plan, block and chunk
#' size. Memory beyond the arguments (which the caller holds) and the
#' result does not grow with the number of sets: one block's search, and
#' under a plan the chunks in flight, about 60 bytes a set of a chunk (some
#' 15 MB a worker). Progress is reported through progressr, one update a
#' chunk, in the calling process as each chunk's result arrives: wrap the
#' call in `progressr::with_progress()`, or under `Rscript` call
#' `progressr::handlers(global = TRUE)` first. The package never sets a
#' plan.
#'
#' @seealso [exceedanceIntervals()] for every stretch; [findZ()], the
#'   package's fixed bisection; [outerInstabilityQuantile()], the threshold
#'   chained over stages.
#' @examples
#' # The worked values, shift = 40 (two stretches) and a far bump:
#' threshold(alpha = 0.05, offset = 0.3, scale = 0.7, shift = c(0.2, 40, 150),
#'           drift = 0.1, step = 0.5, span = c(1.1, 1.1, 200))
#'
#' # a grid, joined back by position; an NA set gives NA, the rest unchanged
#' sets <- expand.grid(alpha = c(0.05, 0.01), shift = c(0.2, 40, NA))
#' sets$threshold <- threshold(sets$alpha, offset = 0.3, scale = 0.7,
#'                             shift = sets$shift, drift = 0.1, step = 0.5,
#'                             span = 1.1)
#' sets
#' @export
threshold <- function(alpha, offset, scale, shift, drift, step, span) {
  caller <- sys.call()
  p <- parameterSets(list(alpha = alpha, offset = offset, scale = scale, shift = shift,
                          drift = drift, step = step, span = span), caller)
  if (!p$n) return(numeric(0))
  blocks <- mapBlocks(p, thresholdBlock(p$n > 1L), caller)
  warnInvalidSets(invalidPositions(blocks), caller)
  unlist(blocks, use.names = FALSE)
}

# The thresholds of a block of sets, with their positions in the whole
# call (a as setsAt() gives them): a double vector, one per set, NA where a
# set has an NA or NaN argument, NaN where the search cannot take it; its
# attribute "invalid" holds those sets' positions in the call, for the one
# warning that the calling function raises once every block is back
# (warnInvalidSets()).
thresholdBlock <- function(labelled) {
  force(labelled)
  function(a, ids) {
    if (!anyNA(a, recursive = TRUE)) {
      edge <- setThresholds(a, NULL, ids, labelled = labelled)
      attr(edge, "invalid") <- ids[attr(edge, "invalid")]
      return(edge)
    }
    na <- naSets(a)
    ok <- which(!na)
    part <- setThresholds(lapply(a, `[`, ok), NULL, ids[ok], labelled = labelled)
    edge <- rep(NA_real_, length(ids))
    edge[ok] <- part
    attr(edge, "invalid") <- ids[ok][attr(part, "invalid")]
    edge
  }
}
