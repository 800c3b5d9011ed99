# The platform stage's last step (tools/platform.sh): the maintainers'
# document must say what the stage measured. Each row of its exp() table
# names, in backticks,
# the targets it speaks for (tools/platform/targets; x86_64 is this
# machine's reference); every target measured must have a row, and the row
# must give its counts; likewise the table of NA returned as a plain NaN,
# whose counts are each build's in the order built. The case counts and the
# numbers of exp() arguments and NA results quoted in the text are checked
# too.
#   Rscript readme.R DIR FILE
args <- commandArgs(trailingOnly = TRUE)
measured <- list.files(file.path(args[1], "figures"), pattern = "\\.rds$")
figures <- lapply(file.path(args[1], "figures", measured), readRDS)
names(figures) <- sub("\\.rds$", "", measured)
readme <- readLines(args[2], warn = FALSE)
doc <- basename(args[2])
wrong <- character()
differ <- function(what, says, was) {
  wrong <<- c(wrong, sprintf("%s: %s says %s, the stage measured %s", what, doc, says, was))
}
count <- function(n) prettyNum(n, big.mark = ",", scientific = FALSE)

reference <- figures[["x86_64"]]
cases <- reference$cases
quoted <- c(sprintf("%s cases (%s `distTail`, %s `findZ`, %s `instabilityQuantile`)", count(sum(cases)),
                    count(cases[["distTail"]]), count(cases[["findZ"]]),
                    count(cases[["instabilityQuantile"]])),
            sprintf("of the %s arguments the reference needs", count(reference$asked)))
text <- gsub("\\s+", " ", paste(readme, collapse = " "))
for (q in quoted) {
  if (!grepl(q, text, fixed = TRUE)) differ("the text", "otherwise", q)
}

# A table's rows by the targets (in backticks) that each row names.
tableRows <- function(heading) {
  header <- grep(heading, readme)
  if (length(header) != 1) stop(doc, " has no table headed ", heading)
  rows <- readme[seq(header + 2, length(readme))]
  rows <- rows[seq_len(match(FALSE, startsWith(rows, "|"), nomatch = length(rows) + 1) - 1)]
  rowOf <- list()
  for (cell in lapply(strsplit(rows, "|", fixed = TRUE), function(x) trimws(x[-1]))) {
    for (id in regmatches(cell[1], gregexpr("(?<=`)[A-Za-z0-9_-]+(?=`)", cell[1], perl = TRUE))[[1]]) {
      rowOf[[id]] <- cell
    }
  }
  rowOf
}
rowOf <- tableRows("^\\| target \\| `exp\\(\\)` \\|")
naRowOf <- tableRows("^\\| target \\| `NA` returned as a plain NaN")

for (target in names(figures)) {
  f <- figures[[target]]
  row <- rowOf[[target]]
  if (is.null(row)) {
    wrong <- c(wrong, sprintf("%s: measured, and %s's table has no row for it", target, doc))
    next
  }
  ref <- target == "x86_64"
  want <- c(if (ref) "(the reference)" else count(f$differs),
            if (ref) "(the reference)" else count(f$values))
  for (k in 1:2) {
    if (row[3 + k] != want[k]) differ(sprintf("%s, column %d", target, 3 + k), row[3 + k], want[k])
  }
  if (length(f$builds)) {
    plain <- paste(count(vapply(f$builds, `[[`, 0, "plain")), collapse = " / ")
    na <- naRowOf[[target]]
    if (is.null(na)) {
      wrong <- c(wrong, sprintf("%s: measured, and %s's NA table has no row for it", target, doc))
    } else if (!identical(regmatches(na[2], regexpr("^[0-9,]+( / [0-9,]+)*", na[2])), plain)) {
      differ(sprintf("%s, NA table", target), na[2], plain)
    }
    # every build counts the same NA results
    nas <- sprintf("out of the %s such results", count(f$builds[[1]]$nas))
    if (!grepl(nas, text, fixed = TRUE)) differ("the text", "otherwise", nas)
  }
  if (!is.null(f$cr)) {
    rounded <- sprintf("%s (%.4f ulp", count(f$cr$rounded), f$cr$ulp)
    if (!startsWith(row[6], rounded)) differ(sprintf("%s, column 6", target), row[6], rounded)
    changed <- paste(count(f$cr$changed[c("distTail", "findZ", "instabilityQuantile")]), collapse = " / ")
    if (row[7] != changed) differ(sprintf("%s, column 7", target), row[7], changed)
  }
}

if (length(wrong)) {
  cat(sprintf("platform: %s is wrong: %s\n", doc, wrong), sep = "")
  quit(status = 1)
}
cat(sprintf("platform: %s's figures agree with the %d targets measured (%s)\n",
            doc, length(figures), paste(names(figures), collapse = ", ")))
