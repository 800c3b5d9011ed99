# The platform check's R side (tools/platform.sh).
#   Rscript reference.R cases DIR [CREXP]
#     writes the test suite's cases and the exp() arguments that the
#     reference needs for them; with CREXP (tools/platform/crexp.c, MPFR),
#     also the reference computed with the correctly rounded exp(), and how
#     this machine's exp() compares with it.
#   Rscript reference.R target DIR NAME SECONDS EMULATOR LABEL=EXE...
#     computes the reference with this target's exp() in place of x86-64's,
#     runs each build's driver under the emulator and compares its results
#     bit for bit. A label ending in "control" must differ or not end. The
#     emulator may be any command that runs its arguments (a wrapper that
#     sets the environment, or wine).
argv <- commandArgs(trailingOnly = TRUE)
# The bound as the package writes it in R, then the reference's searches
# and cases, which the test suite reads too: each file says that it is
# sourced here.
sys.source(file.path("R", "boundArithmetic.R"), envir = globalenv())
sys.source(file.path("inst", "testing", "reference.R"), envir = globalenv())

writeDoubles <- function(x, path) writeBin(as.double(x), path, endian = "little")
readDoubles <- function(path) {
  readBin(path, "double", n = file.size(path) / 8, endian = "little")
}
bits <- function(x) writeBin(as.double(x), raw(), endian = "big")
hex <- function(x) {
  apply(matrix(as.character(bits(x)), nrow = 8), 2, paste, collapse = "")
}

# One reference for each of the core's functions, as the one list of them
# names them (platform.sh passes the names in QUORVANE_CORE): a function
# added there without a reference stops the stage.
kinds <- coreReferences()
listed <- strsplit(Sys.getenv("QUORVANE_CORE"), " ", fixed = TRUE)[[1]]
if (!setequal(listed, names(kinds))) {
  stop(sprintf("the core's functions are %s; the reference has %s",
               paste(listed, collapse = ", "), paste(names(kinds), collapse = ", ")))
}

# The reference for every kind, with the exp() given; also returns every
# argument that exp() was asked for.
reference <- function(cases, exponential) {
  asked <- list()
  recording <- function(x) {
    asked[[length(asked) + 1L]] <<- x
    exponential(x)
  }
  want <- lapply(names(kinds), function(k) do.call(kinds[[k]]$fun, c(cases[[k]], exponential = recording)))
  names(want) <- names(kinds)
  list(want = want, asked = unique(unlist(asked)))
}

# Runs a program over a file of doubles: the doubles it wrote, and its exit
# status (NULL output when the time limit stopped it).
runProgram <- function(command, input, timeout, dirPath = tempdir()) {
  output <- tempfile(tmpdir = dirPath)
  status <- suppressWarnings(system2(command[1], command[-1], stdin = input, stdout = output,
                                     stderr = FALSE, timeout = timeout))
  got <- if (file.exists(output)) readDoubles(output) else numeric()
  list(status = status, got = got)
}

# An exp() that differs from base::exp() at some arguments (x, y).
patchedExp <- function(differs) {
  function(x) {
    y <- base::exp(x)
    i <- match(x, differs$x)
    y[!is.na(i)] <- differs$y[i[!is.na(i)]]
    y
  }
}

# The reference with a given exp(), asked of `otherExp` (a function of a
# vector of arguments) until the reference needs no argument not yet asked:
# another exp() can send a search down another path. Only the values that
# differ from base::exp() are kept for the look-up, which runs at every step
# of every search.
closedReference <- function(cases, otherExp) {
  asked <- numeric()
  differs <- list(x = numeric(), y = numeric())
  ref <- reference(cases, base::exp)
  repeat {
    ask <- ref$asked[!(ref$asked %in% asked)]
    if (!length(ask)) break
    got <- otherExp(ask)
    other <- !sameBits(got, base::exp(ask))
    asked <- c(asked, ask)
    if (!any(other)) break
    differs <- list(x = c(differs$x, ask[other]), y = c(differs$y, got[other]))
    ref <- reference(cases, patchedExp(differs))
  }
  list(want = ref$want, asked = ref$asked, all = asked, differs = differs)
}

crexpOf <- function(crexp, dirPath) {
  function(x) {
    input <- tempfile(tmpdir = dirPath)
    writeDoubles(x, input)
    r <- runProgram(c(crexp, "exp"), input, 600, dirPath)
    stopifnot(r$status == 0, length(r$got) == length(x))
    r$got
  }
}

# "name n, ..." for counts by core function
perKind <- function(n) paste(names(n), format(n, big.mark = ",", trim = TRUE), collapse = ", ")

# How an exp() (its values y at the arguments x) compares with the
# correctly rounded one, and how many results its reference changes.
crLine <- function(label, x, y, want, cr, crexp, dirPath) {
  rounded <- crexpOf(crexp, dirPath)
  correct <- patchedExp(cr$differs)(x)
  # arguments the correctly rounded reference never asked for
  fresh <- !(x %in% cr$all)
  if (any(fresh)) correct[fresh] <- rounded(x[fresh])
  wrong <- which(!sameBits(y, correct))
  worst <- 0
  if (length(wrong)) {
    input <- tempfile(tmpdir = dirPath)
    writeDoubles(rbind(x[wrong], y[wrong]), input)
    r <- runProgram(c(crexp, "ulp"), input, 600, dirPath)
    stopifnot(r$status == 0, length(r$got) == length(wrong))
    worst <- max(r$got)
  }
  changed <- vapply(names(want), function(k) sum(!sameBits(want[[k]], cr$want[[k]])), 0)
  cat(sprintf(paste0("platform: %s: exp() is not correctly rounded at %s of %s arguments (max %.4f ulp); ",
                     "against the reference with the correctly rounded exp(), results differ: %s\n"),
              label, format(length(wrong), big.mark = ","), format(length(x), big.mark = ","),
              worst, perKind(changed)))
  list(rounded = length(wrong), ulp = worst, changed = changed)
}

