# The R face of the estimator library: arguments checked and turned into what the library
# takes, its frame of estimates turned into a data frame, its problems into conditions.

brass <- function(data, family = NULL, date = NULL, srb = NULL, mean_age = NULL, by = NULL,
                  conversion = "level", standard_e0 = 60, se = TRUE) {
  if (!is.list(data) || is.null(names(data)))
    stop("data: a data frame (or a list of named columns)", call. = FALSE)
  ch <- choices(family, date, srb, mean_age, by, conversion, standard_e0, se)
  result <- estimates(estimate_columns(lapply(data, column_of), ch$family, ch$date, ch$srb,
                                       ch$mean_age, ch$by, ch$logit, ch$standard_e0,
                                       ch$automatic, ch$se))
  keep_factors(result, data, by)
}

brass_records <- function(x, preset = NULL, columns = NULL, by = NULL, family = NULL,
                          date = NULL, srb = NULL, mean_age = NULL, conversion = "level",
                          standard_e0 = 60, el_badry = FALSE, se = TRUE) {
  name <- if (is.character(x)) "" else paste(deparse(substitute(x), width.cutoff = 60L)[1])
  if (is.character(x)) {
    if (length(x) != 1 || is.na(x)) stop("x: the name of one file, or a data frame", call. = FALSE)
    records <- path.expand(x)
  } else if (is.list(x) && !is.null(names(x))) {
    records <- lapply(x, record_column)
  } else {
    stop("x: the name of one file, or a data frame", call. = FALSE)
  }
  if (!is.null(preset) && (!is.character(preset) || length(preset) != 1 || is.na(preset)))
    stop("preset: \"dhs\", \"mics\" or \"ipums\"", call. = FALSE)
  if (!is.logical(el_badry) || length(el_badry) != 1 || is.na(el_badry))
    stop("el_badry: TRUE or FALSE", call. = FALSE)
  ch <- choices(family, date, srb, mean_age, by, conversion, standard_e0, se)
  estimates(estimate_records(records, name, if (is.null(preset)) "" else preset,
                             role_columns(columns), el_badry, ch$family, ch$date, ch$srb,
                             ch$mean_age, ch$by, ch$logit, ch$standard_e0, ch$automatic, ch$se))
}

# The arguments that shape every estimate, checked, as the library takes them.
choices <- function(family, date, srb, mean_age, by, conversion, standard_e0, se) {
  if (!is.null(by) && (!is.character(by) || anyNA(by) || !all(nzchar(by))))
    stop("by: the names of the columns that part the data sets", call. = FALSE)
  if (!is.character(conversion) || length(conversion) != 1 || !conversion %in% c("level", "logit"))
    stop("conversion: \"level\" or \"logit\"", call. = FALSE)
  if (!is.logical(se) || length(se) != 1 || is.na(se)) stop("se: TRUE or FALSE", call. = FALSE)
  automatic <- identical(standard_e0, "auto")
  if (automatic) {
    standard_e0 <- 60
  } else {
    standard_e0 <- one_number(standard_e0, "standard_e0", "one number, or \"auto\"")
    if (is.na(standard_e0)) stop("standard_e0: one number, or \"auto\"", call. = FALSE)
  }
  if (conversion == "level" && (automatic || standard_e0 != 60))
    stop("standard_e0: the standard of conversion = \"logit\"", call. = FALSE)
  list(family = family_names(family), date = survey_date(date), srb = one_number(srb, "srb"),
       mean_age = one_number(mean_age, "mean_age"), by = as.character(by),
       logit = conversion == "logit", standard_e0 = standard_e0, automatic = automatic, se = se)
}

# The roles given their variables, as y4 --record-columns takes them: c(born = "v201") or
# "born=v201,dead=v206+v207".
role_columns <- function(columns) {
  if (is.null(columns)) return("")
  bad <- function() stop("columns: roles and their variables, such as c(born = \"v201\")",
                         call. = FALSE)
  if (!is.character(columns) || anyNA(columns)) bad()
  if (is.null(names(columns))) {
    if (length(columns) != 1) bad()
    return(columns)
  }
  if (!all(nzchar(names(columns)))) bad()
  paste(paste0(names(columns), "=", columns), collapse = ",")
}

