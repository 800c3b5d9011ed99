# The platform stage's last step (tools/platform.sh): writes the tables of
# what the stage measured to DIR/figures.md, then compares them cell by cell
# with the tables of the maintainers' document that have the same column
# headings. Only those cells are compared: the document's prose, and its
# columns that say what was not measured, can change freely.
#   Rscript readme.R DIR FILE
# A row is found by its first cell: a target, written `name`, matches a row
# whose first cell names it in backticks (one row may speak for several);
# any other key matches a first cell equal to it. Every target measured must
# have its rows.
args <- commandArgs(trailingOnly = TRUE)
measured <- list.files(file.path(args[1], "figures"), pattern = "\\.rds$")
figures <- lapply(file.path(args[1], "figures", measured), readRDS)
names(figures) <- sub("\\.rds$", "", measured)
doc <- basename(args[2])
count <- function(n) prettyNum(n, big.mark = ",", scientific = FALSE)
tick <- function(x) paste0("`", x, "`")

reference <- figures[["x86_64"]]
withBuilds <- Filter(function(f) length(f$builds) > 0, figures)
counts <- data.frame(
  check.names = FALSE,
  measured = c("cases", "`distTail` cases", "`findZ` cases", "`instabilityQuantile` cases",
               "`exp()` arguments the reference needs",
               "results where the reference has R's `NA`"),
  count = c(count(sum(reference$cases)), count(reference$cases[["distTail"]]),
            count(reference$cases[["findZ"]]), count(reference$cases[["instabilityQuantile"]]),
            count(reference$asked),
            if (length(withBuilds)) count(withBuilds[[1]]$builds[[1]]$nas) else NA))

expTable <- do.call(rbind, lapply(names(figures), function(target) {
  f <- figures[[target]]
  ref <- target == "x86_64"
  data.frame(
    check.names = FALSE, target = tick(target),
    "`exp()` args that differ from x86-64's" = if (ref) "(the reference)" else count(f$differs),
    "values that differ from x86-64's, through `exp()` only" =
      if (ref) "(the reference)" else count(f$values),
    "`exp()` args not correctly rounded (max error)" =
      if (is.null(f$cr)) NA else sprintf("%s (%.4f ulp)", count(f$cr$rounded), f$cr$ulp),
    "results that differ from the correctly rounded reference: `distTail` / `findZ` / `instabilityQuantile`" =
      if (is.null(f$cr)) NA else
        paste(count(f$cr$changed[c("distTail", "findZ", "instabilityQuantile")]), collapse = " / "))
}))

naTable <- do.call(rbind, lapply(names(withBuilds), function(target) {
  data.frame(
    check.names = FALSE, target = tick(target),
    "`NA` returned as a plain NaN, each build: g++ / clang (Windows: g++ for msvcrt / UCRT / the DLL found by the probe's look-up)" =
      paste(count(vapply(withBuilds[[target]]$builds, `[[`, 0, "plain")), collapse = " / "))
}))

markdown <- function(t) {
  if (is.null(t)) return(character())
  row <- function(x) paste0("| ", paste(x, collapse = " | "), " |")
  c(row(names(t)), row(rep("---", ncol(t))), apply(as.matrix(t), 1, row), "")
}
written <- file.path(args[1], "figures.md")
writeLines(c(markdown(counts), markdown(expTable), markdown(naTable)), written)

# The document's tables: each a list of rows, cells trimmed, with the header.
cells <- function(line) trimws(strsplit(sub("^\\|(.*)\\|\\s*$", "\\1", line), "|", fixed = TRUE)[[1]])
lines <- readLines(args[2], warn = FALSE)
isRow <- startsWith(lines, "|")
starts <- which(isRow & !c(FALSE, isRow[-length(isRow)]))
docTables <- lapply(starts, function(s) {
  end <- s
  while (end < length(lines) && isRow[end + 1]) end <- end + 1
  rows <- lapply(lines[seq(s, end)], cells)
  list(header = rows[[1]], rows = rows[-(1:2)])
})

wrong <- character()
compareTable <- function(t) {
  found <- Filter(function(d) all(names(t) %in% d$header), docTables)
  if (length(found) != 1) {
    wrong <<- c(wrong, sprintf("%d tables have the columns %s", length(found),
                               paste(names(t)[-1], collapse = "; ")))
    return()
  }
  d <- found[[1]]
  for (i in seq_len(nrow(t))) {
    key <- t[[1]][i]
    id <- regmatches(key, regexec("^`([^`]+)`$", key))[[1]][2]
    hits <- Filter(function(r) {
      if (is.na(id)) r[1] == key
      else id %in% regmatches(r[1], gregexpr("(?<=`)[^`]+(?=`)", r[1], perl = TRUE))[[1]]
    }, d$rows)
    if (length(hits) != 1) {
      wrong <<- c(wrong, sprintf("%s: %d rows in the table headed \"%s\"", key, length(hits), d$header[2]))
      next
    }
    for (col in names(t)[-1]) {
      want <- t[[col]][i]
      says <- hits[[1]][match(col, d$header)]
      if (!is.na(want) && !identical(says, want)) {
        wrong <<- c(wrong, sprintf("%s, \"%s\": %s says %s, the stage measured %s",
                                   key, col, doc, says, want))
      }
    }
  }
}
compareTable(counts)
compareTable(expTable)
if (!is.null(naTable)) compareTable(naTable)

if (length(wrong)) {
  cat(sprintf("platform: %s is wrong: %s\n", doc, wrong), sep = "")
  cat("platform: the measured tables (", written, "):\n\n", sep = "")
  writeLines(readLines(written))
  quit(status = 1)
}
cat(sprintf("platform: %s's tables agree cell by cell with the %d targets measured (%s)\n",
            doc, length(figures), paste(names(figures), collapse = ", ")))
