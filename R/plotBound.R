#' Draw the tail bound with its stretches above a level
#'
#' Draws, with base graphics, the tail bound of [findZ()] against `z` on a
#' log scale, the level `alpha`, the stretches where the bound exceeds
#' `alpha` (shaded, from [exceedanceIntervals()]), [findZ()]'s point and the
#' threshold beyond which the bound never exceeds `alpha` (the last edge).
#'
#' The range drawn is `[from, to]`; by default `to` lies 15% past the
#' largest of the last edge, [findZ()]'s point and the two terms' centres
#' (those above `from` and finite), and at least `from + 1`, but never past
#' `.Machine$double.xmax / 10`, past which R's axis code overflows.
#' Only the parts of stretches inside the range are shaded; where a
#' stretch, or part of one, lies outside it (an infinite one, or one cut
#' by `from` or `to`), a message says which.
#'
#' On the default log axis the bound is drawn from `min(alpha, 1) / 1e6`
#' (from the smallest positive bound drawn where `alpha <= 0`) to 1, and
#' never from below `.Machine$double.xmin`, the least a log axis can
#' show; a `ylim` of the user's sets that floor instead. Smaller values
#' are clipped, drawn as a dashed grey line along the floor, and the
#' legend says so. A level below the floor is not drawn.
#'
#' The legend goes in the top margin, above the plot, in as few rows as the
#' plot's width allows, and a title (`main`) above it, so that it covers no
#' part of the curve, the title or another panel. Where the top margin
#' (`par("mar")[3]`) has no room for both, the legend is left out with a
#' message; `legend = FALSE` leaves it out silently.
#'
#' @param alpha,offset,scale,shift,drift,step,span One parameter set, as in
#'   [findZ()]: each a single number, not `NA`.
#' @param from,to The range of `z` drawn: finite numbers, `from < to`; `to`
#'   `NULL` for the default above.
#' @param n Number of evenly spaced points drawn, at least 2, besides the
#'   edges and the centres, which are always drawn so that a narrow bump
#'   shows.
#' @param legend `TRUE` to draw the legend in the top margin, `FALSE` to
#'   leave it out.
#' @param ... Graphical parameters, which override the defaults: `type`,
#'   `col`, `lty`, `lwd`, `pch`, `cex` and `bg` go to the curve, as
#'   [graphics::lines()] takes them; `main` is the title; the rest (`xlab`,
#'   `ylab` (default `"tail bound"`), `xlim`, `ylim`, `log` (default `"y"`;
#'   `""` for a linear axis, whose floor is then 0), `sub`, `las` and the
#'   other parameters of [graphics::par()]) go to [graphics::plot()].
#' @return Invisibly, a list: `z` and `bound`, the points drawn; `stretches`,
#'   the rows of [exceedanceIntervals()]; `findZ`, the search's point;
#'   `threshold`, the last edge (0 where there is no stretch); `range`,
#'   `c(from, to)`; `shaded`, the parts of the stretches shaded (`from`,
#'   `to`); `floor`, the bottom of the y axis; `legendLines`, the lines
#'   of the top margin the legend takes (0 where it is left out).
#' @seealso `vignette("quorvane")` for the bound itself;
#'   [exceedanceIntervals()], [findZ()], [tailBound()].
#' @examples
#' # The worked values but shift = 40: the bound exceeds 0.05 on two
#' # stretches, findZ() stops at the first one's end (1.90), and the
#' # threshold is the second one's end (41.78).
#' plotBound(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 40, drift = 0.1,
#'           step = 0.5, span = 1.1)
#'
#' # the second stretch alone, on a linear axis, with a title
#' plotBound(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 40, drift = 0.1,
#'           step = 0.5, span = 1.1, from = 30, to = 50, log = "",
#'           main = "shift = 40")
#' @export
plotBound <- function(alpha, offset, scale, shift, drift, step, span,
                      from = 0, to = NULL, n = 1000, legend = TRUE, ...) {
  caller <- sys.call()
  x <- forceArguments(list(alpha = alpha, offset = offset, scale = scale, shift = shift,
            drift = drift, step = step, span = span), environment(), sys.function(), caller)
  stopUnlessOneSet(x, "the picture is of one parameter set", caller)
  a <- setsAt(parameterSets(x, caller), 1L)
  if (naSets(a)) {
    stopFor("value", sprintf("`%s` must not be NA or NaN", names(a)[is.na(unlist(a))][1]), caller)
  }
  stopUnlessRange(from, to, n, legend, caller)
  rows <- stretchRows(a, caller)
  stretches <- stretchFrame(rows$set, rows$from, rows$to)
  point <- findZ(a$alpha, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
  threshold <- if (nrow(stretches)) max(stretches$to) else 0
  shape <- boundArithmetic(0, a$offset, a$scale, a$shift, a$drift, a$step, a$span, byTerm = TRUE)
  centres <- c(shape$c1, shape$c2)
  centres <- centres[is.finite(centres) & centres >= 0]
  # the largest right end R lays an axis out for without overflow: the
  # axis adds 4% on each side, and R 4.0's pretty() warns where ten times
  # a fifth of that width overflows; past it neither the axis nor the
  # legend can be laid out
  widest <- .Machine$double.xmax / 10
  if (is.null(to)) {
    marks <- c(threshold, point, centres)
    marks <- marks[is.finite(marks) & marks > from]
    far <- if (length(marks)) max(marks) else from
    # written so that a mark past widest / pastFar gives widest, not Inf
    to <- max(from + 1, if (far > widest / pastFar) widest else pastFar * far)
  }
  notShown(stretches, from, to)
  dots <- list(...)
  logAxes <- if (is.null(dots$log)) "y" else dots$log
  logY <- grepl("y", logAxes, fixed = TRUE)
  edges <- c(stretches$from, stretches$to)
  z <- sort(unique(c(seq(from, to, length.out = n), edges, centres)))
  z <- z[z >= from & z <= to]
  if (grepl("x", logAxes, fixed = TRUE)) z <- z[z > 0]
  bound <- boundArithmetic(z, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
  ylim <- if (is.null(dots$ylim)) NULL else sort(dots$ylim)
  bottom <- floorOf(a$alpha, bound, logY, ylim)
  if (is.null(ylim)) ylim <- c(bottom, 1)
  # values below the bottom are clipped to it, and drawn apart so that they
  # do not read as a plateau of the bound
  clipped <- !is.na(bound) & bound < bottom
  drawn <- bound
  drawn[clipped] <- NA
  bottomLine <- rep(NA_real_, length(z))
  bottomLine[clipped] <- bottom
  # the user's arguments win; the curve's own go to the curve, the rest to
  # the frame, and the title is placed above the legend
  curveNames <- c("type", "col", "lty", "lwd", "pch", "cex", "bg")
  curveArgs <- utils::modifyList(list(type = "l"), dots[intersect(names(dots), curveNames)])
  frameArgs <- utils::modifyList(list(xlab = "z", ylab = "tail bound", log = logAxes, ylim = ylim),
                             dots[setdiff(names(dots), c(curveNames, "main"))])
  do.call(graphics::plot, c(list(x = range(z), y = ylim, type = "n"), frameArgs))
  # the parts of stretches inside the range; one wholly outside is not drawn
  left <- pmax(stretches$from, from)
  right <- pmin(stretches$to, to)
  inside <- left <= right
  shaded <- data.frame(from = left[inside], to = right[inside])
  if (nrow(shaded)) {
    graphics::rect(shaded$from, bottom, shaded$to, 1,
                   col = grDevices::adjustcolor("orange", 0.25), border = NA)
  }
  do.call(graphics::lines, c(list(x = z, y = drawn), curveArgs))
  graphics::lines(z, bottomLine, lty = 2, col = "grey50")
  if (a$alpha >= bottom) graphics::abline(h = a$alpha, lty = 3)
  graphics::abline(v = c(point, threshold), lty = c(2, 1), col = c("blue", "red"))
  depth <- if (legend) boundLegend(a$alpha, point, threshold, bottom, any(clipped), !is.null(dots$main)) else 0
  if (!is.null(dots$main)) {
    if (depth > 0) graphics::title(main = dots$main, line = depth + titleGap) else graphics::title(main = dots$main)
  }
  invisible(list(z = z, bound = bound, stretches = stretches, findZ = point,
                 threshold = threshold, range = c(from, to), shaded = shaded,
                 floor = bottom, legendLines = depth))
}

# The default range runs this far past its farthest mark (15%).
pastFar <- 1.15

# The lines between the legend and a title above it.
titleGap <- 0.2

# A log axis's floor: six decades below alpha, so that the stretches'
# edges show; with no alpha above 0 and no positive bound drawn, this.
belowAlpha <- 1e-6
emptyFloor <- 1e-10

stopUnlessRange <- function(from, to, n, legend, caller) {
  one <- function(v) is.numeric(v) && length(v) == 1L && is.finite(v)
  if (!one(from)) stopFor(oneNumberFault(from), "`from` must be one finite number", caller)
  if (!is.null(to) && !one(to)) {
    stopFor(oneNumberFault(to), "`to` must be one finite number or NULL", caller)
  }
  if (!is.null(to) && !(from < to)) {
    stopFor("value", sprintf("`from` (%.6g) must be less than `to` (%.6g)", from, to), caller)
  }
  if (!(one(n) && n >= 2)) stopFor(oneNumberFault(n), "`n` must be one number, at least 2", caller)
  if (!(is.logical(legend) && length(legend) == 1L && !is.na(legend))) {
    stopFor(if (!is.logical(legend)) "type" else if (length(legend) != 1L) "length" else "value",
            "`legend` must be TRUE or FALSE", caller)
  }
}

# Says which stretches, or parts of them, lie outside the range drawn.
notShown <- function(stretches, from, to) {
  out <- stretches$from < from | stretches$to > to
  if (!any(out)) return(invisible())
  whole <- stretches$to < from | stretches$from > to
  message(sprintf("the range drawn, [%.6g, %.6g], leaves out %s", from, to,
                  paste(sprintf("%s the stretch from %.6g to %.6g",
                                ifelse(whole[out], "all of", "part of"),
                                stretches$from[out], stretches$to[out]),
                        collapse = " and ")))
}

# The bottom of the y axis: six decades below alpha, where the stretches'
# edges show, on a log axis never below the smallest normal double, the
# least a log axis can show; a log axis has no 0.
floorOf <- function(alpha, bound, logY, ylim) {
  if (!is.null(ylim)) return(ylim[1])
  if (!logY) return(0)
  shown <- bound[is.finite(bound) & bound > 0]
  # alpha of 1 or more is above the axis: its floor is 1's
  bottom <- if (alpha > 0) min(alpha, 1) * belowAlpha else if (length(shown)) min(shown) else emptyFloor
  max(bottom, .Machine$double.xmin)
}

# The legend's text size, and the size of its shaded key against the text.
legendCex <- 0.7
legendKeyCex <- 2

# The legend in the top margin, as few rows as the plot's width allows;
# left out, with a message, where the margin has no room for it (and for
# the title, when there is one). Returns the margin lines it takes.
boundLegend <- function(alpha, point, threshold, bottom, clipped, room) {
  keys <- data.frame(
    text = c(sprintf("alpha %.3g", alpha), sprintf("findZ() %.4g", point),
             sprintf("threshold %.4g", threshold), "above alpha",
             sprintf("clipped < %.2g", bottom)),
    lty = c(3, 2, 1, NA, 2), pch = c(NA, NA, NA, 15, NA),
    col = c("black", "blue", "red", grDevices::adjustcolor("orange", 0.5), "grey50"),
    stringsAsFactors = FALSE)
  # only what the plot shows
  keys <- keys[c(alpha >= bottom, TRUE, TRUE, TRUE, clipped), ]
  size <- legendCex
  usr <- graphics::par("usr")
  pin <- graphics::par("pin")
  perLine <- graphics::par("mai")[3] / graphics::par("mar")[3]
  place <- function(columns, draw) {
    graphics::legend(graphics::grconvertX(0, "npc", "user"), graphics::grconvertY(1, "npc", "user"),
                     xjust = 0, yjust = 0, xpd = TRUE, ncol = columns, bty = "n", cex = size,
                     legend = keys$text, lty = keys$lty, pch = keys$pch, pt.cex = legendKeyCex,
                     col = keys$col, plot = draw)
  }
  # the widest layout that fits the plot's width
  for (columns in rev(seq_len(nrow(keys)))) {
    legendBox <- place(columns, FALSE)$rect
    if (legendBox$w / (usr[2] - usr[1]) * pin[1] <= pin[1] || columns == 1L) break
  }
  depth <- legendBox$h / (usr[4] - usr[3]) * pin[2] / perLine
  needed <- depth + if (room) titleGap + graphics::par("cex.main") else 0
  if (needed > graphics::par("mar")[3]) {
    message(sprintf(paste0("the legend is left out: it needs a top margin of %.1f lines, ",
                           "par(\"mar\")[3] is %.1f (or pass legend = FALSE)"),
                    needed, graphics::par("mar")[3]))
    return(0)
  }
  place(columns, TRUE)
  depth
}
