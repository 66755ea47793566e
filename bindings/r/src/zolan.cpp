// The R side of the estimator library: a data frame's columns into the library's table held
// in memory, and its frame of estimates back as R vectors. Every figure comes from the
// library; this file only converts. Ctrl-C stops a long call between data sets.
#include <Rcpp.h>

#include <cmath>
#include <memory>
#include <zolan/estimator.hpp>

namespace est = zolan::estimator;

namespace {

// R has given numbers as doubles (NA as NaN) and words as a list of their codes (0 for NA)
// and levels, as a factor holds them.
std::vector<est::Column> columnsOf(const Rcpp::List& data) {
    std::vector<est::Column> out;
    Rcpp::CharacterVector names = data.names();
    for (R_xlen_t i = 0; i < data.size(); ++i) {
        est::Column c;
        c.name = Rcpp::as<std::string>(names[i]);
        SEXP x = data[i];
        if (TYPEOF(x) == REALSXP) {
            c.numeric = true;
            Rcpp::NumericVector v(x);
            c.numbers.assign(v.begin(), v.end());
        } else {
            Rcpp::List factor(x);
            Rcpp::IntegerVector codes = factor[0];
            c.levels = Rcpp::as<std::vector<std::string>>(factor[1]);
            c.codes.reserve(static_cast<size_t>(codes.size()));
            for (int code : codes)
                c.codes.push_back(code > 0 && static_cast<size_t>(code) <= c.levels.size()
                                      ? static_cast<std::uint32_t>(code)
                                      : 0);
        }
        out.push_back(std::move(c));
    }
    return out;
}

est::Choices choicesOf(const Rcpp::CharacterVector& family, double date, double srb, double meanAge,
                       const Rcpp::CharacterVector& by, bool logit, double standardE0,
                       bool automatic, bool se) {
    est::Choices c;
    c.samplingErrors = se;
    if (logit) c.conversion = {est::ConversionKind::Logit, standardE0, automatic};
    c.families = Rcpp::as<std::vector<std::string>>(family);
    c.by = Rcpp::as<std::vector<std::string>>(by);
    if (!std::isnan(date)) c.overrides.surveyDate = date;
    if (!std::isnan(srb)) c.overrides.sexRatio = srb;
    if (!std::isnan(meanAge)) c.overrides.meanAge = meanAge;
    return c;
}

// One column of the frame as an R vector, its words made once per level.
SEXP vectorOf(const est::Column& c) {
    if (c.numeric) {
        Rcpp::NumericVector v(c.numbers.size());
        for (size_t r = 0; r < c.numbers.size(); ++r)
            v[r] = std::isnan(c.numbers[r]) ? NA_REAL : c.numbers[r];
        return v;
    }
    Rcpp::CharacterVector levels(c.levels.size() + 1);
    levels[0] = NA_STRING;
    for (size_t l = 0; l < c.levels.size(); ++l)
        levels[l + 1] = c.levels[l].empty() ? Rcpp::String(NA_STRING) : Rcpp::String(c.levels[l]);
    Rcpp::CharacterVector v(c.size());
    for (size_t r = 0; r < c.size(); ++r) SET_STRING_ELT(v, r, STRING_ELT(levels, c.codes[r]));
    return v;
}

// The columns of the frame (NA where a value does not exist), its problems and warnings,
// and the usage error that stopped it ("" when none). Each column of the library's is let go
// once it is R's, so that the frame is not held twice.
Rcpp::List resultOf(est::Frame&& f, const std::string& error) {
    Rcpp::List columns(f.columns.size());
    Rcpp::CharacterVector names(f.columns.size());
    for (size_t i = 0; i < f.columns.size(); ++i) {
        // A million rows take a while to convert: an interrupt is still heard.
        Rcpp::checkUserInterrupt();
        names[i] = f.columns[i].name;
        columns[i] = vectorOf(f.columns[i]);
        f.columns[i] = est::Column{};
    }
    columns.names() = names;
    return Rcpp::List::create(
        Rcpp::Named("columns") = columns, Rcpp::Named("problems") = Rcpp::wrap(f.problems),
        Rcpp::Named("warnings") = Rcpp::wrap(f.warnings), Rcpp::Named("error") = error);
}

void checkInterrupt(void*) {
    R_CheckUserInterrupt();
}

// R's own check for a user interrupt, run where its jump cannot cross the library's frames;
// at most every 20 ms.
std::function<bool()> rInterrupt() {
    return est::atMostEvery(20, [] { return R_ToplevelExec(checkInterrupt, nullptr) == FALSE; });
}

// The estimate, or its usage error; an interrupt reaches R as one, with no frame made of the
// data sets estimated before it.
template <typename Estimate>
Rcpp::List run(Estimate estimate) {
    est::Frame f;
    try {
        f = estimate(rInterrupt());
    } catch (const est::BadChoice& e) {
        return resultOf(est::Frame{}, e.what());
    } catch (const est::Interrupted&) {
        throw Rcpp::internal::InterruptedException();
    }
    return resultOf(std::move(f), "");
}

}  // namespace

