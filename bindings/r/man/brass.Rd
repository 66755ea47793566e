\name{brass}
\alias{brass}
\title{Child mortality by the Brass method}
\description{
Estimates child mortality from a table of the children ever born and dead (or surviving)
of women by age group, as the ZOLAN estimator \code{y4} estimates a CSV table: the same
library computes it, so the figures are the same.
}
\usage{
brass(data, family = NULL, date = NULL, srb = NULL, mean_age = NULL, by = NULL,
      conversion = "level", standard_e0 = 60, se = TRUE)
}
\arguments{
\item{data}{a data frame (or a list of columns) with one row per age group of women and the
columns of a CSV table of \code{y4}, in any order, their names in any case and with blanks or
underscores alike: \code{age_group} (\code{"15-19"} \dots \code{"45-49"}) and
\code{women}, \code{born}, \code{dead} (or \code{surviving}); or \code{women},
\code{born_male}, \code{born_female}, \code{dead_male}, \code{dead_female} (or
\code{surviving_male}, \code{surviving_female}); or \code{parity} and
\code{proportion_dead}; optionally \code{births}, the births in the last 12 months. Other
columns are told of by a warning; \code{title}, \code{survey_date}, \code{family},
\code{srb} and \code{mean_age} columns give those values (the same on every row of a data
set) where the arguments do not.}
\item{family}{the model families, by name (\code{"West"}, \code{"latin american"}) or code
(1 to 9), or \code{"all"} for the nine; a vector estimates under each.}
\item{date}{the survey date as a decimal year, such as 1998.5, or a date (\code{Date},
\code{POSIXct}, \code{POSIXlt}), taken as the decimal year of the middle of that day: 1 July
1998 is 1998 + 181.5 / 365. A \code{survey_date} column of dates is taken alike.}
\item{srb}{the sex ratio at birth, males per female (default 1.05).}
\item{mean_age}{the mean age of the mothers at childbearing, which the United Nations
families need; without it, it is computed from the \code{births} column.}
\item{by}{the names of columns that part a table of several data sets: each distinct
combination of their values is one data set, estimated on its own, as \code{y4 --by} does.}
\item{conversion}{how each q(x) is turned into a level and the common indices q(1) and
q(5): \code{"level"}, by the level of the model family, or \code{"logit"}, by a relational
logit model on a standard, as the IUSSP's Tools for Demographic Estimation do; the column
\code{alpha} then holds the model's alpha, and \code{level} is \code{NA}.}
\item{standard_e0}{the standard of the logit conversion: the family's extended model life
table of this life expectancy at birth (default 60), or \code{"auto"} for each series' own
level, the median e0 of the model tables that its rows 25-29, 30-34 and 35-39 match. q(1) and
q(5) of the logit conversion grow biased the further the population's level lies from the
standard's, which \code{"auto"} avoids; the column \code{standard_e0} gives the standard
used.}
\item{se}{for a table with a \code{cluster} column (one row per cluster and age group, and
optionally \code{stratum}), the standard errors of the jackknife over its clusters;
\code{FALSE} leaves them out.}
}
\value{
A data frame of class \code{zolan_estimates} with the columns of \code{y4 --format csv}, one
row per data set, family, series (both sexes; for counts by sex also males and females) and
age group given, the \code{by} columns first (numbers where the table's were numbers; a name
that is one of the other columns gets \code{by_} before it): numeric columns as numbers, the others as character, \code{NA} where a value does not
exist (\code{file} and \code{title} for a data frame, the level of a q(x) outside the model
tables, M for a Coale-Demeny family). \code{plot()} draws it.

A refused input is an error of class \code{zolan_refused} whose message holds every problem,
one per line (also in its element \code{problems}); problems name the rows of \code{data},
counted from 1, its columns and the arguments of \code{brass()}, and the problems of a data
set of a \code{by} table are led by its keys. When only some data sets or families are
refused (a United Nations family without a mean age, for instance), the others are returned
and each problem is a warning of class \code{zolan_partly_refused} (and
\code{zolan_warning}); a mean age that several families lack is one warning naming them.
What refuses nothing (a column that nothing reads, a row of totals that does not add up) is
a warning of class \code{zolan_warning}.

An interrupt (Ctrl-C) stops the estimate between data sets and returns nothing.
}
\section{Memory}{
Beside the data, a call needs about 300 bytes a row of the result (its numbers, and each
word once however many rows hold it), and the data sets are read one at a time: a table of
a million data sets of seven age groups (seven million rows) takes some 2 GB besides the
data, and about 25 seconds.
}
\seealso{\code{\link{brass_records}}, \code{\link{read_dataset}},
\code{\link{plot.zolan_estimates}}}
\examples{
women <- data.frame(
  age_group = c("15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"),
  women = c(1000, 1000, 1000, 1000, 1000, 1000, 1000),
  born = c(200, 1300, 2500, 3400, 4000, 4400, 4600),
  dead = c(20, 120, 260, 390, 500, 600, 680),
  births = c(100, 250, 220, 180, 120, 60, 20))
e <- brass(women, family = "West", date = 1998.5)
e[, c("age_group", "q", "reference_date", "level", "q5")]

# The United Nations families take the mean age at childbearing from the births.
brass(women, family = c("Latin American", "General"), date = 1998.5)$M

# A table of two regions, each a data set of its own.
regions <- rbind(transform(women, region = "North"),
                 transform(women, region = "South", dead = dead + 40))
brass(regions, by = "region", family = "West", date = 1998.5)[, c("region", "age_group", "q5")]

# A refusal tells every problem.
tryCatch(brass(women, family = "West"), zolan_refused = function(e) e$problems)
}
