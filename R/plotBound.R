#' Draw the tail bound with its stretches above a level
#'
#' Draws, with base graphics, the tail bound of [findZ()] against `z` on a
#' log scale, the level `alpha`, the stretches where the bound exceeds
#' `alpha` (shaded, from [exceedanceIntervals()]), [findZ()]'s point and the
#' threshold beyond which the bound never exceeds `alpha` (the last edge).
#' By default the range runs from 0 to past every stretch, the point and
#' both centres.
#'
#' The bound is drawn from `alpha / 1e6` to 1 (a log scale has no 0):
#' smaller values are clipped, drawn as a dashed grey line along that
#' floor, and the legend, above the plot, says so.
#'
#' @param alpha,offset,scale,shift,drift,step,span One parameter set, as in
#'   [findZ()]: each a single number, not `NA`.
#' @param from,to The range of `z` drawn; `to` defaults to 15% past the
#'   largest of the last edge, [findZ()]'s point and the centres of the two
#'   terms (those at `z >= 0`), and at least 1.
#' @param n Number of evenly spaced points drawn, besides the edges and the
#'   centres, which are always drawn so that a narrow bump shows.
#' @param ... Further graphical parameters for [graphics::plot()].
#' @return Invisibly, a list: `z` and `bound`, the points drawn; `stretches`,
#'   the rows of [exceedanceIntervals()]; `findZ`, the search's point;
#'   `threshold`, the last edge (0 where there is no stretch).
#' @seealso `vignette("quorvane")` for the bound itself;
#'   [exceedanceIntervals()], [findZ()], [tailBound()].
#' @examples
#' # The worked values but shift = 40: the bound exceeds 0.05 on two
#' # stretches, findZ() stops at the first one's end (1.90), and the
#' # threshold is the second one's end (41.78).
#' plotBound(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 40, drift = 0.1,
#'           step = 0.5, span = 1.1)
#' @export
plotBound <- function(alpha, offset, scale, shift, drift, step, span,
                      from = 0, to = NULL, n = 1000, ...) {
  call <- sys.call()
  x <- list(alpha = alpha, offset = offset, scale = scale, shift = shift,
            drift = drift, step = step, span = span)
  stopUnlessOneSet(x, "the picture is of one parameter set", call)
  a <- setsAt(parameterSets(x, call), 1L)
  if (naSets(a)) {
    stop(simpleError(sprintf("`%s` must not be NA or NaN", names(a)[is.na(unlist(a))][1]), call))
  }
  rows <- stretchRows(a, call)
  stretches <- structure(list(set = as.integer(rows$set), from = rows$from, to = rows$to),
                         class = "data.frame", row.names = .set_row_names(length(rows$set)))
  point <- findZ(a$alpha, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
  threshold <- if (nrow(stretches)) max(stretches$to) else 0
  shape <- boundArithmetic(0, a$offset, a$scale, a$shift, a$drift, a$step, a$span, terms = TRUE)
  centres <- c(shape$c1, shape$c2)
  centres <- centres[is.finite(centres) & centres >= 0]
  if (is.null(to)) {
    marks <- c(threshold, point, centres)
    to <- max(1, 1.15 * max(marks[is.finite(marks) & marks < 1e300]))
  }
  edges <- c(stretches$from, stretches$to)
  z <- sort(unique(c(seq(from, to, length.out = n), edges, centres)))
  z <- z[z >= from & z <= to]
  bound <- boundArithmetic(z, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
  # six decades below alpha, where the stretches' edges show; the bound's
  # smaller values (a log scale has no 0) are drawn at that bottom
  shown <- bound[is.finite(bound) & bound > 0]
  bottom <- if (a$alpha > 0) a$alpha * 1e-6 else if (length(shown)) min(shown) else 1e-10
  # values below the bottom are clipped to it, and drawn apart so that they
  # do not read as a plateau of the bound
  clipped <- !is.na(bound) & bound < bottom
  drawn <- bound
  drawn[clipped] <- NA
  bottomLine <- rep(NA_real_, length(z))
  bottomLine[clipped] <- bottom
  graphics::plot(z, pmax(bound, bottom), type = "n", log = "y",
                 ylim = c(bottom, 1), xlab = "z", ylab = "tail bound", ...)
  for (i in seq_len(nrow(stretches))) {
    graphics::rect(max(stretches$from[i], from), bottom, min(stretches$to[i], to), 1,
                   col = grDevices::adjustcolor("orange", 0.25), border = NA)
  }
  graphics::lines(z, drawn)
  graphics::lines(z, bottomLine, lty = 2, col = "grey50")
  if (a$alpha > 0) graphics::abline(h = a$alpha, lty = 3)
  graphics::abline(v = c(point, threshold), lty = c(2, 1), col = c("blue", "red"))
  # above the plot, so that it covers no part of the curve
  graphics::legend("bottom", inset = c(0, 1), xpd = NA, ncol = 3, bty = "n", cex = 0.75,
                   legend = c(sprintf("alpha = %.3g", a$alpha), sprintf("findZ() = %.4g", point),
                              sprintf("threshold = %.4g", threshold), "bound > alpha",
                              sprintf("clipped below %.2g", bottom)),
                   lty = c(3, 2, 1, NA, 2), pch = c(NA, NA, NA, 15, NA), pt.cex = 2,
                   col = c("black", "blue", "red", grDevices::adjustcolor("orange", 0.5),
                           "grey50"))
  invisible(list(z = z, bound = bound, stretches = stretches, findZ = point,
                 threshold = threshold))
}
