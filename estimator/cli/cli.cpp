#include "cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange.hpp"
#include "formats.hpp"
#include "output.hpp"
#include "pdf_report.hpp"
#include "writers.hpp"
#include "zolan/ascii_case.hpp"
#include "zolan/estimator.hpp"

namespace zolan::estimator {

namespace {

constexpr std::string_view kPdfName = "output.pdf";
// Far beyond any data set or table of seven age groups; it bounds a run on a stray file.
constexpr size_t kInputLimit = 16u << 20;

// The help: the formats' lines come from their list.
std::string usage() {
    return "Usage: y4 [OPTION]... FILE...\n"
           "Estimates child mortality by the Brass method from each FILE: a data set as\n"
           "the worksheet saves it, or a CSV table whose name ends in .csv (\"-\" reads a\n"
           "data set from standard input). Without any argument, y4 works as the front\n"
           "end starts it: input.res in the working directory in, output.res and\n"
           "output.pdf out.\n"
           "\n" +
           formatsHelp() +
           "  --paper a4|letter       paper of the PDF (default: ZOLAN_PAPER, else the\n"
           "                          locale's)\n"
           "  --family LIST           estimate with these families instead of each data\n"
           "                          set's own: names or codes separated by commas, or\n"
           "                          all (the nine)\n"
           "  --date YEAR             survey date, as a decimal year (for example 1976.7)\n"
           "  --title TEXT            title of the data set\n"
           "  --srb RATIO             sex ratio at birth, males per female\n"
           "  --mean-age YEARS        mean age of the mothers at childbearing M, which\n"
           "                          the United Nations families 5 to 9 need (else it is\n"
           "                          computed from the births)\n"
           "                          (these four replace a data set's own values;\n"
           "                          without them, a table has no date, a sex ratio of\n"
           "                          1.05, and its file's name as its title)\n"
           "  --to-dataset            write the data set made from the one FILE (CR LF\n"
           "                          lines, as the worksheet opens it) instead of\n"
           "                          estimating\n"
           "  -o, --output FILE       write what goes to standard output to FILE, whole\n"
           "  -h, --help              show this help and end\n"
           "  -V, --version           show the version and end\n"
           "\n"
           "CSV columns (any order; case, blanks and underscores alike): age_group and\n"
           "women, born, dead or surviving; or the by-sex forms born_male, born_female,\n"
           "dead_male, dead_female (or surviving_male, surviving_female); or parity and\n"
           "proportion_dead; births optional. Cells are parted by commas, or by the\n"
           "semicolons or tabs of a header row without commas.\n"
           "\n"
           "Exit status: 0 when every input was estimated, 1 when some input was refused\n"
           "(its problems are on standard error, each line led by the file name), 2 for a\n"
           "usage error or a file that cannot be read or written.\n"
           "\n"
           "Examples:\n"
           "  y4 --format csv surveys/*.dat > estimates.csv\n"
           "  y4 --date 1998.5 --family all --mean-age 28 --pdf region.pdf region.csv\n";
}

// A format of its own file and the file it goes to.
struct FileFormat {
    const OutputFormat* format;
    std::string path;
};

struct Options {
    const OutputFormat* format = nullptr;  // standard output's; none with only file formats
    std::vector<FileFormat> fileFormats;
    std::vector<Family> families;  // empty: each data set's own
    Overrides overrides;
    bool toDataSet = false;
    std::optional<std::string> output;
    std::optional<Paper> paper;
    std::vector<const char*> files;  // argv's own strings: a long list is not copied
};

struct UsageError {
    std::string what;
};

double numberArgument(const std::string& option, const std::string& value) {
    const char* b = value.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(b, &end);
    if (value.empty() || *end != 0 || errno == ERANGE || !std::isfinite(v))
        throw UsageError{option + ": \"" + value + "\" is not a number"};
    return v;
}

std::vector<Family> familyList(const std::string& list) {
    std::vector<Family> out;
    size_t i = 0;
    while (i <= list.size()) {
        size_t end = list.find(',', i);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(i, end - i);
        i = end + 1;
        std::vector<Family> add;
        if (lowercase(name) == "all") {
            add.assign(kFamilies.begin(), kFamilies.end());
        } else if (auto f = familyFromName(name)) {
            add.push_back(*f);
        } else {
            std::string known;
            for (Family f2 : kFamilies)
                known += (known.empty() ? "" : ", ") + std::string(familyName(f2));
            throw UsageError{"--family: \"" + name + "\" is not a model family (" + known +
                             ", their codes, or all)"};
        }
        for (Family f : add)
            if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
}

// The format of standard output named by --format; a usage error names the choices.
const OutputFormat& standardFormat(const std::string& name) {
    std::vector<std::string_view> names;
    for (const OutputFormat& f : outputFormats()) {
        if (f.channel != Channel::StandardOutput) continue;
        if (f.name == name) return f;
        names.push_back(f.name);
    }
    std::string choices;
    for (size_t i = 0; i < names.size(); ++i)
        choices += std::string(i == 0                  ? ""
                               : i + 1 == names.size() ? " or "
                                                       : ", ") +
                   std::string(names[i]);
    throw UsageError{"--format: \"" + name + "\" is not " + choices};
}

// The format of its own file that an option (--pdf) chooses, if it is one.
const OutputFormat* fileFormat(std::string_view option) {
    for (const OutputFormat& f : outputFormats())
        if (f.channel == Channel::OwnFile && option.size() == f.name.size() + 2 &&
            option.substr(0, 2) == "--" && option.substr(2) == f.name)
            return &f;
    return nullptr;
}

// Whether two paths name one file, as far as their spelling tells.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal(),
                          pb = std::filesystem::absolute(b, eb).lexically_normal();
    return ea || eb ? a == b : pa == pb;
}

// Options and files; throws UsageError. Nothing set when --help or --version is asked.
std::optional<Options> parse(int argc, char** argv, bool& help, bool& version) {
    Options o;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (filesOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            o.files.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            filesOnly = true;
            continue;
        }
        std::string name(arg), value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            if (size_t eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = std::string(arg.substr(eq + 1));
                inlineValue = true;
            }
        }
        auto takesValue = [&] {
            if (inlineValue) return value;
            if (i + 1 >= argc) throw UsageError{name + " needs a value"};
            return std::string(argv[++i]);
        };
        auto flag = [&] {
            if (inlineValue) throw UsageError{name + " takes no value"};
        };
        if (name == "-h" || name == "--help") {
            flag();
            help = true;
        } else if (name == "-V" || name == "--version") {
            flag();
            version = true;
        } else if (name == "--format") {
            o.format = &standardFormat(lowercase(takesValue()));
        } else if (const OutputFormat* f = fileFormat(name)) {
            std::string path = takesValue();
            auto same = std::find_if(o.fileFormats.begin(), o.fileFormats.end(),
                                     [&](const FileFormat& x) { return x.format == f; });
            if (same != o.fileFormats.end())
                same->path = path;
            else
                o.fileFormats.push_back({f, path});
        } else if (name == "--family") {
            o.families = familyList(takesValue());
        } else if (name == "--date") {
            o.overrides.surveyDate = numberArgument(name, takesValue());
        } else if (name == "--title") {
            o.overrides.title = takesValue();
        } else if (name == "--srb") {
            o.overrides.sexRatio = numberArgument(name, takesValue());
        } else if (name == "--mean-age") {
            o.overrides.meanAge = numberArgument(name, takesValue());
        } else if (name == "--paper") {
            std::string v = lowercase(takesValue());
            if (v == "a4")
                o.paper = Paper::A4;
            else if (v == "letter")
                o.paper = Paper::Letter;
            else
                throw UsageError{"--paper: \"" + v + "\" is not a4 or letter"};
        } else if (name == "-o" || name == "--output") {
            o.output = takesValue();
        } else if (name == "--to-dataset") {
            flag();
            o.toDataSet = true;
        } else {
            throw UsageError{"unknown option " + name};
        }
    }
    if (help || version) return std::nullopt;
    if (o.files.empty()) throw UsageError{"no input file given"};
    if (o.toDataSet) {
        if (o.files.size() != 1) throw UsageError{"--to-dataset makes one data set from one file"};
        if (o.families.size() > 1) throw UsageError{"--to-dataset takes one family"};
        if (!o.fileFormats.empty())
            throw UsageError{"--to-dataset writes no " + uppercase(o.fileFormats[0].format->name)};
    }
    // Each is written whole and put in place at the end: one would replace another.
    for (size_t i = 0; i < o.fileFormats.size(); ++i) {
        const FileFormat& f = o.fileFormats[i];
        if (o.output && sameFile(f.path, *o.output))
            throw UsageError{"-o and --" + std::string(f.format->name) + " name the same file"};
        for (size_t j = 0; j < i; ++j)
            if (sameFile(f.path, o.fileFormats[j].path))
                throw UsageError{"--" + std::string(o.fileFormats[j].format->name) + " and --" +
                                 std::string(f.format->name) + " name the same file"};
    }
    // A file format is the result; standard output gets a format too only when asked for.
    if (!o.format && o.fileFormats.empty())
        for (const OutputFormat& f : outputFormats())
            if (f.isDefault) o.format = &f;
    if (o.overrides.title && o.overrides.title->size() > 72)
        throw UsageError{"--title: at most 72 characters (a data set's title line)"};
    return o;
}

