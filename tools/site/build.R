# Builds the pkgdown site from STAGE, a copy of the package's sources, into
# DEST, against the quorvane installed in the first library of R_LIBS.
#   Rscript tools/site/build.R STAGE DEST NODE_MODULES
# Offline: the script files pkgdown would take from a CDN come from the npm
# packages of tools/site/package.json (the same bytes: pkgdown's integrity
# hashes match them), put in pkgdown's cache, which tools/site.sh points
# at site.cache/ (R_USER_CACHE_DIR). bootstrap-toc 1.0.1 is on no registry:
# pkgdown's own copy (0.4.1, its Bootstrap 3 assets; the same Toc.init())
# stands in.
argv <- commandArgs(trailingOnly = TRUE)
stage <- argv[1]
dest <- argv[2]
modules <- argv[3]
stopifnot(dir.exists(stage), dir.exists(modules))

cached <- list(
  list("headroom", "0.11.0", file.path(modules, "headroom.js", "dist",
                                       c("headroom.min.js", "jQuery.headroom.min.js"))),
  list("bootstrap-toc", "1.0.1", system.file("BS3", "assets", "bootstrap-toc.js", package = "pkgdown")),
  list("clipboard.js", "2.0.11", file.path(modules, "clipboard", "dist", "clipboard.min.js")),
  list("search", "1.0.0", c(file.path(modules, "fuse.js", "dist", "fuse.min.js"),
                            file.path(modules, "autocomplete.js", "dist", "autocomplete.jquery.min.js"),
                            file.path(modules, "mark.js", "dist", "mark.min.js"))))
cache <- tools::R_user_dir("pkgdown", "cache")
for (dep in cached) {
  into <- file.path(cache, dep[[1]], dep[[2]])
  dir.create(into, recursive = TRUE, showWarnings = FALSE)
  files <- dep[[3]]
  if (!all(file.exists(files))) stop("missing: ", paste(files[!file.exists(files)], collapse = ", "))
  # pkgdown names each file after its URL's last part
  fileNames <- if (dep[[1]] == "bootstrap-toc") "bootstrap-toc.min.js" else basename(files)
  file.copy(files, file.path(into, fileNames), overwrite = TRUE)
}

# the home page's sidebar, from DESCRIPTION
description <- read.dcf(file.path(stage, "DESCRIPTION"))
people <- eval(parse(text = description[, "Authors@R"]))
roles <- c(aut = "author", cre = "maintainer", cph = "copyright holder", ctb = "contributor")
escape <- function(x) gsub(">", "&gt;", gsub("<", "&lt;", gsub("&", "&amp;", x, fixed = TRUE)))
who <- vapply(unclass(people), function(p) {
  sprintf("<li>%s<br><small class=\"roles\">%s</small></li>",
          escape(paste(c(p$given, p$family), collapse = " ")),
          escape(paste(unname(roles[p$role]), collapse = ", ")))
}, "")
dir.create(file.path(stage, "pkgdown"), showWarnings = FALSE)
writeLines(c("<div class=\"license\">", "<h2 data-toc-skip>License</h2>",
             sprintf("<ul class=\"list-unstyled\"><li>%s</li></ul>", escape(description[, "License"])),
             "</div>", "<div class=\"developers\">", "<h2 data-toc-skip>Developers</h2>",
             "<ul class=\"list-unstyled\">", who, "</ul>", "</div>"),
           file.path(stage, "pkgdown", "sidebar.html"))

# the stand-in lists its entries as Bootstrap 3 did: one a line here too
writeLines(c("nav#toc .nav { flex-direction: column; }",
             "nav#toc .nav .nav { padding-left: 1rem; }"),
           file.path(stage, "pkgdown", "extra.css"))

unlink(dest, recursive = TRUE)
pkgdown::build_site(stage, override = list(destination = dest), new_process = FALSE,
                    install = FALSE, preview = FALSE, devel = FALSE)
