# y4, the estimator program, on the same inputs: what the package must equal. It is found
# through ZOLAN_Y4 (make test sets it) or on the PATH.
y4_path <- function() {
  p <- Sys.getenv("ZOLAN_Y4")
  if (nzchar(p)) p else unname(Sys.which("y4"))
}

skip_without_y4 <- function() {
  skip_if(!nzchar(y4_path()), "y4 not found: set ZOLAN_Y4")
}

# brass()'s arguments as y4's options.
y4_options <- function(args) {
  opts <- character()
  if (!is.null(args$family)) opts <- c(opts, "--family", paste(args$family, collapse = ","))
  if (!is.null(args$date)) opts <- c(opts, "--date", args$date)
  if (!is.null(args$srb)) opts <- c(opts, "--srb", args$srb)
  if (!is.null(args$mean_age)) opts <- c(opts, "--mean-age", args$mean_age)
  if (!is.null(args$by)) opts <- c(opts, "--by", paste(args$by, collapse = ","))
  if (!is.null(args$conversion)) opts <- c(opts, "--conversion", args$conversion)
  if (!is.null(args$standard_e0)) opts <- c(opts, "--standard-e0", args$standard_e0)
  opts
}

# y4 --format csv on files: its cells as text, its problem lines without the file's name.
run_y4 <- function(files, options = character()) {
  err <- tempfile()
  out <- suppressWarnings(system2(y4_path(), shQuote(c("--format", "csv", options, files)),
                                  stdout = TRUE, stderr = err))
  list(rows = read.csv(text = out, colClasses = "character", check.names = FALSE,
                       na.strings = character()),
       problems = readLines(err),
       status = if (is.null(attr(out, "status"))) 0L else attr(out, "status"))
}

# A data frame as the CSV table y4 reads.
table_file <- function(data) {
  path <- tempfile(fileext = ".csv")
  utils::write.csv(data, path, row.names = FALSE, na = "")
  path
}

# Cell by cell: the same columns in the same order, numbers as y4 wrote them (R reads a
# decimal text to within an ulp), words as they are, NA where y4's cell is empty.
expect_same_as_y4 <- function(got, want, skip = character()) {
  expect_identical(names(got), names(want))
  expect_identical(nrow(got), nrow(want))
  for (col in setdiff(names(want), skip)) {
    w <- want[[col]]
    g <- got[[col]]
    if (is.numeric(g)) {
      expect_equal(g, ifelse(nzchar(w), suppressWarnings(as.numeric(w)), NA_real_),
                   tolerance = 1e-15, label = col)
    } else {
      expect_identical(g, ifelse(nzchar(w), w, NA_character_), label = col)
    }
  }
}

# y4's problem line of a table file as brass() words it for a data frame: no file name, rows
# counted from the first row of figures, the header row's problems told by their columns,
# the arguments' names for the options'.
as_frame_problem <- function(line) {
  line <- sub("^[^:,]*\\.csv(: |, )", "", line)
  m <- regmatches(line, regexec("^(([^:]*: )?)line ([0-9]+)(.*)$", line))[[1]]
  if (length(m)) {
    row <- as.integer(m[4]) - 1L
    # The lines a problem names in its words are rows too.
    rest <- m[5]
    inner <- gregexpr("\\bline [0-9]+", rest)[[1]]
    if (inner[1] > 0)
      regmatches(rest, list(inner)) <- list(vapply(regmatches(rest, list(inner))[[1]],
        function(l) paste("row", as.integer(sub("line ", "", l)) - 1L), ""))
    line <- if (row == 0) paste0(m[2], sub("^(, |: )", "", rest))
            else paste0(m[2], "row ", row, rest)
  }
  line <- sub("(named by --by)", "(named in by)", line, fixed = TRUE)
  line <- gsub("--by", "the argument by", line, fixed = TRUE)
  line <- sub(': "" is not an age group from 15-19 to 45-49$', ": missing", line)
  line <- sub(": mean age of childbearing needed for the (.*) family$",
              ": the \\1 family needs it", line)
  for (a in c("date", "family", "srb", "mean-age"))
    line <- gsub(paste0("(--", a, ")"), paste0("(", sub("-", "_", a), ")"), line, fixed = TRUE)
  line
}

frame_problems <- function(lines) vapply(lines, as_frame_problem, "", USE.NAMES = FALSE)

# The value of `expr` (or its refusal), and the messages of all the warnings it gave.
with_warnings <- function(expr) {
  warned <- character()
  value <- tryCatch(withCallingHandlers(expr, warning = function(w) {
    warned <<- c(warned, conditionMessage(w))
    invokeRestart("muffleWarning")
  }), zolan_refused = identity)
  list(value = value, warnings = warned)
}