// [[Rcpp::export]]
Rcpp::List estimate_columns(Rcpp::List data, Rcpp::CharacterVector family, double date, double srb,
                            double mean_age, Rcpp::CharacterVector by, bool logit,
                            double standard_e0, bool automatic, bool se) {
    std::vector<est::Column> table = columnsOf(data);
    est::Choices c = choicesOf(family, date, srb, mean_age, by, logit, standard_e0, automatic, se);
    return run([&](std::function<bool()> interrupted) {
        c.interrupted = std::move(interrupted);
        return est::estimateColumns(table, c);
    });
}

// [[Rcpp::export]]
Rcpp::List estimate_files(Rcpp::CharacterVector paths, Rcpp::List contents) {
    std::vector<est::InputFile> inputs;
    for (R_xlen_t i = 0; i < paths.size(); ++i) {
        Rcpp::RawVector bytes = contents[i];
        inputs.push_back(
            {Rcpp::as<std::string>(paths[i]), std::string(reinterpret_cast<const char*>(RAW(bytes)),
                                                          static_cast<size_t>(bytes.size()))});
    }
    return run([&](std::function<bool()> interrupted) {
        est::Choices c;
        c.interrupted = std::move(interrupted);
        return est::estimateInputs(inputs, c);
    });
}

namespace {

// R has given each variable as list(numeric, values, label, label values, label names,
// user-missing values).
std::vector<est::RecordColumn> recordsOf(const Rcpp::List& data) {
    std::vector<est::RecordColumn> out;
    Rcpp::CharacterVector names = data.names();
    for (R_xlen_t i = 0; i < data.size(); ++i) {
        Rcpp::List v = data[i];
        est::RecordColumn c;
        c.name = Rcpp::as<std::string>(names[i]);
        c.numeric = Rcpp::as<bool>(v[0]);
        if (c.numeric) {
            Rcpp::NumericVector x = v[1];
            c.numbers.assign(x.begin(), x.end());
        } else {
            Rcpp::CharacterVector x = v[1];
            for (R_xlen_t r = 0; r < x.size(); ++r)
                c.texts.push_back(x[r] == NA_STRING ? "" : Rcpp::as<std::string>(x[r]));
        }
        c.label = Rcpp::as<std::string>(v[2]);
        Rcpp::NumericVector values = v[3];
        Rcpp::CharacterVector labels = v[4];
        for (R_xlen_t l = 0; l < values.size(); ++l)
            c.valueLabels.emplace_back(values[l], Rcpp::as<std::string>(labels[l]));
        Rcpp::NumericVector missing = v[5];
        c.missingValues.assign(missing.begin(), missing.end());
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

// [[Rcpp::export]]
Rcpp::List estimate_records(SEXP records, std::string name, std::string preset, std::string columns,
                            bool el_badry, Rcpp::CharacterVector family, double date, double srb,
                            double mean_age, Rcpp::CharacterVector by, bool logit,
                            double standard_e0, bool automatic, bool se) {
    est::Choices c = choicesOf(family, date, srb, mean_age, by, logit, standard_e0, automatic, se);
    est::RecordChoices r{preset, columns, el_badry};
    if (TYPEOF(records) == STRSXP) {
        std::string path = Rcpp::as<std::string>(records);
        return run([&](std::function<bool()> interrupted) {
            c.interrupted = std::move(interrupted);
            return est::estimateRecords(path, r, c);
        });
    }
    std::vector<est::RecordColumn> data = recordsOf(Rcpp::List(records));
    return run([&](std::function<bool()> interrupted) {
        c.interrupted = std::move(interrupted);
        return est::estimateRecords(data, r, c, name);
    });
}
