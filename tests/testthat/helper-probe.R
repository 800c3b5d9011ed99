# The builder of native test code, installed with the package
# (inst/testing/library.R), where the bench reads it too.
sys.source(system.file("testing", "library.R", package = "quorvane", mustWork = TRUE),
           envir = environment())

# Skips the test when a library did not build (buildLibrary() gave FALSE),
# with what the compiler said: a strict run fails on it, and shows why.
skipUnbuilt <- function(so, what) {
  if (!is.logical(so)) return(invisible())
  skip(paste(c(what, utils::tail(attr(so, "log"), 20)), collapse = "\n"))
}

# Builds the probe once per session; FALSE (with the log) where it does not
# build.
probeDll <- local({
  dll <- NULL
  function() {
    if (is.null(dll)) {
      so <- buildLibrary("tail_probe", test_path("probe", "tail_probe.cpp"))
      dll <<- if (is.character(so)) dyn.load(so) else so
    }
    dll
  }
})
skipUnlessProbe <- function(dll) skipUnbuilt(dll, "the native probe could not be compiled:")

# Calls one of the core's functions, found in the package's library by
# the test code's look-up (quorvane_core_functions.h), over vectors of
# cases.
callNative <- function(name, ...) {
  dll <- probeDll()
  skipUnlessProbe(dll)
  libDir <- getLoadedDLLs()[["quorvane"]][["path"]]
  argList <- lapply(list(...), as.double)
  n <- max(lengths(argList))
  .Call(getNativeSymbolInfo("probe_call", dll), libDir, name,
        lapply(argList, rep_len, length.out = n))
}

distTailNative <- function(offset, z, scale, shift, drift, step, span) {
  callNative("distTail", offset, z, scale, shift, drift, step, span)
}

sameObject <- function(a, b) {
  dll <- probeDll()
  skipUnlessProbe(dll)
  .Call(getNativeSymbolInfo("probe_same_object", dll), a, b)
}

# An arithmetic operator that rounds once to double, from the probe, for
# the reference on 32-bit x86 (helper-reference.R). Anything but two
# doubles, and unary minus, which is exact, stay with R.
sse2Operator <- function(op) {
  rOperator <- match.fun(op)
  force(op)
  routine <- NULL
  function(e1, e2) {
    if (missing(e2)) return(rOperator(e1))
    if (!is.double(e1) || !is.double(e2)) return(rOperator(e1, e2))
    if (is.null(routine)) {
      dll <- probeDll()
      skipUnlessProbe(dll)
      routine <<- getNativeSymbolInfo("probe_arith", dll)
    }
    .Call(routine, op, e1, e2)
  }
}

# Runs lines of R in a new R process that finds the packages this one
# finds, set through the environment, which the child inherits on every
# platform: list(status, stdout, stderr).
runR <- function(textLines) {
  script <- tempfile(fileext = ".R")
  writeLines(textLines, script)
  out <- tempfile()
  err <- tempfile()
  status <- withr::with_envvar(
    c(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep)),
    system2(file.path(R.home("bin"), "Rscript"), shQuote(script), stdout = out, stderr = err))
  list(status = status, stdout = readLines(out), stderr = readLines(err))
}
