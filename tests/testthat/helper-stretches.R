# A brute-force view of where the bound exceeds alpha, for checking
# exceedanceIntervals(): the bound on a fine grid around each term's centre
# at that term's own scale, and on a uniform grid from 0 out past both.

bruteGrid <- function(offset, scale, shift, drift, step, span) {
  steps <- ceiling(span / step)
  centres <- c(step * scale - step * steps * drift, shift + step * scale - offset)
  widths <- sqrt(2 * steps) * abs(c((scale + drift) * step, step * scale))
  ok <- is.finite(centres) & widths > 0
  far <- max(centres[ok] + 40 * widths[ok], 1)
  around <- unlist(lapply(which(ok), function(k) {
    centres[k] + widths[k] * seq(-40, 40, length.out = 8001)
  }))
  z <- sort(unique(c(seq(0, far, length.out = 10001), around)))
  z[z >= 0]
}

# Fails, printing the case, unless the stretches are ascending and
# disjoint, each from tests above alpha and each to does not, and every
# grid point more than 1e-9 from an edge is above alpha exactly when it
# lies in a stretch.
expect_stretches_match <- function(got, alpha, offset, scale, shift, drift, step, span) {
  case <- sprintf("alpha = %.17g, offset = %.17g, scale = %.17g, shift = %.17g, drift = %.17g, step = %.17g, span = %.17g",
                  alpha, offset, scale, shift, drift, step, span)
  bound <- function(z) tailBound(z, offset, scale, shift, drift, step, span)
  edges <- c(rbind(got$from, got$to))
  expect(is.data.frame(got) && identical(names(got), c("from", "to")) &&
           is.double(got$from) && is.double(got$to),
         paste("not a data frame of from and to:", case))
  expect(!is.unsorted(edges, strictly = TRUE) && all(edges >= 0),
         paste("edges not ascending:", case))
  expect(all(bound(got$from) > alpha) && all(!(bound(got$to) > alpha)),
         paste("an edge on the wrong side:", case))
  z <- bruteGrid(offset, scale, shift, drift, step, span)
  b <- bound(z)
  z <- z[!is.nan(b)]
  b <- b[!is.nan(b)]
  at <- findInterval(z, edges)
  inside <- at %% 2 == 1
  gap <- pmin(z - c(-Inf, edges)[at + 1], c(edges, Inf)[at + 1] - z)
  near <- gap <= 1e-9
  wrong <- which(!near & inside != (b > alpha))
  expect(length(wrong) == 0,
         sprintf("%d grid points disagree, first z = %.17g (bound %.17g, %s); %s",
                 length(wrong), z[wrong[1]], b[wrong[1]],
                 if (length(wrong)) if (inside[wrong[1]]) "inside" else "outside" else "",
                 case))
}

# Ordinary parameters, drawn so that the second term's bump often stands
# apart from the first.
stretchCases <- function(n, seed) {
  withr::with_seed(seed, data.frame(
    alpha = 10^stats::runif(n, -6, -0.3), offset = stats::runif(n, -2, 2),
    scale = stats::runif(n, 0.05, 3), shift = stats::runif(n, -5, 200),
    drift = stats::runif(n, -1, 1), step = stats::runif(n, 0.05, 2),
    span = stats::runif(n, 0.1, 300)))
}
