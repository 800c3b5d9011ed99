# Line coverage of the stretch search by the test suite; fails, listing
# them, on any line of its files that no test reaches. `# nocov` marks the
# few lines that run only when the package loads.
files <- c("R/stretches.R", "R/dip.R", "R/crossings.R", "R/brackets.R", "R/boundArithmetic.R")
cov <- covr::package_coverage(".", type = "tests", quiet = TRUE)
lines <- covr::tally_coverage(cov, by = "line")
lines <- lines[lines$filename %in% files, ]
missed <- lines[lines$value == 0, c("filename", "line")]
for (f in files) {
  own <- lines[lines$filename == f, ]
  cat(sprintf("coverage: %s: %d of %d lines reached\n", f, sum(own$value > 0), nrow(own)))
}
if (nrow(missed)) {
  for (i in seq_len(nrow(missed))) {
    cat(sprintf("coverage: not reached: %s:%d: %s\n", missed$filename[i], missed$line[i],
                trimws(readLines(missed$filename[i])[missed$line[i]])))
  }
  quit(status = 1)
}
