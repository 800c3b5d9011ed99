#' Accumulated threshold over chained stages, from every stretch
#'
#' Chains stages as [instabilityQuantile()] does, but adds in each stage the
#' threshold beyond which the bound never exceeds `alpha`: the last `to` of
#' [exceedanceIntervals()] at that stage's span (0 where the bound never
#' exceeds `alpha`). Where the bound has one stretch from 0 in every stage,
#' that is the point [findZ()] finds, and both give the same sum up to
#' 1e-10 a stage; where a stage's bound has a second stretch, or a bump
#' beyond every point [findZ()] tests, [instabilityQuantile()] adds an inner
#' edge or a point near 0, and every later span differs. `instabilityStages()`
#' shows both chains stage by stage, so that the stage where they part is
#' visible.
#'
#' Stages are counted as [instabilityQuantile()] counts them: while
#' `stages` exceeds the number already run, so 0.5 and 1 give one stage,
#' 2.5 and 3 give three, and a `stages` of 0 or less runs none and gives 0;
#' at most 4294967295 stages are run. A set with an `NA` or `NaN` argument,
#' `stages` included, gives `NA` (where [instabilityQuantile()] runs no
#' stage and gives 0: `?quorvane` has the table). Each stage's span is
#' `(spanSlope * sum) + spanBase`, with `sum` the thresholds added so far.
#'
#' Each stage's threshold is [threshold()]'s own search, not the whole
#' stretch search. A stage whose stretch never ends (a negative `alpha`,
#' or a term whose squared spread overflows) has threshold `Inf`: the
#' result is `Inf` and no later stage runs. A stage the search cannot take
#' (a span that gives no positive, finite step count `ceiling(span /
#' step)`, or a NaN span: a `spanSlope` of `Inf`, for instance, makes the
#' first span NaN, as in [instabilityQuantile()]) gives that set `NaN` and
#' runs no later stage; the call warns once, with how many sets and the
#' first positions, and every other set is as if alone.
#'
#' @param alpha,offset,scale,drift,step,shift,spanSlope,spanBase,stages As
#'   in [instabilityQuantile()], in its order, but each may be a vector:
#'   they are recycled to the length of the longest, and each position is
#'   one parameter set. The ranges are [threshold()]'s; `spanSlope` and
#'   `spanBase` are any numbers that give every stage a positive, finite
#'   step count, `stages` a count (at most 4294967295 are run, and more
#'   than 1e7 only where the chain stops changing; see Cost).
#' @return `outerInstabilityQuantile()`: a double vector, one sum per
#'   parameter set (zero-length if any argument is), `NA` for a set with an
#'   `NA` or `NaN` argument, `NaN` for one with a stage the search cannot
#'   take. `instabilityStages()`, for one parameter set: a
#'   data frame with a row per stage and, for the outer chain, `span` (the
#'   stage's span), `edge` (the last `to` at that span) and `sum` (the
#'   edges added so far; its last value is `outerInstabilityQuantile()`),
#'   `NA` past a stage whose stretch never ends; for the fixed chain, as
#'   [instabilityQuantile()] runs it, `fixedSpan`, `z` ([findZ()] at that
#'   span) and `fixedSum` (its last value is `instabilityQuantile()`).
#'   Each column has the number of stages as its length, so the table's
#'   cost is linear in the stages.
#'
#' @section Cost:
#' One [threshold()] search per stage, for all parameter sets still running
#' at once; the stages run one after another, in R, about 2,000 stages a
#' second.
#'
#' A set's chain stops early, with the result the remaining stages would
#' give, where its sum stops changing (an edge of 0, where the bound never
#' exceeds `alpha`, or one too small to move the sum: the span, and so
#' every later stage, is then the same) or turns `Inf`. So a huge
#' `stages`, `Inf` included, finishes at once for such a chain. Any other
#' set that asks for more than 1e7 stages (over an hour) stops the call
#' after the first stage with an error that says so, rather than running
#' for days (`stages = Inf` asks for 4294967295).
#'
#' @seealso `vignette("quorvane")` for the bound itself;
#'   [instabilityQuantile()], which adds [findZ()]'s point in each
#'   stage; [exceedanceIntervals()], the stretches of one stage.
#' @examples
#' # The worked values: one stretch from 0 in every stage, so both chains agree.
#' outerInstabilityQuantile(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
#'                          step = 0.5, shift = 0.2, spanSlope = 0.5,
#'                          spanBase = 1.1, stages = 3)
#' instabilityQuantile(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
#'                     step = 0.5, shift = 0.2, spanSlope = 0.5,
#'                     spanBase = 1.1, stages = 3)
#'
#' # shift = 40: the second stretch ends at 41.78, and the chains part at once.
#' instabilityStages(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
#'                   step = 0.5, shift = 40, spanSlope = 0.5, spanBase = 1.1,
#'                   stages = 3)
#' @export
outerInstabilityQuantile <- function(alpha, offset, scale, drift, step, shift,
                                     spanSlope, spanBase, stages) {
  caller <- sys.call()
  p <- parameterSets(list(alpha = alpha, offset = offset, scale = scale, drift = drift,
                          step = step, shift = shift, spanSlope = spanSlope,
                          spanBase = spanBase, stages = stages), caller)
  if (!p$n) return(numeric(0))
  blocks <- mapBlocks(p, chainBlock(p$n > 1L), caller)
  warnInvalidSets(invalidPositions(blocks), caller)
  unlist(blocks, use.names = FALSE)
}

