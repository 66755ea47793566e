# The R face of the estimator library: arguments checked and turned into what the library
# takes, its frame of estimates turned into a data frame, its problems into conditions.

brass <- function(data, family = NULL, date = NULL, srb = NULL, mean_age = NULL, by = NULL,
                  conversion = "level", standard_e0 = 60) {
  if (!is.list(data) || is.null(names(data)))
    stop("data: a data frame (or a list of named columns)", call. = FALSE)
  if (!is.null(by) && (!is.character(by) || anyNA(by) || !all(nzchar(by))))
    stop("by: the names of the columns that part the data sets", call. = FALSE)
  if (!is.character(conversion) || length(conversion) != 1 || !conversion %in% c("level", "logit"))
    stop("conversion: \"level\" or \"logit\"", call. = FALSE)
  standard_e0 <- one_number(standard_e0, "standard_e0")
  if (is.na(standard_e0)) stop("standard_e0: one number", call. = FALSE)
  if (conversion == "level" && standard_e0 != 60)
    stop("standard_e0: the standard of conversion = \"logit\"", call. = FALSE)
  columns <- lapply(data, function(x) if (is.numeric(x)) as.double(x) else as.character(x))
  estimates(estimate_columns(columns, family_names(family), one_number(date, "date"),
                             one_number(srb, "srb"), one_number(mean_age, "mean_age"),
                             as.character(by), conversion == "logit", standard_e0))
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

plot.zolan_estimates <- function(x, ...) {
  x <- as.data.frame(unclass(x), stringsAsFactors = FALSE)
  drawn <- !is.na(x$q5) & !is.na(x$reference_date)
  several <- length(unique(x$file)) > 1
  key <- paste0(if (several) paste0(x$title, ": ") else "", x$family, ", ", x$series)
  keys <- unique(key[drawn])
  if (length(keys) == 0) {
    plot.new()
    title(...)
    mtext("No estimate has a q(5): every q(x) lies outside the model tables.")
    return(invisible(x))
  }
  colours <- if (length(keys) > 1) hcl.colors(length(keys), "Dark 3") else "black"
  # As the estimator's own charts: the axis starts at half the highest q(5) or lower, so that
  # a series that hardly moves is not stretched over the whole height.
  q5 <- x$q5[drawn]
  plot(range(x$reference_date[drawn]), c(min(q5, max(q5) / 2), max(q5)), type = "n",
       xlab = "Reference date", ylab = "q(5)", ...)
  # The estimates from women 15-19 and 20-24 are usually biased: shown, but hollow.
  biased <- x$age_group %in% c("15-19", "20-24")
  for (i in seq_along(keys)) {
    rows <- which(drawn & key == keys[i])
    rows <- rows[order(x$reference_date[rows])]
    lines(x$reference_date[rows], x$q5[rows], col = colours[i])
    points(x$reference_date[rows], x$q5[rows], col = colours[i],
           pch = ifelse(biased[rows], 1, 19))
  }
  legend("bottomleft", legend = c(keys, "hollow: women 15-19 and 20-24, usually biased"),
         col = c(colours, "grey40"), lty = c(rep(1, length(keys)), NA),
         pch = c(rep(19, length(keys)), 1), bty = "n", cex = 0.8)
  invisible(x)
}

# The library's result as a data frame; its problems as a refusal (nothing estimated) or as
# warnings (some inputs, data sets or families estimated, others refused); its warnings as
# warnings.
estimates <- function(result) {
  if (nzchar(result$error)) stop(result$error, call. = FALSE)
  for (w in result$warnings) warning(w, call. = FALSE)
  columns <- result$columns
  rows <- length(columns[[1]])
  if (rows == 0 && length(result$problems) > 0) refuse(result$problems)
  for (p in result$problems) warning(p, call. = FALSE)
  frame <- data.frame(columns, check.names = FALSE, stringsAsFactors = FALSE)
  class(frame) <- c("zolan_estimates", class(frame))
  frame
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

one_number <- function(x, name) {
  if (is.null(x)) return(NA_real_)
  if (!is.numeric(x) || length(x) != 1)
    stop(name, ": one number", call. = FALSE)
  as.double(x)
}
