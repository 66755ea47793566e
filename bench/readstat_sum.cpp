// The bare parse the records benchmark compares y4 with: ReadStat reads the file, skipping
// every variable but those named, and a callback does nothing but add their values.
// Usage: readstat_sum FILE VARIABLE...

#include <readstat.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// One Sum travels through the whole parse as ReadStat's user context: main fills wanted
// beforehand, onVariable looks names up in it, and onValue adds to total.
struct Sum {
    std::set<std::string> wanted;
    double total = 0;
};

int onMetadata(readstat_metadata_t*, void*) {
    return READSTAT_HANDLER_OK;
}

// Names match exactly, case included; a wanted name the file lacks raises no error and adds
// nothing.
int onVariable(int, readstat_variable_t* v, const char*, void* ctx) {
    auto& s = *static_cast<Sum*>(ctx);
    return s.wanted.count(readstat_variable_get_name(v)) ? READSTAT_HANDLER_OK
                                                         : READSTAT_HANDLER_SKIP_VARIABLE;
}

int onValue(int, readstat_variable_t*, readstat_value_t value, void* ctx) {
    // A system-missing value reads as NaN, and adding one would leave total NaN for good; strings
    // have no number to add.
    if (!readstat_value_is_system_missing(value) &&
        readstat_value_type_class(value) == READSTAT_TYPE_CLASS_NUMERIC)
        static_cast<Sum*>(ctx)->total += readstat_double_value(value);
    return READSTAT_HANDLER_OK;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: readstat_sum FILE VARIABLE...\n");
        return 2;
    }
    Sum s;
    for (int i = 2; i < argc; ++i) s.wanted.insert(argv[i]);
    readstat_parser_t* p = readstat_parser_init();
    readstat_set_metadata_handler(p, onMetadata);
    readstat_set_variable_handler(p, onVariable);
    readstat_set_value_handler(p, onValue);
    const std::string file = argv[1];
    // The length test comes first because size() - 4 would wrap on a shorter name and make substr
    // throw. Any ending but a lowercase .sav is parsed as .dta.
    readstat_error_t err = file.size() > 4 && file.substr(file.size() - 4) == ".sav"
                               ? readstat_parse_sav(p, argv[1], &s)
                               : readstat_parse_dta(p, argv[1], &s);
    readstat_parser_free(p);
    if (err != READSTAT_OK) {
        std::fprintf(stderr, "readstat_sum: %s\n", readstat_error_message(err));
        return 1;
    }
    // Seventeen significant digits are enough to reproduce a double exactly.
    std::printf("%.17g\n", s.total);
    return 0;
}