#' Both chains, stage by stage
#'
#' For one parameter set, a table of each stage of the two chains: the
#' outer chain of [outerInstabilityQuantile()] (each stage adds the
#' threshold, the last edge) and the fixed chain of [instabilityQuantile()]
#' (each stage adds [findZ()]'s point), with their spans and running sums,
#' so that the stage where they part shows.
#'
#' Stages are counted as in [instabilityQuantile()]: while `stages`
#' exceeds the number already run, so 2.5 gives three rows and a `stages`
#' of 0 or less, `NA` or `NaN` none. The table has at most 1e7 rows (its
#' seven columns then take 560 MB); a `stages` that asks for more stops
#' with an error before anything is allocated. Where a chain's sum stops
#' changing (an edge or point of 0, or one too small to move the sum),
#' every later stage repeats that one, and its rows are filled in without
#' being computed again.
#'
#' @param alpha,offset,scale,drift,step,shift,spanSlope,spanBase,stages One
#'   parameter set, in [instabilityQuantile()]'s order: each a single
#'   number (double, integer or logical), `NA` allowed. The ranges are
#'   [outerInstabilityQuantile()]'s.
#' @return A data frame with one row per stage, every column as long as the
#'   number of stages:
#'   * `stage`: the stage's number, from 1.
#'   * `span`: the outer chain's span at that stage,
#'     `(spanSlope * sum) + spanBase` with the previous row's `sum` (0 at
#'     the first).
#'   * `edge`: the threshold at that span, the last `to` of
#'     [exceedanceIntervals()] (0 where the bound never exceeds `alpha`).
#'   * `sum`: the edges added so far; its last value is
#'     [outerInstabilityQuantile()]'s result.
#'   * `fixedSpan`, `z`, `fixedSum`: the same for the fixed chain, as
#'     [instabilityQuantile()] runs it, with [findZ()]'s point `z` in place
#'     of the edge; the last `fixedSum` is [instabilityQuantile()]'s result.
#'
#'   `span`, `edge` and `sum` are `NA` past a stage whose stretch never ends
#'   (its edge `Inf`), and in every row where an argument is `NA` or `NaN`
#'   (the fixed chain then runs as [instabilityQuantile()] does).
#' @seealso [outerInstabilityQuantile()], [instabilityQuantile()].
#' @examples
#' # shift = 40: the second stretch ends at 41.78, and the chains part at once.
#' instabilityStages(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
#'                   step = 0.5, shift = 40, spanSlope = 0.5, spanBase = 1.1,
#'                   stages = 3)
#' @export
instabilityStages <- function(alpha, offset, scale, drift, step, shift,
                              spanSlope, spanBase, stages) {
  caller <- sys.call()
  x <- forceArguments(list(alpha = alpha, offset = offset, scale = scale, drift = drift, step = step,
            shift = shift, spanSlope = spanSlope, spanBase = spanBase, stages = stages), environment(), sys.function(), caller)
  stopUnlessOneSet(x, "the table is for one parameter set", caller)
  a <- setsAt(parameterSets(x, caller), 1L)
  n <- stageCount(a$stages)
  if (n > stageLimit) {
    stopFor("value", sprintf(paste0(
      "`stages` asks for %.0f stages; the table holds at most %g rows ",
      "(outerInstabilityQuantile() and instabilityQuantile() give the sums alone)"),
      n, stageLimit), caller)
  }
  outerChain <- if (naSets(a)) {
    list(span = rep(NA_real_, n), edge = rep(NA_real_, n), sums = rep(NA_real_, n))
  } else {
    chainSums(a, 1L, caller, FALSE, keep = TRUE)
  }
  # the fixed chain, as instabilityQuantile() runs it: the same span, the
  # same findZ() and the same total, operation for operation
  # (cumsum() would add in a wider format)
  span <- z <- sums <- numeric(n)
  total <- 0
  for (k in seq_len(n)) {
    span[k] <- (a$spanSlope * total) + a$spanBase
    z[k] <- findZ(a$alpha, a$offset, a$scale, a$shift, a$drift, a$step, span[k])
    before <- total
    total <- total + z[k]
    sums[k] <- total
    # an unchanged total gives the same span, so every later stage repeats it
    if (identical(total, before) && k < n) {
      rest <- (k + 1):n
      span[rest] <- span[k]
      z[rest] <- z[k]
      sums[rest] <- total
      break
    }
  }
  newFrame(list(stage = seq_len(n), span = outerChain$span, edge = outerChain$edge,
                sum = outerChain$sums, fixedSpan = span, z = z, fixedSum = sums))
}

