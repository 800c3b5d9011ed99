# The worked parameters of the help pages (inst/worked.dcf), by name, for
# the tests, the bench, the demo and the tools, which all read them here:
# findZ()'s seven, then instabilityQuantile()'s spanSlope, spanBase and
# stages.
workedValues <- function() {
  w <- read.dcf(system.file("worked.dcf", package = "quorvane", mustWork = TRUE))
  w <- w[1L, colnames(w) != "Description"]
  as.list(stats::setNames(as.numeric(w), names(w)))
}
