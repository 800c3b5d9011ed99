# Installs the packages that building, checking and the demo need, when they
# are missing, into the first writable library: the site library as root,
# otherwise the user library (created if need be). Never prompts.
need <- commandArgs(trailingOnly = TRUE)
if (!length(need)) need <- c("Rcpp", "testthat")

lib <- Sys.getenv("R_LIBS_USER")
writable <- function(d) dir.exists(d) && file.access(d, 2) == 0
if (writable(.libPaths()[1])) {
  lib <- .libPaths()[1]
} else {
  dir.create(lib, recursive = TRUE, showWarnings = FALSE)
  .libPaths(c(lib, .libPaths()))
}

absent <- need[!vapply(need, requireNamespace, logical(1), quietly = TRUE)]
if (length(absent)) {
  message("Installing into ", lib, ": ", paste(absent, collapse = ", "))
  repos <- getOption("repos")
  if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@")) {
    stop("no CRAN repository is configured; set options(repos = ...)")
  }
  install.packages(absent, lib = lib, quiet = TRUE,
                   Ncpus = max(1L, parallel::detectCores() - 1L))
  still <- absent[!vapply(absent, requireNamespace, logical(1), quietly = TRUE)]
  if (length(still)) stop("could not install: ", paste(still, collapse = ", "))
}
cat(lib, "\n", sep = "")
