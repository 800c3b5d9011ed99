# A first look: threshold(), the number a user needs, beside the two fixed
# routines findZ() and instabilityQuantile(), at the worked parameters.
library(quorvane)

# the worked values, as the help pages give them
w <- quorvane:::workedValues()
offset <- w$offset; scale <- w$scale; shift <- w$shift; drift <- w$drift; step <- w$step

cat(sprintf("findZ(alpha, offset = %g, scale = %g, shift = %g, drift = %g, step = %g, span)\n\n",
            offset, scale, shift, drift, step))
levelGrid <- expand.grid(alpha = c(0.1, 0.05, 0.01), span = c(1.1, 11))
levelGrid$z <- mapply(findZ, levelGrid$alpha, offset, scale, shift, drift, step, levelGrid$span)
print(format(levelGrid, digits = 10), row.names = FALSE)

cat(sprintf("\ninstabilityQuantile(alpha = %g, ..., spanSlope = %g, spanBase = %g, stages)\n\n",
            w$alpha, w$spanSlope, w$spanBase))
stages <- data.frame(stages = 1:5)
stages$quantile <- vapply(stages$stages, function(n) {
  instabilityQuantile(w$alpha, offset, scale, drift, step, shift,
                      spanSlope = w$spanSlope, spanBase = w$spanBase, stages = n)
}, numeric(1))
print(format(stages, digits = 10), row.names = FALSE)

cat(sprintf(paste0("\nthreshold(alpha = %g, ..., shift, span): where the bound last exceeds alpha,\n",
                   "beside findZ(), which may stop at an inner edge or near 0\n\n"), w$alpha))
cases <- data.frame(shift = c(shift, 40, 150), span = c(w$span, w$span, 200))
cases$threshold <- threshold(w$alpha, offset, scale, cases$shift, drift, step, cases$span)
cases$findZ <- mapply(findZ, w$alpha, offset, scale, cases$shift, drift, step, cases$span)
print(format(cases, digits = 10), row.names = FALSE)

cat(sprintf("\nexceedanceIntervals(alpha = %g, ..., shift = 40): every stretch above alpha\n\n",
            w$alpha))
print(exceedanceIntervals(w$alpha, offset, scale, shift = 40, drift, step, span = w$span),
      digits = 10)

# The demo installs from a built tarball so that the guide comes with it.
if (!nrow(tools::getVignetteInfo("quorvane"))) stop("the vignette was not installed")
cat('\nThe guide, with figures: vignette("quorvane")\n')
