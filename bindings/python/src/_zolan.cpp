// The Python side of the estimator library: columns in as lists, the frame of estimates out
// as NumPy arrays and lists, for zolan/__init__.py to make a DataFrame of. Every figure comes
// from the library; this file only converts. A BadChoice, a std::invalid_argument, reaches
// Python as a ValueError.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <zolan/estimator.hpp>

namespace py = pybind11;
namespace est = zolan::estimator;

namespace {

// (name, numeric, numbers, texts): numbers NaN and texts "" where there is no value.
using ColumnIn = std::tuple<std::string, bool, std::vector<double>, std::vector<std::string>>;

py::tuple resultOf(const est::Frame& f) {
    py::list columns;
    for (const est::Column& c : f.columns) {
        if (c.numeric) {
            columns.append(py::make_tuple(
                c.name,
                py::array_t<double>(static_cast<py::ssize_t>(c.numbers.size()), c.numbers.data())));
        } else {
            py::list texts;
            for (const std::string& t : c.texts) {
                if (t.empty())
                    texts.append(py::none());
                else
                    texts.append(py::str(t));
            }
            columns.append(py::make_tuple(c.name, texts));
        }
    }
    return py::make_tuple(columns, f.problems, f.warnings);
}

est::Choices choicesOf(std::vector<std::string> families, std::optional<double> date,
                       std::optional<double> srb, std::optional<double> meanAge,
                       std::vector<std::string> by, bool logit, double standardE0) {
    est::Choices c;
    if (logit) c.conversion = {est::ConversionKind::Logit, standardE0};
    c.families = std::move(families);
    c.by = std::move(by);
    c.overrides.surveyDate = date;
    c.overrides.sexRatio = srb;
    c.overrides.meanAge = meanAge;
    return c;
}

py::tuple estimateColumns(const std::vector<ColumnIn>& in, std::vector<std::string> families,
                          std::optional<double> date, std::optional<double> srb,
                          std::optional<double> meanAge, std::vector<std::string> by, bool logit,
                          double standardE0) {
    std::vector<est::Column> table;
    for (const auto& [name, numeric, numbers, texts] : in)
        table.push_back(est::Column{name, numeric, numbers, texts});
    est::Choices c =
        choicesOf(std::move(families), date, srb, meanAge, std::move(by), logit, standardE0);
    est::Frame f;
    {
        py::gil_scoped_release free;
        f = est::estimateColumns(table, c);
    }
    return resultOf(f);
}

py::tuple estimateFiles(const std::vector<std::pair<std::string, py::bytes>>& in) {
    std::vector<est::InputFile> inputs;
    for (const auto& [name, bytes] : in) inputs.push_back({name, std::string(bytes)});
    est::Frame f;
    {
        py::gil_scoped_release free;
        f = est::estimateInputs(inputs, {});
    }
    return resultOf(f);
}

}  // namespace

PYBIND11_MODULE(_zolan, m) {
    m.doc() = "The ZOLAN estimator library; use the functions of the zolan package.";
    m.def("estimate_columns", &estimateColumns);
    m.def("estimate_files", &estimateFiles);
    m.attr("version") = std::string(est::version());
}