// The whole of a file or of standard input; nullopt and the reason when it cannot be read.
std::optional<std::string> readInput(const std::string& name, std::string& error) {
    int fd = name == "-" ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (fd != 0) ::close(fd);
        error = "is a directory";
        return std::nullopt;
    }
    std::string content;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            content.clear();
            break;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
        if (content.size() > kInputLimit) {
            error = "larger than 16 MB: not a data set or a table";
            break;
        }
    }
    if (fd != 0) ::close(fd);
    if (!error.empty()) return std::nullopt;
    return content;
}

bool isTable(const std::string& name) {
    return name.size() > 4 && sameIgnoringCase(name.substr(name.size() - 4), ".csv");
}

std::string displayName(const std::string& file) {
    return file == "-" ? "standard input" : file;
}

// A problem as a line of standard error, without the file name; a table's problems come
// already told in the table's terms, with the option that gives the value a table cannot
// hold.
std::string problemText(const Problem& p, bool table, const Overrides& o, bool familyGiven) {
    const dataset::FieldSpec* f = dataset::fieldSpec(p.id);
    const std::string option(f ? f->option : "");
    if (table) {
        if (p.line != 0 || option.empty()) return describe(p);
        Problem named = p;
        named.field += " (" + option + ")";
        return describe(named);
    }
    std::string s = describe(p);
    bool given = p.id == FieldId::Family ? familyGiven : o.sets(p.id);
    if (!option.empty() && given) s += " (the value of " + option + ")";
    return s;
}

