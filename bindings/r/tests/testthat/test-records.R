# The survey of survey-women.csv (DHS records of the project's population simulation) as
# haven writes it and reads it back: regions labelled, some women's children ever born
# missing as Stata's tagged .a or SPSS's user-missing 99.
survey_records <- function(kind) {
  women <- read.csv(test_path("survey-women.csv"))
  women$v024 <- haven::labelled(as.double(women$v024), c(North = 1, South = 2, East = 3, West = 4),
                                label = "region")
  unknown <- seq(1, nrow(women), by = 97)
  counted <- sum(women$v012[unknown] >= 15 & women$v012[unknown] <= 49)
  if (kind == "dta") {
    born <- as.double(women$v201)
    born[unknown] <- haven::tagged_na("a")
    women$v201 <- haven::labelled(born, label = "total children ever born")
    path <- tempfile(fileext = ".dta")
    haven::write_dta(women, path)
    list(path = path, read = haven::read_dta(path), unknown = counted)
  } else {
    born <- as.double(women$v201)
    born[unknown] <- 99
    women$v201 <- haven::labelled_spss(born, c(unknown = 99), na_values = 99,
                                       label = "total children ever born")
    path <- tempfile(fileext = ".sav")
    haven::write_sav(women, path)
    list(path = path, read = haven::read_sav(path, user_na = TRUE), unknown = counted)
  }
}

test_that("brass_records() of a file and of haven's frame give y4's CSV", {
  skip_without_y4()
  for (kind in c("dta", "sav")) {
    s <- survey_records(kind)
    want <- run_y4(s$path, c("--records", "dhs", "--family", "West", "--by", "v024"))
    expect_identical(want$status, 0L, label = kind)
    from_file <- with_warnings(brass_records(s$path, "dhs", by = "v024", family = "West"))
    expect_same_as_y4(from_file$value, want$rows)
    expect_setequal(from_file$warnings, want$problems)
    ir <- s$read
    from_frame <- with_warnings(brass_records(ir, "dhs", by = "v024", family = "West"))
    expect_same_as_y4(from_frame$value, want$rows, skip = c("file", "title"))
    expect_setequal(from_frame$warnings, sub(s$path, "ir", want$problems, fixed = TRUE))
    # The regions by their labels; the women of unknown parity left out, and told.
    expect_setequal(from_frame$value$v024, c("North", "South", "East", "West"))
    expect_true(any(startsWith(from_frame$warnings, paste0("ir: ", s$unknown, " women left out: ",
                                                           "children ever born (v201)"))),
                label = kind)
  }
})

test_that("roles are given as a named vector or as y4 writes them", {
  skip_without_y4()
  s <- survey_records("dta")
  roles <- c(born = "v202+v203+v204+v205+v206+v207", weight = "v005/1000000")
  text <- paste(paste0(names(roles), "=", roles), collapse = ",")
  want <- run_y4(s$path, c("--records", "dhs", "--family", "North", "--se", "none",
                           "--record-columns", text))
  for (columns in list(roles, text)) {
    got <- suppressWarnings(brass_records(s$path, "dhs", columns = columns, family = "North",
                                          se = FALSE))
    expect_same_as_y4(got, want$rows)
  }
  expect_true(all(is.na(got$q_se)))
  expect_error(brass_records(s$path, "dhs", columns = c("born")), "columns:")
  expect_error(brass_records(1:3, "dhs"), "x:")
})

test_that("the problems of records name the arguments of brass_records()", {
  ir <- read.csv(test_path("survey-women.csv"))
  cases <- list(
    list(data = ir[setdiff(names(ir), "v201")], args = list(by = "v999", family = "West"),
         says = c(paste("ir: no variable v201 for children ever born (the dhs preset's born);",
                        "give the argument columns born=NAME"),
                  "ir: no variable v999 (named in by)")),
    list(data = ir[setdiff(names(ir), "v008")], args = list(),
         says = c("ir: survey date (date): no date of interview was read; give the argument date",
                  "ir: model family (family): missing; give the argument family")))
  for (case in cases) {
    ir <- case$data
    err <- tryCatch(do.call(brass_records, c(list(quote(ir), "dhs"), case$args)),
                    zolan_refused = identity)
    expect_identical(err$problems, case$says)
  }
})
