// The readers of records: the statistical formats through ReadStat, CSV through a reader that
// takes the file a block at a time, and columns held in memory. Each hands the values of the
// variables the roles read to a RecordTally, record by record, and keeps nothing else.

#include <fcntl.h>
#include <readstat.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "zolan/ascii_case.hpp"
#include "zolan/estimator/detail/records.hpp"

namespace zolan::estimator {

namespace {

// The formats a file of records may be taken for. readRecordFile gives Csv, and a file of no known
// format, to CsvRecords, and the others to readStatFile.
enum class RecordFormat { Csv, Dta, Sav, Por, Sas, Xport };

std::string_view formatWords(RecordFormat f) {
    switch (f) {
        case RecordFormat::Dta:
            return "a Stata file";
        case RecordFormat::Sav:
            return "an SPSS file";
        case RecordFormat::Por:
            return "an SPSS portable file";
        case RecordFormat::Sas:
            return "a SAS data file";
        case RecordFormat::Xport:
            return "a SAS transport file";
        case RecordFormat::Csv:
            break;
    }
    return "a CSV file";
}

bool endsWith(std::string_view name, std::string_view end) {
    // The length is tested first: for a name shorter than the ending the subtraction would wrap
    // round to a huge offset and substr would throw.
    return name.size() >= end.size() &&
           sameIgnoringCase(name.substr(name.size() - end.size()), end);
}

// Looks at the ending alone and never opens the file. readRecordFile asks this before it asks the
// bytes, so a misnamed statistical file is first parsed as what its name says, and its bytes only
// serve to explain the failure.
std::optional<RecordFormat> formatByName(std::string_view name) {
    if (endsWith(name, ".dta")) return RecordFormat::Dta;
    if (endsWith(name, ".sav") || endsWith(name, ".zsav")) return RecordFormat::Sav;
    if (endsWith(name, ".por")) return RecordFormat::Por;
    if (endsWith(name, ".sas7bdat")) return RecordFormat::Sas;
    if (endsWith(name, ".xpt")) return RecordFormat::Xport;
    if (endsWith(name, ".csv")) return RecordFormat::Csv;
    return std::nullopt;
}

// The format the first bytes of a file are those of, if any.
std::optional<RecordFormat> formatByBytes(std::string_view head) {
    // rfind from position 0 can match only at the start, so this tests a prefix without searching
    // the rest of the text.
    if (head.rfind("<stata_dta>", 0) == 0) return RecordFormat::Dta;
    if (head.size() >= 4 && head[0] >= 0x71 && head[0] <= 0x73 && (head[1] == 1 || head[1] == 2))
        return RecordFormat::Dta;  // Stata 13 and before: the version byte, then the order
    if (head.rfind("$FL2", 0) == 0 || head.rfind("$FL3", 0) == 0) return RecordFormat::Sav;
    if (head.rfind("HEADER RECORD*******LIBRARY", 0) == 0 ||
        head.rfind("HEADER RECORD*******LIBV8", 0) == 0)
        return RecordFormat::Xport;
    static constexpr unsigned char kSasMagic[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0xc2, 0xea, 0x81, 0x60,
                                                  0xb3, 0x14, 0x11, 0xcf, 0xbd, 0x92, 0x08, 0x00,
                                                  0x09, 0xc7, 0x31, 0x8c, 0x18, 0x1f, 0x10, 0x11};
    // The length comes first because memcmp reads the full magic from head. The magic holds zero
    // bytes, so it is compared as raw memory and not as a C string.
    if (head.size() >= sizeof kSasMagic &&
        std::memcmp(head.data(), kSasMagic, sizeof kSasMagic) == 0)
        return RecordFormat::Sas;
    // This test matches anywhere in head, which makes it the loosest of them, so it runs after the
    // tests of exact first bytes.
    if (head.find("SPSS PORT FILE") != std::string_view::npos) return RecordFormat::Por;
    return std::nullopt;
}

// A file opened for reading only: the records are never written back.
class ReadOnlyFile {
  public:
    // error_ stays empty only if the file was opened and is not a folder, and ok() rests on that.
    // Opening a folder for reading succeeds, so it has to be told apart by fstat. If fstat fails
    // the size stays 0, which CsvRecords takes as unknown when it tells its progress.
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) error_ = std::strerror(errno);
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
            if (S_ISDIR(st.st_mode)) error_ = "a folder, not a file of records";
            size_ = st.st_size;
        }
    }
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns the descriptor: a copy would close it a second time, perhaps after the
    // number had been given to another file.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    off_t size() const { return size_; }
    // Up to `n` bytes; 0 at the end, -1 on an error.
    ssize_t read(char* to, size_t n) {
        // A read that a signal breaks off before any byte arrives is asked again. A short count is
        // passed on as it is, so a caller must not take it for the end of the file; only 0 means
        // that.
        for (;;) {
            ssize_t got = ::read(fd_, to, n);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

  private:
    int fd_ = -1;
    std::string error_;
    off_t size_ = 0;
};

// Opens the file anew, so the position of a ReadOnlyFile already open on the path does not move.
// The result is empty if the file cannot be opened or read, and shorter than 512 bytes for a small
// file.
std::string firstBytes(const std::string& path) {
    ReadOnlyFile f(path);
    std::string head(512, '\0');
    ssize_t got = f.ok() ? f.read(head.data(), head.size()) : 0;
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return head;
}

// The progress told at most ten times a second.
class Throttle {
  public:
    // `every`: the calls of which one asks the clock (a Stata file tells its progress after
    // every record).
    explicit Throttle(const RecordProgress& p, unsigned every = 1) : progress_(p), every_(every) {}
    // With `every` at 1024 the clock is read on calls 1024, 2048 and so on. A call that comes too
    // soon is dropped and not kept for later, so the last share told may be less than 1.
    void tell(double share, long records) {
        if (!progress_ || ++calls_ % every_ != 0) return;
        auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        progress_(share, records);
    }

  private:
    // Held by reference: the progress function must outlive the Throttle.
    const RecordProgress& progress_;
    std::chrono::steady_clock::time_point last_{};
    unsigned every_, calls_ = 0;
};

// ReadStat's reads through a buffer of its own: its own reader asks the system for every
// record, a call each, which costs more than the rest of the reading. Reads are at the
// offsets the parser asks for, and end at the file's end.
struct BufferedIo {
    int fd = -1;
    off_t size = 0;
    std::vector<char> buffer = std::vector<char>(1 << 20);
    off_t start = 0;  // the file offset of buffer[0]
    // The parser's position in the file is start + at, and the bytes in use are the first `held`
    // of the buffer, with at never above held. ioSeek and ioRead both keep to this.
    size_t at = 0, held = 0;
    unsigned updates = 0;
};

int ioOpen(const char* path, void* ctx) {
    auto& io = *static_cast<BufferedIo*>(ctx);
    io.fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (io.fd >= 0 && ::fstat(io.fd, &st) == 0) io.size = st.st_size;
    // The position and the held bytes are reset with each opening, so nothing buffered from an
    // earlier descriptor can be handed out.
    io.start = 0;
    io.at = io.held = 0;
    return io.fd;
}

int ioClose(void* ctx) {
    auto& io = *static_cast<BufferedIo*>(ctx);
    int r = io.fd >= 0 ? ::close(io.fd) : 0;
    // With fd at -1 a second close does nothing and returns 0, instead of closing a number that
    // may by then belong to another file.
    io.fd = -1;
    return r;
}

readstat_off_t ioSeek(readstat_off_t offset, readstat_io_flags_t whence, void* ctx) {
    auto& io = *static_cast<BufferedIo*>(ctx);
    // A relative seek counts from what the parser has consumed, not from what was read ahead into
    // the buffer.
    const off_t here = io.start + static_cast<off_t>(io.at);
    const off_t to = whence == READSTAT_SEEK_SET   ? offset
                     : whence == READSTAT_SEEK_CUR ? here + offset
                                                   : io.size + offset;
    if (to < 0) return -1;
    // A target within the held bytes moves only `at`. With start 1000 and held 500, a seek to 1200
    // sets at to 200; a seek to 1500 sets it to 500, and the next read refills from there; a seek
    // to 1501 drops the buffer. No case calls the system.
    if (to >= io.start && to <= io.start + static_cast<off_t>(io.held)) {
        io.at = static_cast<size_t>(to - io.start);
    } else {
        io.start = to;
        io.at = io.held = 0;
    }
    return to;
}

ssize_t ioRead(void* to, size_t n, void* ctx) {
    auto& io = *static_cast<BufferedIo*>(ctx);
    auto* out = static_cast<char*>(to);
    size_t done = 0;
    while (done < n) {
        if (io.at == io.held) {
            // start moves past the used bytes before held is set to 0, so start + at names the
            // same position throughout. pread takes that offset itself, so the descriptor's own
            // position plays no part and ioSeek needs no lseek.
            io.start += static_cast<off_t>(io.held);
            io.at = io.held = 0;
            ssize_t got;
            do got = ::pread(io.fd, io.buffer.data(), io.buffer.size(), io.start);
            while (got < 0 && errno == EINTR);
            if (got < 0) return -1;
            // At the end of the file the bytes copied so far are returned, fewer than n and
            // perhaps 0. Only a failed read gives -1.
            if (got == 0) break;
            io.held = static_cast<size_t>(got);
        }
        const size_t take = std::min(io.held - io.at, n - done);
        std::memcpy(out + done, io.buffer.data() + io.at, take);
        io.at += take;
        done += take;
    }
    return static_cast<ssize_t>(done);
}

readstat_error_t ioUpdate(long, readstat_progress_handler progress, void* user, void* ctx) {
    auto& io = *static_cast<BufferedIo*>(ctx);
    // Asked after every record: the share is told now and then.
    if (!progress || ++io.updates % 4096 != 0 || io.size <= 0) return READSTAT_OK;
    // The share is that of the bytes consumed, not of the records. The test above keeps an unknown
    // or empty size from being divided by.
    const double share =
        static_cast<double>(io.start + static_cast<off_t>(io.at)) / static_cast<double>(io.size);
    return progress(share, user) == READSTAT_HANDLER_OK ? READSTAT_OK : READSTAT_ERROR_USER_ABORT;
}

// ReadStat's parse: first for the variables alone, then for the values of those the roles read.
struct StatParse {
    RecordTally& tally;
    Throttle throttle;
    // True in the first pass, where onVariable gathers vars and onValue ends the parse at the
    // first value. readStatFile sets it to false for the second pass, where the tally's slots
    // decide what is read.
    bool variablesOnly = true;
    std::vector<RecordVariableInfo> vars;
    // The record that the latest value belonged to, or -1 before any value has come.
    long lastRecord = -1;
    std::string error;
};

int onMetadata(readstat_metadata_t*, void*) {
    return READSTAT_HANDLER_OK;
}

int onVariable(int index, readstat_variable_t* v, const char* labels, void* ctx) {
    auto& p = *static_cast<StatParse*>(ctx);
    // Slots can be asked for only once the tally has been given the list of variables, so this
    // belongs to the second pass. ReadStat then passes over the values of a skipped variable
    // without calling onValue for them.
    if (!p.variablesOnly)
        return p.tally.slot(static_cast<size_t>(index)) < 0 ? READSTAT_HANDLER_SKIP_VARIABLE
                                                            : READSTAT_HANDLER_OK;
    RecordVariableInfo info;
    const char* name = readstat_variable_get_name(v);
    const char* label = readstat_variable_get_label(v);
    info.name = name ? name : "";
    info.label = label ? label : "";
    for (char& c : info.label)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    info.text = readstat_variable_get_type_class(v) == READSTAT_TYPE_CLASS_STRING;
    // The name of the label set ties the variable to the labels that onValueLabel hands over under
    // the same name in the second pass.
    info.labelSet = labels ? labels : "";
    p.vars.push_back(std::move(info));
    return READSTAT_HANDLER_OK;
}

// Serves the value labels. The default case asks for a double, so onValueLabel must keep strings
// out before calling it.
double numberOf(readstat_value_t value) {
    switch (readstat_value_type(value)) {
        case READSTAT_TYPE_INT8:
            return readstat_int8_value(value);
        case READSTAT_TYPE_INT16:
            return readstat_int16_value(value);
        case READSTAT_TYPE_INT32:
            return readstat_int32_value(value);
        case READSTAT_TYPE_FLOAT:
            return readstat_float_value(value);
        default:
            return readstat_double_value(value);
    }
}

// A number as ReadStat holds it, read from its fields in place: this runs for every value
// of the file, and each accessor of the library is a call of its own.
double inlineNumber(const readstat_value_t& value) {
    // The union member read has to be the one that `type` names. onValue has already dealt with
    // strings and missing values, which leaves double for the default case.
    switch (value.type) {
        case READSTAT_TYPE_INT8:
            return value.v.i8_value;
        case READSTAT_TYPE_INT16:
            return value.v.i16_value;
        case READSTAT_TYPE_INT32:
            return value.v.i32_value;
        case READSTAT_TYPE_FLOAT:
            return value.v.float_value;
        default:
            return value.v.double_value;
    }
}

int onValue(int record, readstat_variable_t* v, readstat_value_t value, void* ctx) {
    auto& p = *static_cast<StatParse*>(ctx);
    // The variables are all known; or the caller said to stop.
    if (p.variablesOnly || p.tally.stopped()) return READSTAT_HANDLER_ABORT;
    // Values come record by record, so a new record number shows that the one before is complete.
    // With values of records 0, 0 and 1, the third call ends record 0 before it adds its own
    // value.
    if (record != p.lastRecord) {
        if (p.lastRecord >= 0) p.tally.endRecord();
        p.lastRecord = record;
    }
    // v->index counts the skipped variables too, so it agrees with the order in which the first
    // pass listed them.
    int slot = p.tally.slot(static_cast<size_t>(v->index));
    if (slot < 0) return READSTAT_HANDLER_OK;
    RecordValue r;
    // User-defined missing values are SPSS's: only a variable that declares some is asked.
    if (value.is_system_missing || value.is_tagged_missing ||
        (v->missingness.missing_ranges_count > 0 && readstat_value_is_defined_missing(value, v))) {
        r.kind = RecordValue::Kind::Missing;
    } else if (value.type == READSTAT_TYPE_STRING || value.type == READSTAT_TYPE_STRING_REF) {
        const char* s = readstat_string_value(value);
        r.text = s ? s : "";
        r.kind = r.text.empty() ? RecordValue::Kind::Missing : RecordValue::Kind::Text;
    } else {
        r.kind = RecordValue::Kind::Number;
        r.number = inlineNumber(value);
        // A NaN or an infinity in the data is taken as missing, so the tally is not given one as a
        // number.
        if (!std::isfinite(r.number)) r.kind = RecordValue::Kind::Missing;
    }
    p.tally.value(slot, r);
    return READSTAT_HANDLER_OK;
}

int onValueLabel(const char* set, readstat_value_t value, const char* label, void* ctx) {
    auto& p = *static_cast<StatParse*>(ctx);
    // Labels matter only in the second pass, when the tally knows its variables. A label of a
    // string or of a missing value has no number to be filed under and is passed over.
    if (p.variablesOnly || readstat_value_is_tagged_missing(value) ||
        readstat_value_is_system_missing(value) ||
        readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING)
        return READSTAT_HANDLER_OK;
    p.tally.valueLabel(set ? set : "", numberOf(value), label ? label : "");
    return READSTAT_HANDLER_OK;
}

int onProgress(double share, void* ctx) {
    auto& p = *static_cast<StatParse*>(ctx);
    if (!p.variablesOnly) p.throttle.tell(share, p.tally.records());
    return READSTAT_HANDLER_OK;
}

void onError(const char* message, void* ctx) {
    auto& p = *static_cast<StatParse*>(ctx);
    // The first message is kept and later ones are dropped. Line ends and blanks at its end are
    // cut because statPass puts it between brackets.
    if (p.error.empty() && message) {
        p.error = message;
        while (!p.error.empty() && (p.error.back() == '\n' || p.error.back() == ' '))
            p.error.pop_back();
    }
}

readstat_error_t parseAs(RecordFormat f, readstat_parser_t* parser, const std::string& path,
                         StatParse& p) {
    switch (f) {
        case RecordFormat::Dta:
            return readstat_parse_dta(parser, path.c_str(), &p);
        case RecordFormat::Sav:
            return readstat_parse_sav(parser, path.c_str(), &p);
        case RecordFormat::Por:
            return readstat_parse_por(parser, path.c_str(), &p);
        case RecordFormat::Sas:
            return readstat_parse_sas7bdat(parser, path.c_str(), &p);
        case RecordFormat::Xport:
            return readstat_parse_xport(parser, path.c_str(), &p);
        case RecordFormat::Csv:
            break;
    }
    // Reached only for Csv, which readRecordFile never sends this way.
    return READSTAT_ERROR_PARSE;
}

// One pass of ReadStat over the file; the message of its failure, or "" (and its code).
std::string statPass(RecordFormat f, const std::string& path, StatParse& p, readstat_error_t& err) {
    // The deleter frees the parser on each way out of this function.
    std::unique_ptr<readstat_parser_t, void (*)(readstat_parser_t*)> parser(readstat_parser_init(),
                                                                            readstat_parser_free);
    // ReadStat 1.1.8 reads a .dta through a null pointer when no metadata handler is set.
    readstat_set_metadata_handler(parser.get(), onMetadata);
    readstat_set_variable_handler(parser.get(), onVariable);
    readstat_set_value_handler(parser.get(), onValue);
    readstat_set_value_label_handler(parser.get(), onValueLabel);
    readstat_set_progress_handler(parser.get(), onProgress);
    readstat_set_error_handler(parser.get(), onError);
    readstat_set_handler_character_encoding(parser.get(), "UTF-8");
    BufferedIo io;
    readstat_set_open_handler(parser.get(), ioOpen);
    readstat_set_close_handler(parser.get(), ioClose);
    readstat_set_seek_handler(parser.get(), ioSeek);
    readstat_set_read_handler(parser.get(), ioRead);
    readstat_set_update_handler(parser.get(), ioUpdate);
    // Two contexts are in play: the io handlers get this BufferedIo, while the other handlers get
    // the StatParse that parseAs passes. ioUpdate receives both, and must hand `user` on to the
    // progress handler.
    readstat_set_io_ctx(parser.get(), &io);
    err = parseAs(f, parser.get(), path, p);
    // In the first pass the abort is onValue's own and means that the variables are all known, so
    // it counts as success. In the second pass an abort is reported, and readStatFile asks the
    // tally whether it was stopped.
    if (err == READSTAT_OK || (p.variablesOnly && err == READSTAT_ERROR_USER_ABORT)) return "";
    std::string why = readstat_error_message(err);
    if (!p.error.empty() && p.error != why) why += " (" + p.error + ")";
    return why;
}

void readStatFile(RecordFormat f, const std::string& path, RecordTally& tally,
                  const RecordProgress& progress) {
    // The values follow the order of the fields: the clock is asked on one progress call in 1024,
    // the first pass is for the variables alone, and no record has been seen.
    StatParse p{tally, Throttle(progress, 1024), true, {}, -1, {}};
    readstat_error_t err = READSTAT_OK;
    std::string why = statPass(f, path, p, err);
    // The list is moved into the tally, and the second pass does not use it again. If the tally
    // answers false, the values are never read.
    if (why.empty() && !tally.variables(std::move(p.vars))) return;
    if (why.empty()) {
        p.variablesOnly = false;
        p.error.clear();
        why = statPass(f, path, p, err);
        // The last record has no follower to end it in onValue. A file without values leaves
        // lastRecord at -1, and no record is counted.
        if (p.lastRecord >= 0) tally.endRecord();
    }
    // A stop asked for by the caller also comes back as a failed parse, but it is no fault of the
    // file; readRecordFile throws Interrupted for it.
    if (why.empty() || tally.stopped()) return;
    // A file that is not what its name says is named by what it is.
    const std::string head = firstBytes(path);
    // True if there are bytes and all of the first 512 or fewer are 0. An empty file does not come
    // here and gets the parser's own reason.
    if (!head.empty() && head.find_first_not_of('\0') == std::string::npos) {
        tally.fail("not " + std::string(formatWords(f)) +
                   ": its first bytes are all 0 (a blank or "
                   "sparse file)");
        return;
    }
    if (err == READSTAT_ERROR_READ) why = "it ends before its records do (" + why + ")";
    auto actual = formatByBytes(head);
    // ReadStat's words of the wrong format would only mislead.
    if (actual && *actual != f)
        tally.fail("not " + std::string(formatWords(f)) + ": its first bytes are those of " +
                   std::string(formatWords(*actual)));
    else
        tally.fail("cannot be read as " + std::string(formatWords(f)) + ": " + why);
}

// A cell of CSV records: blank, ".", "NA" or "NaN" is missing; with `decimalComma` (cells
// parted by semicolons or tabs) "0,5" is a number too.
RecordValue csvValue(std::string& cell, bool decimalComma) {
    RecordValue v;
    size_t b = cell.find_first_not_of(" \t"), e = cell.find_last_not_of(" \t");
    // s is a view into cell, trimmed without a copy. A change to cell must therefore keep its
    // length, or the view has to be taken again.
    std::string_view s =
        b == std::string::npos ? std::string_view() : std::string_view(cell).substr(b, e - b + 1);
    if (s.empty() || s == "." || sameIgnoringCase(s, "NA") || sameIgnoringCase(s, "NaN")) return v;
    if (decimalComma) {
        // "0,5" becomes "0.5" in place. "1.234,5" holds a point as well, so it is left alone;
        // from_chars stops at the comma and the cell stays text.
        size_t comma = cell.find(',');
        if (comma != std::string::npos && cell.find('.') == std::string::npos) {
            cell[comma] = '.';
            s = std::string_view(cell).substr(b, e - b + 1);
        }
    }
    if (s[0] == '+') s.remove_prefix(1);
    double n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // "12 months" fails because it is not used up to its end, and 1e999 because it is out of
    // range; both are kept as text and not dropped as missing.
    if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(n)) {
        v.kind = RecordValue::Kind::Number;
        v.number = n;
    } else {
        v.kind = RecordValue::Kind::Text;
        v.text = s;
    }
    return v;
}