class Sink final : public Destination {
  public:
    // `label` leads the messages of a file that is not -o's ("--pdf: ").
    explicit Sink(const std::optional<std::string>& path, std::string label = "")
        : label_(std::move(label)) {
        if (path) {
            file_.emplace();
            if (!file_->open(*path, error_)) failed_ = true;
        } else {
            static char buffer[1 << 16];
            std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        }
    }
    void write(std::string_view s) override {
        if (failed_) return;
        wrote_ = wrote_ || !s.empty();
        if (file_) {
            if (!file_->write(s)) failed_ = true;
        } else if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) {
            failed_ = true;
            error_ = std::string("standard output: ") + std::strerror(errno);
        }
    }
    void fail(std::string why) override {
        if (failed_) return;
        failed_ = true;
        error_ = std::move(why);
    }
    // False, with the reason, when some of the output was lost. Unless `keepEmpty`, a file
    // that nothing was written to is left as it was (a data set that could not be made does
    // not replace one that is there).
    bool finish(std::string& error, bool keepEmpty) {
        if (!failed_ && file_ && !wrote_ && !keepEmpty) return true;
        if (!failed_ && file_) {
            if (!file_->commit(error_)) failed_ = true;
        } else if (!failed_ && std::fflush(stdout) != 0) {
            failed_ = true;
            error_ = std::string("standard output: ") + std::strerror(errno);
        }
        if (failed_ && error_.empty() && file_) file_->commit(error_);  // names the failure
        error = label_ + error_;
        return !failed_;
    }
    bool failed() const { return failed_; }
    std::string error() const { return label_ + error_; }

  private:
    std::optional<WholeFile> file_;
    std::string label_;
    bool failed_ = false, wrote_ = false;
    std::string error_;
};

