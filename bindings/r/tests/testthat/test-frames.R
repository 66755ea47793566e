plain <- women[, c("age_group", "women", "born", "dead")]

refusal <- function(data, ...) tryCatch(brass(data, ...), zolan_refused = function(e) e$problems)

test_that("problems name the rows of the frame and its arguments", {
  twice <- plain
  twice$age_group[3] <- "20-24"
  dated <- transform(plain, survey_date = c(rep(1990, 6), 1991))
  missing <- plain
  missing$age_group[3] <- NA
  cases <- list(
    list(refusal(twice, family = "West", date = 1998.5),
         paste("row 3 (age group 20-24), column age_group: given twice (also on row 2); a table",
               "of several data sets needs the argument by, naming the columns that tell them",
               "apart")),
    list(refusal(dated, family = "West"),
         paste('row 7 (age group 45-49), column survey_date: "1991", but "1990" on row 1: one',
               "data set has one survey date")),
    list(refusal(missing, family = "West", date = 1998.5), "row 3, column age_group: missing"),
    list(refusal(transform(missing, age_group = factor(age_group)), family = "West",
                 date = 1998.5), "row 3, column age_group: missing"))
  for (case in cases) expect_identical(case[[1]], case[[2]])
})

test_that("warnings carry classes: partly refused, and what refuses nothing", {
  got <- list()
  value <- withCallingHandlers(
    brass(transform(plain, note = "x"), family = "all", date = 1998.5),
    warning = function(w) {
      got[[length(got) + 1]] <<- w
      invokeRestart("muffleWarning")
    })
  expect_identical(vapply(got, conditionMessage, ""), c(
    "column note: not used",
    paste("mean age at childbearing (mean_age): not given, and the table has no births column:",
          "the families Latin American, Chilean, South Asian, Far Eastern and General need it")))
  expect_identical(class(got[[1]]), c("zolan_warning", "warning", "condition"))
  expect_identical(class(got[[2]]),
                   c("zolan_partly_refused", "zolan_warning", "warning", "condition"))
  expect_identical(unique(value$family), c("North", "South", "East", "West"))
})

test_that("a date is the decimal year of the middle of its day", {
  day <- 1998 + 181.5 / 365
  want <- brass(plain, family = "West", date = day)
  for (date in list(as.Date("1998-07-01"), as.POSIXct("1998-07-01 08:00", tz = "UTC"),
                    as.POSIXlt("1998-07-01 20:00", tz = "America/Lima"))) {
    expect_identical(brass(plain, family = "West", date = date), want)
    column <- transform(plain, survey_date = rep(date, 7))
    expect_identical(brass(column, family = "West"), want)
  }
  expect_identical(brass(plain, family = "West", date = as.Date("2000-12-31")),
                   brass(plain, family = "West", date = 2000 + 365.5 / 366))
})

test_that("a factor by column keeps its levels", {
  regions <- rbind(transform(plain, region = "South"), transform(plain, region = "North"))
  regions$region <- factor(regions$region, levels = c("North", "South", "East"))
  got <- brass(regions, by = "region", family = "West", date = 1998.5)
  expect_identical(levels(got$region), c("North", "South", "East"))
  expect_identical(as.character(unique(got$region)), c("South", "North"))
})

test_that("read_dataset() estimates a table with its date and family, and names what one lacks", {
  lacking <- table_file(plain)
  err <- tryCatch(read_dataset(lacking), zolan_refused = identity)
  expect_identical(sub("^[^:]*: ([^:]*):.*$", "\\1", err$problems),
                   c("survey date (the table's column survey_date)",
                     "model family (the table's column family)"))
  whole <- table_file(transform(plain, survey_date = 1998.5, family = "West"))
  expect_identical(read_dataset(whole)$q5, brass(plain, family = "West", date = 1998.5)$q5)
})

test_that("an interrupt stops a long call from inside it, and nothing is made", {
  skip_on_os("windows")
  n <- 60000
  big <- data.frame(set = rep(seq_len(n), each = 7), age_group = rep(plain$age_group, n),
                    women = 1000, born = rep(plain$born, n) * rep(seq(0.9, 1.1, length.out = n),
                                                                 each = 7),
                    dead = rep(plain$dead, n))
  columns <- lapply(big, zolan:::column_of)
  # Resumed, an interrupt taken only after the call ends leaves its whole result; one taken
  # inside it leaves nothing.
  # The interrupt is sent only while `armed` exists: never after the test.
  armed <- tempfile()
  file.create(armed)
  on.exit(unlink(armed))
  system2("sh", c("-c", shQuote(sprintf("sleep 0.3; [ -e '%s' ] && kill -INT %d", armed,
                                        Sys.getpid()))), wait = FALSE)
  interrupts <- 0
  got <- withCallingHandlers(
    zolan:::estimate_columns(columns, "West", 1998.5, NA_real_, NA_real_, "set", FALSE, 60,
                             FALSE, TRUE),
    interrupt = function(i) {
      interrupts <<- interrupts + 1
      invokeRestart("resume")
    })
  expect_identical(interrupts, 1)
  expect_null(got)
})