// CSV records a block at a time: a header row names the variables, each further row is a
// record. Quoted cells may hold separators, doubled quotes and line ends.
class CsvRecords {
  public:
    CsvRecords(ReadOnlyFile& file, RecordTally& tally, const RecordProgress& progress)
        : file_(file), tally_(tally), throttle_(progress) {}

    // A block may end anywhere, even within a quoted cell or between the two halves of a line end:
    // what is unfinished stays in the members, and take goes on from there with the next block.
    void run() {
        std::vector<char> block(1 << 20);
        bool first = true;
        for (;;) {
            ssize_t got = file_.read(block.data(), block.size());
            if (got < 0) return tally_.fail(std::string("cannot read: ") + std::strerror(errno));
            if (got == 0) break;
            std::string_view text(block.data(), static_cast<size_t>(got));
            // The byte order mark would otherwise become part of the first variable's name. The
            // separator is likewise settled here, before take sees a character.
            if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
            if (first) separator_ = separatorOf(text);
            first = false;
            read_ += static_cast<size_t>(got);
            if (!take(text) || tally_.stopped()) return;
            // header_ turns false when the header row ends, so being true after this many bytes
            // means that the row is still open. Without this limit, a file with no line ends would
            // be gathered whole in memory.
            if (header_ && read_ >= kLongestHeader)
                return tally_.fail("not a CSV file of records: no line end in its first megabyte");
            throttle_.tell(file_.size() > 0
                               ? static_cast<double>(read_) / static_cast<double>(file_.size())
                               : 0,
                           tally_.records());
        }
        // A last row without a line end is still open here. Text in the cell, a cell already ended
        // or a state other than Start shows it; after a final line end none of these holds, and no
        // extra row is made.
        if (state_ != State::Start || !cell_.empty() || column_ > 0) endRow();
        if (header_) endHeader();  // a file of a header alone has no women
    }

