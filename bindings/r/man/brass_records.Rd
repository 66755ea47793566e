\name{brass_records}
\alias{brass_records}
\title{Child mortality from the survey's own records of women}
\description{
Estimates child mortality from a file of women's records, one record a woman (a DHS women's
recode, a MICS women's file, an IPUMS census extract), as \code{y4 --records} does: the women
15 to 49 weighted and summed by age group and cluster, then estimated as a table of the same
women, each estimate with its standard error and 95 per cent interval from the jackknife over
the clusters.
}
\usage{
brass_records(x, preset = NULL, columns = NULL, by = NULL, family = NULL, date = NULL,
              srb = NULL, mean_age = NULL, conversion = "level", standard_e0 = 60,
              el_badry = FALSE, se = TRUE)
}
\arguments{
\item{x}{the name of a file, read by the library (Stata \code{.dta}, SPSS \code{.sav},
\code{.zsav} or \code{.por}, SAS \code{.sas7bdat} or \code{.xpt}, or CSV with a header row),
or a data frame of the records as \code{haven::read_dta()}, \code{read_sav()} or
\code{read_sas()} give it: value labels name the groups of \code{by}, variable labels name
the variables in messages, a tagged missing value (\code{.a} to \code{.z}) or \code{NA} is
missing, and so are SPSS's user-missing values (\code{read_sav(user_na = TRUE)}). The
problems of a data frame are led by its name as given.}
\item{preset}{the layout of the records: \code{"dhs"}, \code{"mics"} or \code{"ipums"}.}
\item{columns}{the variables of roles, setting or overriding the preset's: a named character
vector such as \code{c(born = "v201", dead = "v206+v207", weight = "v005/1000000")}, or one
string as \code{y4 --record-columns} takes it. The roles are age, born, dead, sons_born,
daughters_born, sons_dead, daughters_dead, births, weight, cluster, stratum, interview and
select; without a preset, age, born and dead at least.}
\item{by}{variables whose values part the women into data sets.}
\item{family, date, srb, mean_age, conversion, standard_e0}{as \code{\link{brass}} takes
them; without \code{date}, the survey date is the women's weighted mean interview date.}
\item{el_badry}{\code{TRUE} applies the El-Badry correction for women whose parity is not
stated.}
\item{se}{\code{FALSE} leaves out the standard errors and intervals.}
}
\value{
The data frame that \code{\link{brass}} returns, with \code{sample_women} and
\code{clusters} and the standard errors, intervals and \code{deft} of each row. The women
left out (by reason, with their counts) and the checks of the data are warnings of class
\code{zolan_warning}; refusals are as \code{\link{brass}}'s.
}
\seealso{\code{\link{brass}}, \code{\link{plot.zolan_estimates}}}
\examples{
\dontrun{
ir <- haven::read_dta("IR.DTA")
e <- brass_records(ir, "dhs", by = "v025", family = "West")
e[, c("v025", "age_group", "q5", "q5_low", "q5_high")]
plot(e)
}
}
