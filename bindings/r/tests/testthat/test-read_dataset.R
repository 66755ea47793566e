region <- system.file("extdata", "region.dat", package = "zolan")

# A data set as the worksheet saves it, made by y4 from a table.
data_set <- function(data, options) {
  path <- tempfile(fileext = ".dat")
  status <- system2(y4_path(), shQuote(c("--to-dataset", options, "-o", path, table_file(data))))
  stopifnot(status == 0)
  path
}

test_that("read_dataset() gives y4's CSV of the same files, file names and titles too", {
  skip_without_y4()
  un <- data_set(women, c("--family", "7", "--date", "1991.25", "--title", "A, \"quoted\" one"))
  files <- c(region, un)
  want <- run_y4(files)
  expect_identical(want$status, 0L)
  got <- read_dataset(files)
  expect_same_as_y4(got, want$rows)
  expect_identical(unique(got$file), files)
})

test_that("refused data sets are told by file: all refused an error, some warnings", {
  skip_without_y4()
  lines <- readLines(region)
  broken <- tempfile(fileext = ".dat")
  lines[2] <- sub("1998.5", "199x.5", lines[2])
  lines[4] <- sub("1300", "-130", lines[4])
  writeBin(charToRaw(paste0(paste(lines, collapse = "\r\n"), "\r\n")), broken)

  want <- run_y4(broken)
  expect_identical(want$status, 1L)
  err <- tryCatch(read_dataset(broken), zolan_refused = identity)
  expect_identical(err$problems, want$problems)
  expect_true(all(startsWith(err$problems, paste0(broken, ": "))))

  want <- run_y4(c(broken, region))
  got <- with_warnings(read_dataset(c(broken, region)))
  expect_identical(got$warnings, want$problems)
  expect_same_as_y4(got$value, want$rows)
})

test_that("a file that cannot be read stops", {
  expect_error(read_dataset(file.path(tempdir(), "no-such.dat")), "cannot read")
  expect_error(read_dataset(tempdir()), "cannot read")
  expect_error(read_dataset(character()), "paths:")
})