  private:
    static constexpr size_t kLongestHeader = 1 << 20;
    // QuoteInQuoted means that a quote has just been met inside a quoted cell. It either closes
    // the cell or is the first half of a doubled quote, and the next character, perhaps in the
    // next block, decides.
    enum class State { Start, Plain, Quoted, QuoteInQuoted };

    static char separatorOf(std::string_view text) {
        // Only the first line with any text is looked at, and a comma anywhere in it wins: "a;b;c"
        // gives a semicolon, but "a;b,c" gives a comma.
        size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) return ',';
        std::string_view line = text.substr(start, text.find_first_of("\r\n", start) - start);
        auto count = [&](char c) { return std::count(line.begin(), line.end(), c); };
        if (count(',') == 0 && count(';') > 0) return ';';
        if (count(',') == 0 && count('\t') > 0) return '\t';
        return ',';
    }

    // Until the header is complete all text is kept, since it makes up the names. After that a
    // cell is gathered only if its column has a slot, and columns beyond the header have none.
    bool wanted() const { return header_ || (column_ < slots_.size() && slots_[column_] >= 0); }

    bool take(std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // Text in UTF-16 has such a byte beside every plain Latin letter, so it is turned away
            // here instead of giving garbled names.
            if (c == '\0') {
                tally_.fail("not a CSV file of records: it holds a byte 0");
                return false;
            }
            // The carriage return has already ended its row, so a line feed right after it belongs
            // to the same line end and is dropped. The flag is a member because the two may fall
            // in different blocks.
            if (skipLineFeed_) {
                skipLineFeed_ = false;
                if (c == '\n') continue;
            }
            switch (state_) {
                // Separators and line ends inside quotes are taken here as plain text; the
                // `continue` keeps them from the tests below.
                case State::Quoted:
                    if (c == '"')
                        state_ = State::QuoteInQuoted;
                    else if (wanted())
                        cell_.push_back(c);
                    continue;
                case State::QuoteInQuoted:
                    state_ = State::Plain;
                    // A doubled quote stands for one quote: "a""b" in a cell gives a"b, and the
                    // cell stays quoted.
                    if (c == '"') {
                        if (wanted()) cell_.push_back('"');
                        state_ = State::Quoted;
                        continue;
                    }
                    break;
                case State::Start:
                case State::Plain:
                    break;
            }
            if (c == separator_) {
                endCell();
            } else if (c == '\n' || c == '\r') {
                skipLineFeed_ = c == '\r';
                if (!endRow()) return false;
            } else if (c == '"' && state_ == State::Start) {
                state_ = State::Quoted;
                // Blanks before the opening quote are dropped. They do not change the state, so a
                // quote after them still opens a quoted cell, while one after other text is an
                // ordinary character.
                cell_.clear();
            } else {
                if (c != ' ' && c != '\t') {
                    state_ = State::Plain;
                    blankRow_ = false;
                }
                if (wanted()) cell_.push_back(c);
            }
        }
        return true;
    }

    void endCell() {
        if (state_ == State::Quoted || state_ == State::QuoteInQuoted) blankRow_ = false;
        if (header_) {
            size_t b = cell_.find_first_not_of(" \t"), e = cell_.find_last_not_of(" \t");
            names_.push_back(b == std::string::npos ? "" : cell_.substr(b, e - b + 1));
        } else if (wanted()) {
            // With semicolons or tabs between the cells a comma is free to lead decimals, so
            // csvValue is told to accept it.
            tally_.value(slots_[column_], csvValue(cell_, separator_ != ','));
        }
        cell_.clear();
        state_ = State::Start;
        ++column_;
    }

    bool endRow() {
        endCell();
        const bool blank = blankRow_;
        blankRow_ = true;
        column_ = 0;
        if (blank) {
            // endCell has added an empty name even for a blank line above the header. Kept, it
            // would push each real name one column to the right of its values.
            names_.clear();
            return true;
        }
        if (header_) return endHeader();
        tally_.endRecord();
        return true;
    }

    bool endHeader() {
        // Cleared first, so that run does not call this a second time at the end of the file. From
        // here on wanted() goes by slots_.
        header_ = false;
        std::vector<RecordVariableInfo> vars;
        // CSV gives neither types nor labels, so each variable is listed as not text and without a
        // label set.
        for (const std::string& n : names_) vars.push_back({n, "", false, "", {}});
        if (!tally_.variables(std::move(vars))) return false;
        // The slot of column i is kept at index i, negative where no role reads it, so the tally
        // need not be asked again for each cell.
        for (size_t i = 0; i < names_.size(); ++i) slots_.push_back(tally_.slot(i));
        return true;
    }

    ReadOnlyFile& file_;
    RecordTally& tally_;
    Throttle throttle_;
    char separator_ = ',';
    State state_ = State::Start;
    bool header_ = true, blankRow_ = true, skipLineFeed_ = false;
    size_t column_ = 0, read_ = 0;
    std::string cell_;
    std::vector<std::string> names_;
    std::vector<int> slots_;
};

}  // namespace

