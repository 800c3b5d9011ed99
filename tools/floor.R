# Installs the oldest Rcpp that DESCRIPTION allows into the library given,
# from the repository's archive (or its current packages, if that release
# is still current), and prints its version.
lib <- commandArgs(trailingOnly = TRUE)[1]
imports <- read.dcf("DESCRIPTION", fields = "Imports")[1, 1]
oldest <- sub(".*Rcpp \\(>= *([0-9.-]+)\\).*", "\\1", gsub("\\s+", " ", imports))
stopifnot(grepl("^[0-9.-]+$", oldest))
contrib <- contrib.url(getOption("repos"), "source")[1]
tarball <- sprintf("Rcpp_%s.tar.gz", oldest)
current <- available.packages(contriburl = contrib)
archiveUrl <- if ("Rcpp" %in% rownames(current) && current["Rcpp", "Version"] == oldest) {
  file.path(contrib, tarball)
} else {
  file.path(contrib, "Archive", "Rcpp", tarball)
}
install.packages(archiveUrl, lib = lib, repos = NULL, type = "source", quiet = TRUE)
installed <- as.character(utils::packageVersion("Rcpp", lib.loc = lib))
if (installed != oldest) stop("Rcpp ", oldest, " did not install")
cat(installed, "\n", sep = "")
