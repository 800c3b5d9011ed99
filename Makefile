# Developer commands; not part of the built package.
R ?= R
RSCRIPT ?= Rscript

.PHONY: demo test quick test-long check-native check-floor check-r check-coverage bench install deps docs figures site clean

# Rcpp to build; testthat, knitr and markdown to test and build the vignette.
deps:
	@$(RSCRIPT) tools/deps.R Rcpp testthat knitr markdown future progressr >/dev/null

# From a built tarball, so that the vignette is built and installed too.
install: deps
	@rm -rf install.tmp && mkdir install.tmp && (cd install.tmp && $(R) CMD build --no-manual .. >build.log 2>&1) \
	  || { cat install.tmp/build.log; exit 1; }
	@lib=$$($(RSCRIPT) tools/deps.R Rcpp) && $(R) CMD INSTALL -l "$$lib" install.tmp/quorvane_*.tar.gz >install.tmp/install.log 2>&1 \
	  || { cat install.tmp/install.log; exit 1; }; rm -rf install.tmp

demo: install
	@$(RSCRIPT) tools/demo.R

# Strict (tools/lib.sh, tools/strict-skips): a check or test that cannot
# run here fails rather than passing unrun.
test: export QUORVANE_STRICT = true
test: deps
	@sh tools/check.sh check
	@sh tools/fma.sh
	@sh tools/platform.sh

# The loop while editing: the tree installed into quick.lib (one per clone),
# its objects kept in src/ between runs and rebuilt when a source or the
# header changes (src/Makevars), or when something else built them since
# (pkgload's load_all() compiles without NDEBUG, and Rcpp then aborts on a
# refused argument rather than throwing), and the suite run through the
# one runner (tools/suite.R); the full log only when a test fails. Strict,
# as CI: a test or probe that cannot build or run here fails, with what
# the compiler said. QUORVANE_STRICT=false make quick lets it skip, as
# R CMD check does on CRAN.
quick: export QUORVANE_STRICT ?= true
quick: deps
	@if [ "$$QUORVANE_STRICT" = true ]; then \
	  echo "quick: strict: a test that cannot run here fails (QUORVANE_STRICT=false make quick lets it skip, as on CRAN)"; \
	else \
	  echo "quick: permissive (QUORVANE_STRICT=$$QUORVANE_STRICT): a test that cannot run here skips, as on CRAN"; \
	fi
	@lib=$(CURDIR)/quick.lib && mkdir -p "$$lib" && \
	  { [ -f "$$lib/install.log" ] && [ -z "$$(find src -name '*.o' -newer "$$lib/install.log")" ] || \
	    rm -f src/*.o src/*.so; } && \
	  { $(R) CMD INSTALL --no-docs --no-test-load -l "$$lib" . >"$$lib/install.log" 2>&1 || { cat "$$lib/install.log"; exit 1; }; } && \
	  . tools/lib.sh && run_suite "$$lib" quick all "$$lib/suite.log"

# Slow cases (about four minutes, most of it the 4294967295 stages of the
# stage cap), the tree installed as it stands (no vignette needed).
test-long: deps
	@lib=$$($(RSCRIPT) tools/deps.R Rcpp) && log=$$(mktemp) && \
	  { $(R) CMD INSTALL --no-docs -l "$$lib" . >"$$log" 2>&1 || { cat "$$log"; rm -f "$$log"; exit 1; }; } && \
	  rm -f "$$log"
	@QUORVANE_LONG_TESTS=true $(RSCRIPT) tools/suite.R long long

# Timings and instruction counts, printed, never asserted; uses the bench
# package when installed, and valgrind for the counts.
bench: install
	@$(RSCRIPT) bench/bench.R
	@sh bench/instructions.sh
	@$(RSCRIPT) bench/sweep.R

# The suite's calls under valgrind memcheck and under ASan + UBSan.
check-native: deps
	@sh tools/native.sh

# Every line of R/ reached by the test suite, and every function of R/ seen by covr.
check-coverage: deps
	@sh tools/coverage.sh

# The test suite against the oldest Rcpp that DESCRIPTION allows, built
# from its source in a private library; the usual Rcpp is left alone.
check-floor: deps
	@sh tools/floor.sh

# The suite on R 4.0.4, the newest R in Debian sid (with R CMD check
# --as-cran) and 32-bit x86 R, each in a Debian chroot (root only; about
# ten minutes, most of it downloads).
check-r: deps
	@sh tools/check-r.sh

# Regenerates the Rcpp glue, the help pages and README's figure after a
# signature or doc change.
docs:
	@$(RSCRIPT) tools/deps.R Rcpp roxygen2 >/dev/null
	$(RSCRIPT) -e 'Rcpp::compileAttributes(); roxygen2::roxygenise()'
	rm -f src/*.o src/*.so
	@$(MAKE) --no-print-directory figures

# README's figure (man/figures/), drawn by the package as installed from
# this tree, so that it shows what plotBound() draws today.
figures: install
	$(RSCRIPT) tools/figures.R

# The pkgdown site, built offline into site/, then every page opened in
# headless Chromium: fails on a page that does not load, a broken link or
# image, or a console error (tools/site.sh installs what it needs).
site: deps
	@sh tools/site.sh

clean:
	rm -rf check install.tmp quick.lib site site.lib site.cache site.log src/*.o src/*.so quorvane_*.tar.gz