// Empty if the bytes are those of no known format. That includes CSV, which has no first bytes of
// its own and which formatByBytes never names.
std::string_view recordFormatOfBytes(std::string_view head) {
    const std::optional<RecordFormat> f = formatByBytes(head);
    return f ? formatWords(*f) : std::string_view();
}

RecordsRead readRecordFile(const std::string& path, const std::string& name,
                           const RecordRoles& roles, const RecordProgress& progress) {
    RecordTally tally(name, roles);
    ReadOnlyFile file(path);
    if (!file.ok()) {
        tally.fail("cannot read: " + file.error());
        return tally.finish();
    }
    // The path's ending is tried first, and the bytes only if it says nothing: a file "data.txt"
    // that begins with $FL2 goes to ReadStat as SPSS. What neither of them knows is read as CSV.
    std::optional<RecordFormat> format = formatByName(path);
    if (!format) format = formatByBytes(firstBytes(path));
    if (!format || *format == RecordFormat::Csv)
        CsvRecords(file, tally, progress).run();
    else
        readStatFile(*format, path, tally, progress);
    if (tally.stopped()) throw Interrupted();
    return tally.finish();
}

RecordsRead readRecordColumns(const std::vector<RecordColumn>& columns, const std::string& name,
                              const RecordRoles& roles) {
    RecordTally tally(name, roles);
    // The first column sets the number of rows. Another length throws before the tally is given
    // anything, because the loop below uses one row number for all the columns.
    const size_t rows = columns.empty() ? 0 : columns.front().size();
    std::vector<RecordVariableInfo> vars;
    for (const RecordColumn& c : columns) {
        if (c.size() != rows)
            throw BadChoice("the columns are not all of one length (\"" + c.name + "\" has " +
                            std::to_string(c.size()) + " rows, \"" + columns.front().name + "\" " +
                            std::to_string(rows) + ")");
        // A column's own name stands for its label set, and the last loop hands the labels over
        // under that same name.
        vars.push_back({c.name, c.label, !c.numeric, c.valueLabels.empty() ? "" : c.name, {}});
    }
    if (!tally.variables(std::move(vars))) return tally.finish();
    // Columns without a slot are left out once here, so the loop over the rows touches only what
    // the roles read.
    std::vector<std::pair<size_t, int>> read;  // column, slot
    for (size_t i = 0; i < columns.size(); ++i)
        if (tally.slot(i) >= 0) read.emplace_back(i, tally.slot(i));
    for (size_t r = 0; r < rows; ++r) {
        for (auto [i, slot] : read) {
            const RecordColumn& c = columns[i];
            RecordValue v;
            if (!c.numeric) {
                v.text = c.texts[r];
                v.kind = v.text.empty() ? RecordValue::Kind::Missing : RecordValue::Kind::Text;
            } else if (double n = c.numbers[r];
                       std::isfinite(n) && std::find(c.missingValues.begin(), c.missingValues.end(),
                                                     n) == c.missingValues.end()) {
                // A number that is not finite, or is listed among the column's missing values,
                // does not get here and leaves v as it was made.
                v.kind = RecordValue::Kind::Number;
                v.number = n;
            }
            tally.value(slot, v);
        }
        tally.endRecord();
        // Asked after each record, so a stop takes effect within one row. It leaves by an
        // exception, and no partial result is returned.
        if (tally.stopped()) throw Interrupted();
    }
    for (const RecordColumn& c : columns)
        for (const auto& [value, label] : c.valueLabels) tally.valueLabel(c.name, value, label);
    return tally.finish();
}

}  // namespace zolan::estimator
