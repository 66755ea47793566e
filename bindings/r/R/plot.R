# The chart of q(5) by reference date, drawn as the estimator's PDF draws it: each family in
# its own colour and marker (the Okabe-Ito colours, then grey), the usually biased estimates
# of women 15-19 and 20-24 hollow and left out of the line that joins the others.

# North, South, East, West, Latin American, Chilean, South Asian, Far Eastern, General.
family_styles <- data.frame(
  family = c("North", "South", "East", "West", "Latin American", "Chilean", "South Asian",
             "Far Eastern", "General"),
  colour = c("#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000",
             "#F0E442", "#808080"),
  marker = c("circle", "square", "triangle", "diamond", "down", "pentagon", "star", "plus",
             "hexagon"),
  stringsAsFactors = FALSE)

# The corners of a marker around (0, 0), radius 1, as the PDF's.
marker_shape <- function(marker) {
  ring <- function(n, turn, inner = 0) {
    points <- if (inner > 0) 2 * n else n
    a <- turn + 2 * pi * (seq_len(points) - 1) / points
    r <- if (inner > 0) ifelse(seq_len(points) %% 2 == 0, inner, 1) else 1
    list(x = r * cos(a), y = r * sin(a))
  }
  t <- 1 / 3
  switch(marker,
         circle = ring(24, 0), square = ring(4, pi / 4), triangle = ring(3, pi / 2),
         diamond = ring(4, 0), down = ring(3, -pi / 2), pentagon = ring(5, pi / 2),
         star = ring(5, pi / 2, 0.45), hexagon = ring(6, 0),
         plus = list(x = c(-1, -t, -t, t, t, 1, 1, t, t, -t, -t, -1),
                     y = c(t, t, 1, 1, t, t, -t, -t, -1, -1, -t, -t)))
}

# Markers at (x, y) in user coordinates, of radius `size` inches: filled in `colour` with a
# dark rim, or hollow (white inside, `colour` around).
draw_markers <- function(x, y, marker, colour, hollow, size = 0.045) {
  usr <- graphics::par("usr")
  pin <- graphics::par("pin")
  sx <- size * (usr[2] - usr[1]) / pin[1]
  sy <- size * (usr[4] - usr[3]) / pin[2]
  marker <- rep_len(marker, length(x))
  colour <- rep_len(colour, length(x))
  for (i in seq_along(x)) {
    shape <- marker_shape(marker[i])
    graphics::polygon(x[i] + sx * shape$x, y[i] + sy * shape$y,
                      col = if (hollow[i]) "white" else colour[i],
                      border = if (hollow[i]) colour[i] else "grey20",
                      lwd = if (hollow[i]) 1.5 else 0.6, xpd = TRUE)
  }
}

