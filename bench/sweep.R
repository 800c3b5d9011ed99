# Sweeps, printed and never asserted: threshold() over 10^4, 10^6 and 10^7
# random sets in one process (time per set, R's peak memory) against
# mapply(findZ) over the same sets, and 10^6 sets on 2, 4 and 8
# multisession workers against one process, the workers started and warm. Each size runs in a fresh R
# process, so that one's memory does not count in another's. Run with
# `make bench` from the package root; QUORVANE_BENCH_SIZES=4,6 runs fewer.
args <- commandArgs(trailingOnly = TRUE)
if (length(args)) {
  # one measurement, in this process: size, what, workers
  suppressPackageStartupMessages(library(quorvane))
  n <- as.numeric(args[1])
  sets <- withr::with_seed(7, list(alpha = 0.05, offset = stats::runif(n, -2, 2),
                                   scale = stats::runif(n, 0.05, 3),
                                   shift = stats::runif(n, -5, 200),
                                   drift = stats::runif(n, -1, 1),
                                   step = stats::runif(n, 0.05, 2),
                                   span = stats::runif(n, 0.1, 300)))
  workers <- as.integer(args[3])
  if (workers > 1) {
    future::plan(future::multisession, workers = workers)
    # the workers started and quorvane loaded in each before the clock runs
    withr::with_options(list(quorvane.blockSize = 1),
                        do.call(threshold, unname(lapply(sets, rep_len, 4 * workers))))
  }
  fun <- if (args[2] == "threshold") threshold else function(...) mapply(findZ, ...)
  invisible(gc(reset = TRUE))
  before <- sum(gc()[, 2])
  seconds <- system.time(x <- do.call(fun, unname(sets)))[["elapsed"]]
  peak <- sum(gc()[, 6]) - before
  cat(sprintf("%.17g %.17g %.17g\n", seconds, peak, sum(x[is.finite(x)])))
  quit(save = "no")
}
rscript <- file.path(R.home("bin"), "Rscript")
measure <- function(n, what, workers = 1) {
  out <- system2(rscript, c("bench/sweep.R", n, what, workers), stdout = TRUE)
  as.numeric(strsplit(utils::tail(out, 1), " ")[[1]])
}
sizes <- 10^as.numeric(strsplit(Sys.getenv("QUORVANE_BENCH_SIZES", "4,6,7"), ",")[[1]])
rows <- lapply(sizes, function(n) {
  t <- measure(n, "threshold")
  f <- measure(n, "findZ")
  data.frame(sets = format(n, big.mark = ",", scientific = FALSE),
             `threshold() us per set` = t[1] / n * 1e6, `peak MB` = t[2],
             `mapply(findZ) us per set` = f[1] / n * 1e6, `its peak MB` = f[2],
             `threshold / findZ` = t[1] / f[1], check.names = FALSE)
})
cat(sprintf("quorvane %s, R %s, %d cores, block size %d\n\n", utils::packageVersion("quorvane"),
            getRversion(), parallel::detectCores(), quorvane:::blockSize()))
cat("threshold() in one process, against mapply(findZ) over the same sets:\n\n")
print(format(do.call(rbind, rows), digits = 3), row.names = FALSE)
if (requireNamespace("future.apply", quietly = TRUE)) {
  n <- 1e6
  one <- measure(n, "threshold")
  speed <- do.call(rbind, lapply(c(2, 4, 8), function(w) {
    t <- measure(n, "threshold", w)
    data.frame(workers = w, seconds = t[1], `speed-up` = one[1] / t[1],
               `same sums` = identical(t[3], one[3]), check.names = FALSE)
  }))
  cat(sprintf("\n10^6 sets on multisession workers (one process: %.1f s):\n\n", one[1]))
  print(format(speed, digits = 3), row.names = FALSE)
}