# The most stages a chain runs, whatever `stages` asks: instabilityQuantile()
# counts its stages in 32 bits, unsigned, and the outer chain counts alike.
stageCap <- 4294967295

# The number of stages both chains run: while `stages` exceeds the count
# of stages run, at most stageCap; none for NA or NaN.
stageCount <- function(stages) {
  if (is.na(stages) || !(stages > 0)) 0 else min(ceiling(stages), stageCap)
}

# The most stages the outer chain runs for a set whose sum still changes
# after its first stage, and the most rows of instabilityStages()'s table:
# each stage is a search in R, about 2,000 a second, so this is over an
# hour's work, and the table's seven columns take 560 MB.
stageLimit <- 1e7

# After the first stage: a set that asks for more than stageLimit stages
# and has not settled would run for days, so the call stops at once.
stopIfLong <- function(stages, settled, ids, labelled, caller) {
  long <- which(stages > stageLimit & !settled)
  if (!length(long)) return(invisible())
  k <- long[1]
  stopFor("value", sprintf(paste0(
    "`stages` asks for %.0f stages%s and the sum still changes after the first; ",
    "each stage is a search in R (about 2,000 a second), so more than %g stages ",
    "are refused: ask for fewer"),
    min(ceiling(stages[k]), stageCap),
    if (labelled) sprintf(" (parameter set %d)", ids[k]) else "", stageLimit), caller)
}

# The chain's sums for each set of a block, with the positions of the sets
# the search cannot take at some stage in the attribute "invalid" (their
# sum is NaN), for the one warning of the call.
chainBlock <- function(labelled) {
  force(labelled)
  function(a, ids) {
    chain <- chainSums(a, ids, NULL, labelled)
    structure(chain$sum, invalid = chain$invalid)
  }
}

# The outer chain for the sets of a block at once: each stage adds each
# set's threshold at that stage's span (setThresholds()). A set with an NA
# or NaN argument gives NA; one whose stage the search cannot take (a span
# that gives no positive, finite step count, a NaN span among them) gives
# NaN and runs no later stage. With keep = TRUE (one set, the table), also
# each stage's span, edge and running sum, NA past a stage whose stretch
# never ends, and the warning for an invalid stage raised here.
chainSums <- function(a, ids, caller, labelled, keep = FALSE) {
  n <- length(ids)
  na <- naSets(a)
  total <- numeric(n)
  total[na] <- NA
  invalid <- integer(0)
  if (keep) spans <- edges <- sums <- rep(NA_real_, if (na) 0 else stageCount(a$stages))
  count <- 0
  settled <- logical(n)
  repeat {
    # the comparison instabilityQuantile() makes, with its cap on the
    # count; a NaN sum (an invalid stage) runs no more, nor a settled one
    run <- which(!na & a$stages > count & count < stageCap & total != Inf & !settled)
    if (!length(run)) break
    span <- (a$spanSlope[run] * total[run]) + a$spanBase[run]
    stage <- list(alpha = a$alpha[run], offset = a$offset[run], scale = a$scale[run],
                  shift = a$shift[run], drift = a$drift[run], step = a$step[run], span = span)
    # added in stage order, as instabilityQuantile() adds
    edge <- setThresholds(stage, caller, ids = ids[run], where = sprintf(", stage %.0f", count + 1))
    invalid <- c(invalid, ids[run[attr(edge, "invalid")]])
    before <- total[run]
    total[run] <- total[run] + edge
    count <- count + 1
    if (keep) {
      spans[count] <- span
      edges[count] <- edge
      sums[count] <- total
    }
    # a sum the edge leaves as it was gives the same span, so every later
    # stage repeats this one: nothing is left to compute (%in% makes a
    # NaN comparison's NA "not settled")
    settled[run] <- (total[run] == before) %in% TRUE
    # the first stage already shows an edge of 0 or Inf, the common ways a
    # chain ends early; a long chain that has not ended is refused there
    if (count == 1) stopIfLong(a$stages[run], settled[run] | total[run] == Inf, ids[run], labelled, caller)
  }
  if (keep && any(settled) && count < length(spans)) {
    rest <- (count + 1):length(spans)
    spans[rest] <- spans[count]
    edges[rest] <- edges[count]
    sums[rest] <- sums[count]
  }
  if (!keep) return(list(sum = total, invalid = invalid))
  warnInvalidSets(invalid, caller)
  list(sum = total, span = spans, edge = edges, sums = sums)
}
