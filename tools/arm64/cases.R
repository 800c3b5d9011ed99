# Writes the reference cases for the arm64 check, or compares its output.
#   Rscript cases.R write <cases file> <expected file>
#   Rscript cases.R compare <expected file> <output file> <label> [control]
# A control build is expected to differ, so its differences only print.
args <- commandArgs(trailingOnly = TRUE)

bitsOf <- function(x) {
  bytes <- matrix(as.character(writeBin(as.double(x), raw(), endian = "big")), nrow = 8)
  apply(bytes, 2, paste, collapse = "")
}

# Every NaN pattern counts as the same value.
isNaNBits <- function(h) {
  exponent <- substr(h, 1, 3) %in% c("7ff", "fff")
  mantissa <- sub("^0+", "", substr(h, 4, 16)) != ""
  exponent & mantissa
}

if (args[1] == "write") {
  for (f in c("helper-reference.R", "helper-cases.R")) {
    sys.source(file.path("tests", "testthat", f), envir = globalenv())
  }
  lines <- function(kind, cases) {
    do.call(paste, c(list(kind), lapply(cases, bitsOf)))
  }
  t <- distTailCases()
  z <- findZCases()
  q <- instabilityQuantileCases()
  want <- c(do.call(tailRef, t), do.call(findZRef, z)$z,
            do.call(mapply, c(list(FUN = instabilityQuantileRef), q)))
  writeLines(c(lines("t", t), lines("z", z), lines("q", q)), args[2])
  writeLines(bitsOf(want), args[3])
} else {
  want <- readLines(args[2])
  got <- readLines(args[3])
  stopifnot(length(got) == length(want))
  same <- got == want | (isNaNBits(got) & isNaNBits(want))
  cat(sprintf("arm64: %s: %d of %d values differ from the reference\n",
              args[4], sum(!same), length(same)))
  if (any(!same) && !identical(args[5], "control")) {
    bad <- utils::head(which(!same), 5)
    print(data.frame(case = bad, got = got[bad], want = want[bad]))
    quit(status = 1)
  }
}
