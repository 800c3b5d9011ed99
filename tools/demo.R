# A first look: findZ and instabilityQuantile at the worked parameters.
library(quorvane)

offset <- 0.3; scale <- 0.7; shift <- 0.2; drift <- 0.1; step <- 0.5

cat("findZ(alpha, offset = 0.3, scale = 0.7, shift = 0.2, drift = 0.1, step = 0.5, span)\n\n")
grid <- expand.grid(alpha = c(0.1, 0.05, 0.01), span = c(1.1, 11))
grid$z <- mapply(findZ, grid$alpha, offset, scale, shift, drift, step, grid$span)
print(format(grid, digits = 10), row.names = FALSE)

cat("\ninstabilityQuantile(alpha = 0.05, ..., spanSlope = 0.5, spanBase = 1.1, stages)\n\n")
stages <- data.frame(stages = 1:5)
stages$quantile <- vapply(stages$stages, function(n) {
  instabilityQuantile(0.05, offset, scale, drift, step, shift,
                      spanSlope = 0.5, spanBase = 1.1, stages = n)
}, numeric(1))
print(format(stages, digits = 10), row.names = FALSE)

cat("\nexceedanceIntervals(alpha = 0.05, ..., shift = 40): every stretch above alpha\n\n")
print(exceedanceIntervals(0.05, offset, scale, shift = 40, drift, step, span = 1.1), digits = 10)

# The demo installs from a built tarball so that the guide comes with it.
if (!nrow(tools::getVignetteInfo("quorvane"))) stop("the vignette was not installed")
cat('\nThe guide, with figures: vignette("quorvane")\n')
