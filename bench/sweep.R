# Sweeps, printed and never asserted, each measurement in a fresh R
# process, so that one's memory does not count in another's:
# - threshold() over random sets in one process (time per set, R's peak
#   memory) against mapply(findZ) over the same sets, at 10^4, 10^6 and
#   10^7 sets (QUORVANE_BENCH_SIZES=4,6 runs fewer);
# - one process against 2, 4 and 8 multisession workers, the workers
#   started and warm, side by side: thresholdGrid() on a grid of 10^7 sets,
#   and threshold() on the same sets expanded (QUORVANE_BENCH_SPEED=6 for
#   10^6), and thresholdGrid() on 8 workers started with a larger heap;
# - the main process's peak memory, thresholdGrid() with path on 8
#   workers, at 10^7 and 10^8 sets (QUORVANE_BENCH_MEMORY=6,7).
# Run with `make bench` from the package root.
argv <- commandArgs(trailingOnly = TRUE)

# A grid of 10^e sets, the levels spread over the seven arguments.
gridOf <- function(e) {
  len <- rep(1, 7)
  for (i in seq_len(e)) len[(i - 1) %% 7 + 1] <- len[(i - 1) %% 7 + 1] * 10
  ranges <- list(alpha = c(1e-4, 0.2), offset = c(-2, 2), scale = c(0.05, 3), shift = c(-5, 200),
                 drift = c(-1, 1), step = c(0.05, 2), span = c(0.1, 300))
  mapply(function(r, k) if (k == 1) mean(r) else seq(r[1], r[2], length.out = k), ranges, len,
         SIMPLIFY = FALSE)
}

# The main process's peak resident memory so far, in MB (Linux).
peakRss <- function() {
  status <- readLines("/proc/self/status")
  as.numeric(gsub("[^0-9]", "", grep("^VmHWM", status, value = TRUE))) / 1024
}

if (length(argv)) {
  # one measurement, in this process: what, size (an exponent of 10 for the
  # grids, a count for the random sets), workers
  suppressPackageStartupMessages(library(quorvane))
  workers <- as.integer(argv[3])
  if (workers > 1) {
    # a fourth argument: the workers' R options (a larger heap, say)
    future::plan(future::multisession, workers = workers,
                 rscript_args = if (length(argv) >= 4) argv[4] else NULL)
    # the workers started and quorvane loaded in each before the clock runs
    withr::with_options(list(quorvane.chunkSize = 1),
                        thresholdGrid(0.05, 0.3, 0.7, seq_len(2 * workers), 0.1, 0.5, 1.1))
  }
  if (argv[1] %in% c("threshold", "findZ")) {
    n <- as.numeric(argv[2])
    sets <- withr::with_seed(7, list(alpha = 0.05, offset = stats::runif(n, -2, 2),
                                     scale = stats::runif(n, 0.05, 3),
                                     shift = stats::runif(n, -5, 200),
                                     drift = stats::runif(n, -1, 1),
                                     step = stats::runif(n, 0.05, 2),
                                     span = stats::runif(n, 0.1, 300)))
    fun <- if (argv[1] == "threshold") threshold else function(...) mapply(findZ, ...)
  } else {
    sets <- gridOf(as.numeric(argv[2]))
    if (argv[1] == "expanded") sets <- as.list(expand.grid(sets, KEEP.OUT.ATTRS = FALSE))
    fun <- switch(argv[1], expanded = threshold, grid = thresholdGrid,
                  disk = function(...) thresholdGrid(..., path = tempfile("sweep")))
  }
  invisible(gc(reset = TRUE))
  before <- sum(gc()[, 2])
  rssBefore <- peakRss()
  seconds <- system.time(x <- do.call(fun, unname(sets)))[["elapsed"]]
  peak <- sum(gc()[, 6]) - before
  total <- if (is.list(x)) 0 else sum(x[is.finite(x)])
  cat(sprintf("%.17g %.17g %.17g %.17g %.17g\n", seconds, peak, total, rssBefore, peakRss()))
  quit(save = "no")
}
rscript <- file.path(R.home("bin"), "Rscript")
measure <- function(what, n, workers = 1, heap = NULL) {
  out <- system2(rscript, c("bench/sweep.R", what, n, workers, heap), stdout = TRUE)
  as.numeric(strsplit(utils::tail(out, 1), " ")[[1]])
}
exponents <- function(name, default) as.numeric(strsplit(Sys.getenv(name, default), ",")[[1]])
cat(sprintf("quorvane %s, R %s, %d cores, block size %d; load: %s\n\n",
            utils::packageVersion("quorvane"), getRversion(), parallel::detectCores(),
            quorvane:::blockSize(), paste(system("uptime", intern = TRUE), collapse = " ")))

rows <- lapply(10^exponents("QUORVANE_BENCH_SIZES", "4,6,7"), function(n) {
  th <- measure("threshold", n)
  f <- measure("findZ", n)
  data.frame(sets = format(n, big.mark = ",", scientific = FALSE),
             `threshold() us per set` = th[1] / n * 1e6, `peak MB` = th[2],
             `mapply(findZ) us per set` = f[1] / n * 1e6, `its peak MB` = f[2],
             `threshold / findZ` = th[1] / f[1], check.names = FALSE)
})
cat("threshold() in one process, against mapply(findZ) over the same sets:\n\n")
print(format(do.call(rbind, rows), digits = 3), row.names = FALSE)

if (requireNamespace("future", quietly = TRUE)) {
  e <- exponents("QUORVANE_BENCH_SPEED", "7")
  one <- list(grid = measure("grid", e), expanded = measure("expanded", e))
  speed <- do.call(rbind, lapply(c(1, 2, 4, 8), function(w) {
    g <- if (w == 1) one$grid else measure("grid", e, w)
    x <- if (w == 1) one$expanded else measure("expanded", e, w)
    data.frame(workers = w, `thresholdGrid() s` = g[1], `speed-up` = one$grid[1] / g[1],
               `threshold() s` = x[1], `its speed-up` = one$expanded[1] / x[1],
               `same sums` = identical(g[3], one$grid[3]) && identical(x[3], one$grid[3]),
               check.names = FALSE)
  }))
  cat(sprintf("\n10^%g sets on multisession workers, the same grid, side by side:\n\n", e))
  print(format(speed, digits = 3), row.names = FALSE)
  # the workers' garbage collector, with R's default heap and a larger one
  big <- measure("grid", e, 8, "--min-vsize=400M")
  cat(sprintf(paste0("\nthresholdGrid() on 8 workers started with --min-vsize=400M: %.3g s, ",
                     "%.3g times one process\n"), big[1], one$grid[1] / big[1]))

  memory <- do.call(rbind, lapply(exponents("QUORVANE_BENCH_MEMORY", "7,8"), function(e) {
    m <- measure("disk", e, 8)
    data.frame(sets = sprintf("10^%g", e), seconds = m[1], `R heap peak MB` = m[2],
               `peak RSS before MB` = m[4], `peak RSS MB` = m[5], check.names = FALSE)
  }))
  cat("\nthresholdGrid() with path on 8 multisession workers, the main process:\n\n")
  print(format(memory, digits = 3), row.names = FALSE)
}