// One input estimated under each family asked for (or its own). With --to-dataset, the data
// set made of it is written to `out` too.
std::vector<Estimation> estimateInput(const std::string& file, const std::string& bytes,
                                      const Options& o, bool table, Sink& out) {
    Overrides over = o.overrides;
    if (table && !over.title) {
        // A table's title is its file's name.
        size_t slash = file.find_last_of('/');
        std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
        over.title = base.substr(0, base.size() - 4).substr(0, 72);
    }
    // Read once, however many families it is estimated under.
    std::optional<Table> parsed;
    if (table) {
        parsed = readTable(bytes);
        // A table that makes no data set is refused as it stands, whatever the family.
        if (!parsed->problems.empty()) return {estimateTable(*parsed, over)};
    }
    std::vector<std::optional<Family>> families(o.families.begin(), o.families.end());
    if (families.empty()) families.push_back(std::nullopt);
    std::vector<Estimation> runs;
    for (const std::optional<Family>& family : families) {
        Overrides each = over;
        each.family = family;
        runs.push_back(parsed ? estimateTable(*parsed, each) : estimateData(bytes, each));
        if (o.toDataSet && !runs.back().lines.empty()) out.write(dataSetBytes(runs.back().lines));
    }
    return runs;
}

// The problems of an input on standard error, each once, led by the file's name.
void reportProblems(const std::string& name, const std::vector<Estimation>& runs, bool table,
                    const Options& o) {
    auto text = [&](const Problem& p) {
        return problemText(p, table, o.overrides, !o.families.empty());
    };
    for (const std::string& line : problemLines(runs, text))
        std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
}

enum Status { kEstimated = 0, kRefused = 1, kUnusable = 2 };

}  // namespace

int runForFrontEnd() {
    std::string error;
    auto bytes = readWorkingFile(kInputName, error);
    if (!bytes) {
        std::printf("y4: %s\n", error.c_str());
        return 2;
    }
    Estimation e = estimateData(*bytes);
    std::vector<Block> blocks =
        e.refused() ? refusalReport(e.data, e.problems) : resultsReport(e.data, e.series);

    // The PDF is made whole first, so that the report can say where it is, and is put in
    // place only once output.res is: a run that fails replaces neither.
    Block last{""};
    std::string pdfError;
    auto pdf = pdfReport({PdfInput{std::string(kInputName), {e}}}, paperFromEnvironment());
    if (!pdf) pdfError = "the PDF library failed";
    WholeFile pdfFile;
    bool pdfReady =
        pdf && pdfFile.open(std::string(kPdfName), pdfError, true) && pdfFile.write(*pdf);
    if (pdfReady) {
        char cwd[PATH_MAX];
        std::string where = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
        last.push_back("This report, with its charts, is also in the PDF file");
        for (std::string& l : wrap(where + pdfFile.name(), kReportWidth, 0))
            last.push_back(std::move(l));
    } else {
        if (pdf && pdfError.empty()) pdfFile.commit(pdfError);  // the reason of the failed write
        for (std::string& l :
             wrap("The PDF of this report could not be written: " + pdfError, kReportWidth, 2))
            last.push_back(std::move(l));
    }
    blocks.push_back(last);

    error.clear();
    if (!replaceWorkingFile(kOutputName, paginate(blocks, e.data.title), error)) {
        std::printf("y4: %s\n", error.c_str());
        return 2;
    }
    if (!error.empty()) std::printf("y4: %s\n", error.c_str());
    if (pdfReady && !pdfFile.commit(pdfError)) std::printf("y4: %s\n", pdfError.c_str());
    if (e.refused()) {
        std::printf("y4: the data set was refused; the output lists why\n");
        return 1;
    }
    return 0;
}