# A variable of records as haven gives it: numbers (a labelled one with its value labels,
# SPSS's user-missing values kept apart; a tagged missing value is NA) or words; its label.
record_column <- function(x) {
  label <- attr(x, "label", exact = TRUE)
  label <- if (is.character(label) && length(label) == 1 && !is.na(label)) label else ""
  if (is.factor(x)) return(list(FALSE, as.character(x), label, numeric(), character(), numeric()))
  if (!is.numeric(x)) return(list(FALSE, as.character(x), label, numeric(), character(), numeric()))
  values <- as.double(unclass(x))
  labels <- attr(x, "labels", exact = TRUE)
  missing <- as.double(attr(x, "na_values", exact = TRUE))
  range <- attr(x, "na_range", exact = TRUE)
  if (length(range) == 2) values[!is.na(values) & values >= range[1] & values <= range[2]] <- NA
  if (!is.numeric(labels)) labels <- numeric()
  list(TRUE, values, label, as.double(unclass(labels)), as.character(names(labels)), missing)
}

read_dataset <- function(paths) {
  paths <- as.character(paths)
  if (length(paths) == 0 || anyNA(paths)) stop("paths: the names of one or more files", call. = FALSE)
  contents <- lapply(paths, function(p) {
    size <- file.info(p)$size
    if (is.na(size) || dir.exists(p)) stop(p, ": cannot read: no such file", call. = FALSE)
    readBin(p, "raw", size)
  })
  estimates(estimate_files(paths, contents))
}

# A column as the library takes it: numbers as doubles, dates as decimal years, anything
# else as the codes and levels of its words, each word once however many rows hold it.
column_of <- function(x) {
  if (inherits(x, c("Date", "POSIXt"))) return(decimal_year(x))
  if (is.factor(x)) return(list(as.integer(x), levels(x)))
  if (is.numeric(x)) return(as.double(x))
  x <- as.character(x)
  levels <- unique(x[!is.na(x)])
  list(match(x, levels, nomatch = 0L), levels)
}

# The middle of a day as a decimal year: 1998-07-01 is 1998 + 181.5 / 365.
decimal_year <- function(x) {
  day <- as.POSIXlt(x)
  year <- day$year + 1900
  days <- ifelse(year %% 4 == 0 & (year %% 100 != 0 | year %% 400 == 0), 366, 365)
  year + (day$yday + 0.5) / days
}

survey_date <- function(date) {
  wanted <- "a decimal year such as 1998.5, or a date"
  if (inherits(date, c("Date", "POSIXt")) && length(date) == 1) {
    if (is.na(date)) stop("date: ", wanted, call. = FALSE)
    return(decimal_year(date))
  }
  one_number(date, "date", wanted)
}

# The by columns of the result, the first of its columns, as factors with the levels of
# the factors they came from.
keep_factors <- function(result, data, by) {
  key <- function(name) gsub("^_+|_+$", "", gsub("[ _\t.-]+", "_", tolower(name)))
  for (i in seq_along(by)) {
    given <- data[[match(key(by[i]), key(names(data)))]]
    if (is.factor(given))
      result[[i]] <- factor(result[[i]], levels = levels(given), ordered = is.ordered(given))
  }
  result
}

# The library's result as a data frame; its problems as a refusal (nothing estimated) or as
# warnings of class zolan_partly_refused (some inputs, data sets or families estimated,
# others refused); its warnings as warnings of class zolan_warning.
estimates <- function(result) {
  if (nzchar(result$error)) stop(result$error, call. = FALSE)
  for (w in result$warnings) warn(w, "zolan_warning")
  columns <- result$columns
  rows <- length(columns[[1]])
  if (rows == 0 && length(result$problems) > 0) refuse(result$problems)
  for (p in result$problems) warn(p, c("zolan_partly_refused", "zolan_warning"))
  # As data.frame() would make it, without copying the columns again.
  attr(columns, "row.names") <- if (rows > 0) c(NA_integer_, -rows) else integer()
  class(columns) <- c("zolan_estimates", "data.frame")
  columns
}

warn <- function(message, class) {
  warning(structure(class = c(class, "warning", "condition"),
                    list(message = message, call = NULL)))
}

refuse <- function(problems) {
  stop(structure(
    class = c("zolan_refused", "error", "condition"),
    list(message = paste(c("the input was refused:", problems), collapse = "\n"),
         call = NULL, problems = problems)))
}

family_names <- function(family) {
  if (is.null(family)) return(character(0))
  if (!is.character(family) && !is.numeric(family) || length(family) == 0 || anyNA(family))
    stop("family: model families by name or code, or \"all\"", call. = FALSE)
  as.character(family)
}

one_number <- function(x, name, wanted = "one number") {
  if (is.null(x)) return(NA_real_)
  if (!is.numeric(x) || length(x) != 1 || is.factor(x))
    stop(name, ": ", wanted, call. = FALSE)
  as.double(x)
}
