# The platform stage's last step (tools/platform.sh). It fails on what
# must hold on every machine, and reports the rest:
# - must hold: each target's builds gave its own reference's bits (the
#   target steps check that and fail there); no search's result (findZ(),
#   instabilityQuantile()) differs from the reference computed with the
#   correctly rounded exp(); each target's exp() is within the `ulp`
#   bound of its row in tools/platform/targets (this machine's, the
#   reference's, within 1 ulp, as glibc documents);
# - reported: the counts measured (cases, exp() arguments that differ, the
#   NaN payloads kept), printed as tables; where they differ from FIGURES
#   (tools/platform/figures.md, which the maintainers' document links) the
#   differences are printed too, and the stage goes on. FIGURES is written
#   only with QUORVANE_WRITE_FIGURES=true, so that a run on another
#   machine leaves the tracked file alone.
#   Rscript verdict.R DIR FIGURES TARGETS
argv <- commandArgs(trailingOnly = TRUE)
measured <- list.files(file.path(argv[1], "figures"), pattern = "\\.rds$")
figures <- lapply(file.path(argv[1], "figures", measured), readRDS)
names(figures) <- sub("\\.rds$", "", measured)
count <- function(n) prettyNum(n, big.mark = ",", scientific = FALSE)
tick <- function(x) paste0("`", x, "`")

# the core's functions, in the order of their list, and which are searches
reference <- figures[["x86_64"]]
kinds <- names(reference$cases)
searches <- reference$searches
withBuilds <- Filter(function(f) length(f$builds) > 0, figures)
counts <- data.frame(
  check.names = FALSE,
  measured = c("cases", sprintf("`%s` cases", kinds),
               "`exp()` arguments the reference needs",
               "results where the reference has R's `NA`"),
  count = c(count(sum(reference$cases)), count(reference$cases[kinds]),
            count(reference$asked),
            if (length(withBuilds)) count(withBuilds[[1]]$builds[[1]]$nas) else NA))

expTable <- do.call(rbind, lapply(names(figures), function(target) {
  f <- figures[[target]]
  ref <- target == "x86_64"
  differ <- data.frame(
    check.names = FALSE, target = tick(target),
    "`exp()` args that differ from x86-64's" = if (ref) "(the reference)" else count(f$differs),
    "values that differ from x86-64's, through `exp()` only" =
      if (ref) "(the reference)" else count(f$values),
    "`exp()` args not correctly rounded (max error)" =
      if (is.null(f$cr)) NA else sprintf("%s (%.4f ulp)", count(f$cr$rounded), f$cr$ulp))
  differ[[paste("results that differ from the correctly rounded reference:",
                paste(tick(kinds), collapse = " / "))]] <-
    if (is.null(f$cr)) NA else paste(count(f$cr$changed[kinds]), collapse = " / ")
  differ
}))

naTable <- do.call(rbind, lapply(names(withBuilds), function(target) {
  data.frame(
    check.names = FALSE, target = tick(target),
    "`NA` returned as a plain NaN, each build: g++ / clang (Windows: g++ for msvcrt / UCRT / the DLL found by the probe's look-up)" =
      paste(count(vapply(withBuilds[[target]]$builds, `[[`, 0, "plain")), collapse = " / "))
}))

markdown <- function(tab) {
  if (is.null(tab)) return(character())
  rowText <- function(x) paste0("| ", paste(x, collapse = " | "), " |")
  c(rowText(names(tab)), rowText(rep("---", ncol(tab))), apply(as.matrix(tab), 1, rowText), "")
}
tables <- c(markdown(counts), markdown(expTable), markdown(naTable))

# Reported: the tables against those committed.
header <- c("<!-- Written by tools/platform.sh (tools/platform/verdict.R); do not edit. -->", "",
            "# What the platform stage measured", "",
            sprintf("Targets: %s.", paste(names(figures), collapse = ", ")), "")
committed <- if (file.exists(argv[2])) readLines(argv[2], warn = FALSE) else character()
measuredLines <- c(header, tables)
cat("platform: the figures measured:\n", paste0(ifelse(nzchar(tables), "  ", ""), tables, "\n"),
    sep = "")
if (!identical(committed, measuredLines)) {
  gone <- setdiff(committed, measuredLines)
  added <- setdiff(measuredLines, committed)
  cat(sprintf("platform: the figures differ from %s (reported, not a failure):\n", argv[2]))
  if (length(gone)) cat(sprintf("  was: %s\n", gone), sep = "")
  if (length(added)) cat(sprintf("  now: %s\n", added), sep = "")
}
if (identical(Sys.getenv("QUORVANE_WRITE_FIGURES"), "true")) {
  writeLines(measuredLines, argv[2])
  cat(sprintf("platform: figures written to %s\n", argv[2]))
} else {
  cat(sprintf("platform: %s left as it is (QUORVANE_WRITE_FIGURES=true writes it)\n", argv[2]))
}

# Must hold: the targets' exp() within their bounds, and no search moved.
# The table is read by the names of its header line ("# target kind ...").
tableLines <- readLines(argv[3], warn = FALSE)
columns <- strsplit(trimws(sub("^#", "", grep("^# target ", tableLines, value = TRUE))), " +")[[1]]
rows <- lapply(strsplit(grep("^[^#]", tableLines, value = TRUE), " +"), function(r) {
  stats::setNames(as.list(r[seq_along(columns)]), columns)
})
bounds <- c(x86_64 = 1, stats::setNames(as.numeric(vapply(rows, `[[`, "", "ulp")),
                                        vapply(rows, `[[`, "", "target")))
wrong <- character()
for (target in names(figures)) {
  cr <- figures[[target]]$cr
  if (is.null(cr)) next
  # its own row, or the Windows row for both precisions (windows-x87-64)
  rowText <- if (target %in% names(bounds)) target else
    names(bounds)[startsWith(target, paste0(names(bounds), "-"))]
  if (length(rowText) != 1) {
    wrong <- c(wrong, sprintf("%s: no row of %s gives its ulp bound", target, argv[3]))
    next
  }
  if (!(cr$ulp <= bounds[[rowText]])) {
    wrong <- c(wrong, sprintf("%s: exp() is off by up to %.4f ulp, past the bound of %g", target,
                              cr$ulp, bounds[[rowText]]))
  }
  moved <- cr$changed[searches]
  if (any(moved > 0)) {
    wrong <- c(wrong, sprintf("%s: search results differ from the correctly rounded reference: %s",
                              target, paste(sprintf("%s %s", searches, count(moved)), collapse = ", ")))
  }
}
if (length(wrong)) {
  cat(sprintf("platform: %s\n", wrong), sep = "")
  quit(status = 1)
}
cat(sprintf("platform: %d targets measured (%s): every exp() within its bound, no search moved\n",
            length(figures), paste(names(figures), collapse = ", ")))
