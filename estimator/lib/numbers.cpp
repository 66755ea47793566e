/*
 * Reads the text of table cells as numbers where either a decimal point or a decimal comma may be
 * in use. numberConvention takes a vote over the cells that only one of the two readings accepts,
 * and its result steers readNumber and conventionNote. Both readings end in pointValue, since
 * commaValue first rewrites its text to the plain form with a point. While a convention is not
 * settled, readNumber refuses text that would give two different numbers.
 */
#include "zolan/estimator/detail/numbers.hpp"

#include <charconv>
#include <cmath>

#include "zolan/estimator/detail/dataset.hpp"

namespace zolan::estimator {

namespace {

// Empty text passes as all digits, so commaValue tests for empty decimals itself.
bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// 1234.5, -0.25, .5, 1e3: as the C library reads a number, with a '+' taken too.
std::optional<double> pointValue(std::string_view s) {
    // from_chars takes a leading minus but not a plus, so one plus is dropped by hand.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // All the text must be used up, so "12abc" fails; isfinite turns away the "inf" and "nan" that
    // from_chars accepts.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// 1.234,5, 12.345.678, 0,3: points part groups of three digits after a first group of one
// to three that does not start with 0; one comma leads the decimals.
std::optional<double> commaValue(std::string_view s) {
    // Without a point or a comma both readings agree, so such a cell never counts in the vote.
    if (s.find_first_of(".,") == std::string_view::npos) return pointValue(s);
    std::string plain;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        if (s[0] == '-') plain += '-';
        s.remove_prefix(1);
    }
    size_t comma = s.find(',');
    std::string_view whole = s.substr(0, comma);
    if (size_t point = whole.find('.'); point != std::string_view::npos) {
        if (point == 0 || point > 3 || whole[0] == '0') return std::nullopt;
        // In 1.234.567 the loop stops at offsets 1 and 5, and each time the point and three more
        // characters must be left. 1.23 fails, with only three characters left in all.
        for (size_t at = point; at < whole.size(); at += 4)
            if (whole[at] != '.' || whole.size() - at < 4) return std::nullopt;
        for (char c : whole)
            if (c != '.') plain += c;
    } else {
        plain += whole;
    }
    // A whole part left empty passes: ",5" becomes ".5" and is read as 0.5.
    if (!allDigits(plain.substr(plain.empty() || plain[0] != '-' ? 0 : 1))) return std::nullopt;
    if (comma != std::string_view::npos) {
        std::string_view decimals = s.substr(comma + 1);
        if (decimals.empty() || !allDigits(decimals)) return std::nullopt;
        (plain += '.') += decimals;
    }
    return pointValue(plain);
}

std::string_view words(Convention c) {
    return c == Convention::DecimalComma ? "a decimal comma and points between thousands"
                                         : "a decimal point";
}

std::string signWords(const NumberCell& sign) {
    return quotedCell(sign.text) + " (line " + std::to_string(sign.line) + ", column " +
           visible(sign.column) + ")";
}

}  // namespace

std::string quotedCell(std::string_view text) {
    constexpr size_t kMost = 40;
    std::string out = "\"";
    out += text.substr(0, kMost);
    if (text.size() > kMost) out += "...";
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return out + "\"";
}

NumberConvention numberConvention(std::span<const NumberCell> cells, bool commaAllowed) {
    NumberConvention out;
    if (!commaAllowed) {
        out.settled = true;  // by the separator: no number has a sign to show
        return out;
    }
    // Index 0 is for cells only the point reading takes, index 1 for those only the comma reading
    // takes. "0.5" counts for the point and "0,5" for the comma; "1.234" fits both and counts for
    // neither.
    size_t count[2] = {0, 0};
    const NumberCell* first[2] = {nullptr, nullptr};
    for (const NumberCell& cell : cells) {
        bool point = pointValue(cell.text).has_value(), comma = commaValue(cell.text).has_value();
        if (point == comma) continue;
        size_t kind = point ? 0 : 1;
        if (count[kind]++ == 0) first[kind] = &cell;
    }
    if (!first[0] && !first[1]) return out;
    // The larger count wins. On a tie both pointers are set, and the lower address is the cell
    // that comes first in the span.
    bool comma = count[1] != count[0] ? count[1] > count[0] : !first[0] || first[1] < first[0];
    out.convention = comma ? Convention::DecimalComma : Convention::DecimalPoint;
    out.settled = true;
    out.sign = *first[comma ? 1 : 0];
    return out;
}

std::optional<double> readNumber(std::string_view text, const NumberConvention& c,
                                 std::string* why) {
    const bool comma = c.convention == Convention::DecimalComma;
    std::optional<double> v = comma ? commaValue(text) : pointValue(text);
    if (!c.settled) {
        // Nothing says which convention the table has: a number must mean one thing in both.
        std::optional<double> other = commaValue(text);
        // With the point reading in v, "1.234" is 1.234 or 1234 and is refused. "12" passes as
        // equal in both, and "0.5" because it has no comma reading.
        if (v && other && *v != *other) {
            if (why)
                *why = "could be " + figure(*other) + ", with a point between thousands, or " +
                       figure(*v) +
                       ", with a decimal point, and no other number of the table tells which; "
                       "write thousands without the point";
            return std::nullopt;
        }
    }
    if (v) return v;
    if (why) {
        *why = "is not a number";
        // Text that the other reading would take gets a fuller reason, naming the cell that
        // settled the convention.
        bool otherWay = comma ? pointValue(text).has_value() : commaValue(text).has_value();
        if (otherWay && !c.sign.text.empty())
            *why += " as this table writes them, with " + std::string(words(c.convention)) +
                    " as " + signWords(c.sign) + " has";
    }
    return std::nullopt;
}

std::string conventionNote(const NumberConvention& c) {
    if (c.convention != Convention::DecimalComma || c.sign.text.empty()) return "";
    return "numbers read with " + std::string(words(c.convention)) + ", as " + signWords(c.sign) +
           " has them";
}

}  // namespace zolan::estimator
