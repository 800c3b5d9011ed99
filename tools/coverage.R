# Coverage of the package's R code by the test suite (covr): fails, listing
# them, on any line of R/ that no test reaches, and on any function of R/
# that covr cannot instrument (one built from quoted code, say, which has
# no source lines of its own). `# nocov` marks the few lines no test can
# reach: those that run only when the package loads, and the fallback for
# a suggested package that is missing. R/RcppExports.R is generated, and
# covr leaves it out.
#   Rscript tools/coverage.R [R FILE...]   checks those files (all of R/ by default)
asked <- commandArgs(trailingOnly = TRUE)
generated <- file.path("R", "RcppExports.R")
files <- if (length(asked)) asked else setdiff(sort(Sys.glob(file.path("R", "*.R"))), generated)

# The functions each file defines, found by running the files in collation
# (alphabetical) order, as the package is built: what a file adds to the
# namespace is its own.
defined <- local({
  env <- new.env(parent = baseenv())
  own <- list()
  for (f in sort(Sys.glob(file.path("R", "*.R")))) {
    before <- ls(env, all.names = TRUE)
    sys.source(f, envir = env, keep.source = TRUE)
    added <- setdiff(ls(env, all.names = TRUE), before)
    own[[f]] <- mget(added[vapply(added, function(x) typeof(env[[x]]) == "closure", TRUE)],
                     envir = env)
  }
  own[files]
})

# Whether a function has source lines and each line of its body with code
# on it is marked `# nocov`: covr then leaves it out on purpose.
allNocov <- function(fun) {
  src <- as.character(utils::getSrcref(fun))
  if (!length(src)) return(FALSE)
  inner <- if (length(src) > 2L) src[-c(1L, length(src))] else src
  code <- inner[!grepl("^\\s*(#.*)?$", inner)]
  length(code) > 0L && all(grepl("# nocov", code, fixed = TRUE))
}

coverage <- covr::package_coverage(".", type = "tests", quiet = TRUE)
traced <- as.data.frame(coverage)
lineTally <- covr::tally_coverage(coverage, by = "line")
lineTally <- lineTally[lineTally$filename %in% files, ]
failed <- FALSE
for (f in files) {
  own <- lineTally[lineTally$filename == f, ]
  seen <- unique(traced$functions[traced$filename == f])
  unseen <- setdiff(names(defined[[f]]), seen)
  excluded <- unseen[vapply(defined[[f]][unseen], allNocov, TRUE)]
  cat(sprintf("coverage: %s: %d of %d lines reached, %d of %d functions instrumented%s\n", f,
              sum(own$value > 0), nrow(own), length(defined[[f]]) - length(unseen),
              length(defined[[f]]),
              if (length(excluded)) paste0(", ", paste0(excluded, "()", collapse = ", "),
                                           " marked # nocov") else ""))
  unseen <- setdiff(unseen, excluded)
  for (fun in unseen) {
    cat(sprintf("coverage: not instrumented: %s: %s() (covr sees no source line of it)\n", f, fun))
    failed <- TRUE
  }
}
missed <- lineTally[lineTally$value == 0, c("filename", "line")]
for (i in seq_len(nrow(missed))) {
  cat(sprintf("coverage: not reached: %s:%d: %s\n", missed$filename[i], missed$line[i],
              trimws(readLines(missed$filename[i])[missed$line[i]])))
  failed <- TRUE
}
if (failed) quit(status = 1)
