# The pictures the docs show, made from the installed package, so that they
# show what plotBound() draws today: README's figure of the bound
# (man/figures/README-bound.png), also the site's. Run by make figures.
suppressMessages(library(quorvane))
dir.create(file.path("man", "figures"), showWarnings = FALSE)
grDevices::png(file.path("man", "figures", "README-bound.png"), width = 1500, height = 520, res = 120)
# the top margin holds each panel's legend and, above it, its title
graphics::par(mfrow = c(1, 3), mar = c(4.2, 4.2, 4.6, 0.8))
for (case in list(c(shift = 0.2, span = 1.1), c(shift = 40, span = 1.1),
                  c(shift = 150, span = 200))) {
  drawn <- plotBound(alpha = 0.05, offset = 0.3, scale = 0.7, shift = case[["shift"]],
                     drift = 0.1, step = 0.5, span = case[["span"]],
                     main = sprintf("shift = %g, span = %g", case[["shift"]], case[["span"]]))
  if (!drawn$legendLines) stop("no room for the legend in README's figure")
}
invisible(grDevices::dev.off())