int runCommandLine(int argc, char** argv) {
    bool askHelp = false, askVersion = false;
    Options o;
    try {
        auto parsed = parse(argc, argv, askHelp, askVersion);
        if (parsed) o = std::move(*parsed);
    } catch (const UsageError& u) {
        std::fprintf(stderr, "y4: %s\nTry 'y4 --help' for more.\n", u.what.c_str());
        return 2;
    }
    if (askHelp) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (askVersion) {
        std::printf("y4 (ZOLAN) %s\n", std::string(version()).c_str());
        return 0;
    }

    // Every output is opened before any work: one that cannot be written stops the run.
    Sink out(o.output);
    if (out.failed()) {
        std::fprintf(stderr, "y4: %s\n", out.error().c_str());
        return 2;
    }
    std::vector<std::unique_ptr<Sink>> files;
    for (const FileFormat& f : o.fileFormats) {
        files.push_back(std::make_unique<Sink>(f.path, "--" + std::string(f.format->name) + ": "));
        if (files.back()->failed()) {
            std::fprintf(stderr, "y4: %s\n", files.back()->error().c_str());
            return 2;
        }
    }
    struct Active {
        std::unique_ptr<FormatWriter> writer;
        Destination& to;
    };
    std::vector<Active> writers;
    const WriterSettings settings{o.paper.value_or(paperFromEnvironment())};
    if (!o.toDataSet) {
        if (o.format) writers.push_back({o.format->make(settings), out});
        for (size_t i = 0; i < files.size(); ++i)
            writers.push_back({o.fileFormats[i].format->make(settings), *files[i]});
    }

    int status = kEstimated;
    auto worsen = [&](int s) { status = std::max(status, s); };
    for (Active& w : writers) w.writer->begin(w.to);
    for (const char* path : o.files) {
        const std::string file = path;
        Input in{displayName(file), {}, {}};
        std::string error;
        if (auto bytes = readInput(file, error)) {
            const bool table = isTable(file);
            in.runs = estimateInput(file, *bytes, o, table, out);
            reportProblems(in.name, in.runs, table, o);
            for (const Estimation& e : in.runs)
                if (e.refused()) worsen(kRefused);
        } else {
            in.unreadable = "cannot read: " + error;
            std::fprintf(stderr, "%s: %s\n", in.name.c_str(), in.unreadable.c_str());
            worsen(kUnusable);
        }
        for (Active& w : writers) w.writer->add(in, w.to);
    }
    for (Active& w : writers) w.writer->end(w.to);

    std::string error;
    for (const std::unique_ptr<Sink>& f : files)
        if (!f->finish(error, true)) {
            std::fprintf(stderr, "y4: %s\n", error.c_str());
            worsen(kUnusable);
        }
    if (!out.finish(error, !o.toDataSet)) {
        std::fprintf(stderr, "y4: %s\n", error.c_str());
        worsen(kUnusable);
    }
    return status;
}

}  // namespace zolan::estimator