# What a target measured, for the stage's verdict (tools/platform/verdict.R).
saveFigures <- function(dirPath, target, figures) {
  dir.create(file.path(dirPath, "figures"), showWarnings = FALSE)
  saveRDS(figures, file.path(dirPath, "figures", paste0(target, ".rds")))
}

if (argv[1] == "cases") {
  dirPath <- argv[2]
  cases <- lapply(kinds, function(k) k$cases())
  for (k in names(cases)) writeDoubles(t(as.matrix(cases[[k]])), file.path(dirPath, paste0(k, ".in")))
  x86 <- reference(cases, base::exp)
  cr <- NULL
  if (length(argv) >= 3) {
    cr <- closedReference(cases, crexpOf(argv[3], dirPath))
  }
  saveRDS(list(cases = cases, want = x86$want, asked = x86$asked, cr = cr), file.path(dirPath, "x86.rds"))
  rows <- vapply(cases, nrow, 0L)
  cat(sprintf("platform: %s cases (%s), %s exp() arguments\n", format(sum(rows), big.mark = ","),
              perKind(rows), format(length(x86$asked), big.mark = ",")))
  figures <- list(cases = rows, asked = length(x86$asked),
                  searches = names(kinds)[vapply(kinds, `[[`, NA, "search")])
  if (!is.null(cr)) {
    fma <- if (any(grepl("\\bfma\\b", readLines("/proc/cpuinfo", warn = FALSE)))) "FMA" else "non-FMA"
    figures$cr <- crLine(sprintf("x86-64 glibc (this processor's %s path, R's own exp)", fma),
                         x86$asked, base::exp(x86$asked), x86$want, cr, argv[3], dirPath)
  }
  saveFigures(dirPath, "x86_64", figures)
  quit(status = 0)
}

stopifnot(argv[1] == "target")
dirPath <- argv[2]
target <- argv[3]
seconds <- as.numeric(argv[4])
emulator <- argv[5]
builds <- strsplit(argv[-(1:5)], "=", fixed = TRUE)
x86 <- readRDS(file.path(dirPath, "x86.rds"))
work <- file.path(dirPath, target)
dir.create(work, showWarnings = FALSE)
say <- function(...) cat(sprintf("platform: %s: %s\n", target, sprintf(...)))

runDriver <- function(exe, kind, input, timeout) {
  runProgram(c(emulator, exe, kind), input, timeout, work)
}

# This target's exp() at every argument the reference asks for.
first <- builds[[1]][2]
targetExp <- function(x) {
  input <- tempfile(tmpdir = work)
  writeDoubles(x, input)
  r <- runDriver(first, "exp", input, 600)
  stopifnot(r$status == 0, length(r$got) == length(x))
  r$got
}
ref <- closedReference(x86$cases, targetExp)
asked <- ref$all
differs <- ref$differs
want <- ref$want
total <- sum(lengths(want))
crexp <- Sys.getenv("QUORVANE_CREXP")
expOnly <- sum(vapply(names(want), function(k) sum(!sameBits(want[[k]], x86$want[[k]])), 0))
say("exp() differs from x86-64's at %s of %s arguments; %s of %s values differ from x86-64's reference (exp only)",
    format(length(differs$x), big.mark = ","), format(length(asked), big.mark = ","),
    format(expOnly, big.mark = ","), format(total, big.mark = ","))
figures <- list(differs = length(differs$x), values = expOnly, builds = list())
if (nzchar(crexp) && !is.null(x86$cr)) {
  figures$cr <- crLine(target, ref$asked, patchedExp(differs)(ref$asked), want, x86$cr, crexp, work)
}

# R's NA is a NaN with a payload; sameBits() counts every NaN equal, so
# whether a build keeps that payload is counted apart, and only reported.
isRNA <- function(x) is.na(x) & !is.nan(x)

failed <- FALSE
for (b in builds) {
  label <- b[1]
  control <- endsWith(label, "control")
  started <- Sys.time()
  outcome <- NULL
  nas <- 0
  plain <- 0
  for (k in names(kinds)) {
    r <- runDriver(b[2], k, file.path(dirPath, paste0(k, ".in")), seconds)
    n <- length(want[[k]])
    if (length(r$got) < n) {
      hung <- length(r$got) + 1
      outcome <- c(outcome, sprintf("%s case %d did not end within %g s", k, hung, seconds))
      if (!control) {
        print(x86$cases[[k]][hung, , drop = FALSE], digits = 17)
      }
      break
    }
    nas <- nas + sum(isRNA(want[[k]]))
    plain <- plain + sum(isRNA(want[[k]]) & is.nan(r$got[seq_len(n)]))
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
      sprintf("0 of %s values differ; R's NA comes back as a plain NaN at %d of %d",
              format(total, big.mark = ","), plain, nas)
    failed <- failed || control
  } else {
    verdict <- paste(outcome, collapse = "; ")
    failed <- failed || !control
  }
  say("%s: %s (%.1f s)", label, verdict, took)
  if (!control) figures$builds[[label]] <- list(same = is.null(outcome), plain = plain, nas = nas)
}
saveFigures(dirPath, target, figures)
quit(status = if (failed) 1 else 0)