plot.zolan_estimates <- function(x, main = NULL, ...) {
  x <- as.data.frame(unclass(x), stringsAsFactors = FALSE)
  keys <- names(x)[seq_len(match("file", names(x)) - 1)]
  columns <- c(keys, "file", "title", "series", "family", "reference_date", "q5")
  intervals <- all(c("q5_low", "q5_high") %in% names(x))
  if (intervals) columns <- c(columns, "q5_low", "q5_high")
  drawn <- x[!is.na(x$q5) & !is.na(x$reference_date), columns, drop = FALSE]
  drawn$biased <- x$age_group[!is.na(x$q5) & !is.na(x$reference_date)] %in% c("15-19", "20-24")
  rownames(drawn) <- NULL
  if (is.null(main)) {
    titles <- unique(x$title[!is.na(x$title)])
    main <- paste0("q(5) by reference date", if (length(titles) == 1) paste0(": ", titles))
  }
  if (nrow(drawn) == 0) {
    graphics::plot.new()
    graphics::title(main = main, ...)
    graphics::mtext("No estimate has a q(5): every q(x) lies outside the model tables.")
    return(invisible(drawn))
  }

  # A data set is its keys, file and title; a line is a data set's series under a family.
  set_of <- function(d) do.call(paste, c(lapply(d[c(keys, "file", "title")], as.character),
                                         sep = "\r"))
  sets <- unique(set_of(drawn))
  line_of <- paste(set_of(drawn), drawn$series, drawn$family, sep = "\n")
  lines <- unique(line_of)
  first <- match(lines, line_of)
  style <- family_styles[match(drawn$family[first], family_styles$family), ]
  # One data set: each family in its colour, as the PDF's chart of a data set; several: each
  # data set in a colour of its own, as its chart of data sets compared, the family its marker.
  colours <- if (length(sets) == 1) style$colour
             else family_styles$colour[(match(set_of(drawn)[first], sets) - 1) %% 9 + 1]
  series <- unique(drawn$series)
  ltys <- match(drawn$series[first], series)
  labels <- paste0(set_label(drawn[first, ], keys, length(sets) > 1), drawn$family[first],
                   ", ", drawn$series[first])

  # The legend beside the plot, in a right margin as wide as its longest label.
  old <- graphics::par(no.readonly = TRUE)
  on.exit(graphics::par(old))
  legend_lines <- max(graphics::strwidth(labels, units = "inches", cex = 0.8)) /
    graphics::par("csi") + 4
  graphics::par(mar = c(5.1, 4.1, 4.1, 1 + legend_lines))
  q5 <- c(drawn$q5, if (intervals) c(drawn$q5_low, drawn$q5_high))
  q5 <- q5[!is.na(q5)]
  # As the PDF's chart: the axis spans at least a quarter of the highest q(5), so that a
  # series that hardly moves stays flat.
  graphics::plot(range(drawn$reference_date), c(min(q5, 0.75 * max(q5)), max(q5)), type = "n",
                 xlab = "Reference date", ylab = "q(5)", main = main, ...)
  for (i in seq_along(lines)) {
    rows <- which(line_of == lines[i])
    rows <- rows[order(drawn$reference_date[rows])]
    joined <- rows[!drawn$biased[rows]]
    if (length(joined) > 1)
      graphics::lines(drawn$reference_date[joined], drawn$q5[joined], col = colours[i],
                      lty = ltys[i], lwd = 1.5)
    if (intervals) {
      whisker <- rows[!is.na(drawn$q5_low[rows]) & !is.na(drawn$q5_high[rows])]
      if (length(whisker) > 0)
        graphics::arrows(drawn$reference_date[whisker], drawn$q5_low[whisker],
                         drawn$reference_date[whisker], drawn$q5_high[whisker],
                         angle = 90, code = 3, length = 0.03, col = colours[i])
    }
  }
  for (i in seq_along(lines)) {
    rows <- which(line_of == lines[i])
    draw_markers(drawn$reference_date[rows], drawn$q5[rows], style$marker[i], colours[i],
                 drawn$biased[rows])
  }
  usr <- graphics::par("usr")
  at <- graphics::legend(usr[2] + 0.02 * (usr[2] - usr[1]), usr[4], legend = labels,
                         col = colours, lty = ltys, lwd = 1.5, bty = "n", cex = 0.8,
                         xpd = TRUE, plot = TRUE, seg.len = 2.5)
  draw_markers(at$text$x - 1.25 * graphics::strwidth("M", cex = 0.8) * 1.3, at$text$y,
               style$marker, colours, rep(FALSE, length(lines)))
  graphics::mtext("hollow: women 15-19 and 20-24, usually biased", side = 1, line = 4,
                  adj = 1, cex = 0.7)
  invisible(drawn)
}

# "region North, year 1990: " for a line of a by table; the title or file of a data set
# among several files; nothing for one data set.
set_label <- function(d, keys, several) {
  if (!several) return(rep("", nrow(d)))
  parts <- if (length(keys)) {
    do.call(paste, c(lapply(keys, function(k) paste(k, d[[k]])), sep = ", "))
  } else {
    ifelse(is.na(d$title), basename(d$file), d$title)
  }
  paste0(parts, ": ")
}
