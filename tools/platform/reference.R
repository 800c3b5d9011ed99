# The platform check's R side (tools/platform.sh).
#   Rscript reference.R cases DIR
#     writes the test suite's cases and the exp() arguments that the
#     reference needs for them.
#   Rscript reference.R target DIR NAME SECONDS EMULATOR LABEL=EXE...
#     computes the reference with this target's exp() in place of x86-64's,
#     runs each build's driver under the emulator and compares its results
#     bit for bit. A label ending in "control" must differ or not end.
args <- commandArgs(trailingOnly = TRUE)
# the bound as the package writes it in R, then the suite's searches and cases
sys.source(file.path("R", "tailBound.R"), envir = globalenv())
for (f in c("helper-reference.R", "helper-cases.R")) {
  sys.source(file.path("tests", "testthat", f), envir = globalenv())
}

writeDoubles <- function(x, path) writeBin(as.double(x), path, endian = "little")
readDoubles <- function(path) {
  readBin(path, "double", n = file.size(path) / 8, endian = "little")
}
bits <- function(x) writeBin(as.double(x), raw(), endian = "big")
hex <- function(x) {
  apply(matrix(as.character(bits(x)), nrow = 8), 2, paste, collapse = "")
}

kinds <- list(t = list(fun = tailRef, cases = distTailCases),
              z = list(fun = function(...) findZRef(...)$z, cases = findZCases),
              q = list(fun = instabilityQuantileRef, cases = instabilityQuantileCases))

# The reference for every kind, with the exp() given; also returns every
# argument that exp() was asked for.
reference <- function(cases, exp) {
  asked <- list()
  recording <- function(x) {
    asked[[length(asked) + 1L]] <<- x
    exp(x)
  }
  want <- lapply(names(kinds), function(k) do.call(kinds[[k]]$fun, c(cases[[k]], exp = recording)))
  names(want) <- names(kinds)
  list(want = want, asked = unique(unlist(asked)))
}

if (args[1] == "cases") {
  dir <- args[2]
  cases <- lapply(kinds, function(k) k$cases())
  for (k in names(cases)) writeDoubles(t(as.matrix(cases[[k]])), file.path(dir, paste0(k, ".in")))
  x86 <- reference(cases, base::exp)
  saveRDS(list(cases = cases, want = x86$want, asked = x86$asked), file.path(dir, "x86.rds"))
  cat(sprintf("platform: %s cases (distTail %d, findZ %d, instabilityQuantile %d), %d exp() arguments\n",
              format(sum(vapply(cases, nrow, 0L)), big.mark = ","), nrow(cases$t),
              nrow(cases$z), nrow(cases$q), length(x86$asked)))
  quit(status = 0)
}

stopifnot(args[1] == "target")
dir <- args[2]
target <- args[3]
seconds <- as.numeric(args[4])
emulator <- args[5]
builds <- strsplit(args[-(1:5)], "=", fixed = TRUE)
x86 <- readRDS(file.path(dir, "x86.rds"))
work <- file.path(dir, target)
say <- function(...) cat(sprintf("platform: %s: %s\n", target, sprintf(...)))

# Runs one driver over a file of doubles. NULL when the time limit stopped it.
runDriver <- function(exe, kind, input, timeout) {
  output <- tempfile(tmpdir = work)
  status <- suppressWarnings(system2(emulator, c(exe, kind), stdin = input, stdout = output,
                                     stderr = FALSE, timeout = timeout))
  got <- if (file.exists(output)) readDoubles(output) else numeric()
  list(status = status, got = got)
}

# This target's exp() at every argument the reference asks for. Where it
# differs from x86-64's the search may take another path and ask for new
# arguments, so repeat until none is new.
first <- builds[[1]][2]
asked <- numeric()
differs <- list(x = numeric(), y = numeric())
patched <- function(x) {
  y <- base::exp(x)
  i <- match(x, differs$x)
  y[!is.na(i)] <- differs$y[i[!is.na(i)]]
  y
}
ref <- x86
repeat {
  ask <- ref$asked[!(ref$asked %in% asked)]
  if (!length(ask)) break
  input <- tempfile(tmpdir = work)
  writeDoubles(ask, input)
  r <- runDriver(first, "e", input, 600)
  stopifnot(r$status == 0, length(r$got) == length(ask))
  other <- !sameBits(r$got, base::exp(ask))
  asked <- c(asked, ask)
  if (!any(other)) break
  differs$x <- c(differs$x, ask[other])
  differs$y <- c(differs$y, r$got[other])
  ref <- reference(x86$cases, patched)
}
want <- ref$want
total <- sum(lengths(want))
expOnly <- sum(vapply(names(want), function(k) sum(!sameBits(want[[k]], x86$want[[k]])), 0))
say("exp() differs from x86-64's at %d of %d arguments; %d of %s values differ from x86-64's reference (exp only)",
    length(differs$x), length(asked), expOnly, format(total, big.mark = ","))

failed <- FALSE
for (b in builds) {
  label <- b[1]
  control <- endsWith(label, "control")
  started <- Sys.time()
  outcome <- NULL
  for (k in names(kinds)) {
    r <- runDriver(b[2], k, file.path(dir, paste0(k, ".in")), seconds)
    n <- length(want[[k]])
    if (length(r$got) < n) {
      hung <- length(r$got) + 1
      outcome <- c(outcome, sprintf("%s case %d did not end within %g s", k, hung, seconds))
      if (!control) {
        print(x86$cases[[k]][hung, , drop = FALSE], digits = 17)
      }
      break
    }
    bad <- which(!sameBits(r$got, want[[k]]))
    if (length(bad)) {
      outcome <- c(outcome, sprintf("%d of %d %s values differ", length(bad), n, k))
      if (!control) {
        shown <- utils::head(bad, 5)
        print(cbind(x86$cases[[k]][shown, , drop = FALSE], got = hex(r$got[shown]),
                    want = hex(want[[k]][shown])))
      }
      # one kind that differs is enough to show a control build's fault
      if (control) break
    }
  }
  took <- as.numeric(difftime(Sys.time(), started, units = "secs"))
  if (is.null(outcome)) {
    verdict <- if (control) "the same bits: the check cannot see the fault" else
      sprintf("0 of %s values differ", format(total, big.mark = ","))
    failed <- failed || control
  } else {
    verdict <- paste(outcome, collapse = "; ")
    failed <- failed || !control
  }
  say("%s: %s (%.1f s)", label, verdict, took)
}
quit(status = if (failed) 1 else 0)
