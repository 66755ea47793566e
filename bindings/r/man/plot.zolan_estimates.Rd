\name{plot.zolan_estimates}
\alias{plot.zolan_estimates}
\title{Chart of q(5) by reference date}
\description{
Draws the under-five mortality q(5) of each estimate against its reference date with base
graphics, as the estimator's PDF charts do: one line for each data set, series and family;
each family with its own marker and, for one data set, its own colour (the Okabe-Ito colours,
then grey); with several data sets (of a \code{by} table, or of several files) each data set
in a colour of its own. The series are told apart by the line type. The estimates from women
15-19 and 20-24, usually biased, are drawn hollow and left out of the line that joins the
others. The legend, beside the plot, names each line by its data set's keys (\code{region
North, year 1990}), or by its title among several files, then its family and series. Where
the estimates have 95 per cent intervals (columns \code{q5_low} and \code{q5_high}), each is
drawn as a whisker.
}
\usage{
\method{plot}{zolan_estimates}(x, main = NULL, ...)
}
\arguments{
\item{x}{estimates, as \code{\link{brass}} or \code{\link{read_dataset}} return them.}
\item{main}{the title; by default \code{"q(5) by reference date"}, followed by the data
sets' title when they share one.}
\item{...}{further arguments to \code{plot()}, such as \code{xlim}.}
}
\value{
Invisibly, a data frame of the points drawn, one row each, so that the chart can be drawn
again with other tools (ggplot2, say): the \code{by} keys, \code{file}, \code{title},
\code{series}, \code{family}, \code{reference_date}, \code{q5} (and \code{q5_low},
\code{q5_high} where the estimates have them), and \code{biased}, \code{TRUE} for the hollow
points of women 15-19 and 20-24.
}
\examples{
women <- data.frame(
  age_group = c("15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"),
  women = 1000,
  born = c(200, 1300, 2500, 3400, 4000, 4400, 4600),
  dead = c(20, 120, 260, 390, 500, 600, 680))
plot(brass(women, family = c("North", "West"), date = 1998.5), main = "A region")

regions <- rbind(transform(women, region = "North"),
                 transform(women, region = "South", dead = dead + 40))
drawn <- plot(brass(regions, by = "region", family = "West", date = 1998.5))
head(drawn)
}
