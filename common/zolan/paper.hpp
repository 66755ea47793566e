#pragma once
// The paper that printed jobs and PDF reports are laid out for.

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "zolan/ascii_case.hpp"

namespace zolan {

enum class Paper { A4, Letter };

// ZOLAN_PAPER (a4 or letter) if set, else the paper of the locale's LC_PAPER; A4 when
// neither says.
inline Paper paperFromEnvironment() {
    if (const char* name = std::getenv("ZOLAN_PAPER"); name && *name) {
        const std::string lower = lowercase(name);
        if (lower == "letter") return Paper::Letter;
        if (lower == "a4") return Paper::A4;
    }
    // glibc keeps the locale's paper size (in millimetres) in the pointer value itself.
    if (locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
        auto width = static_cast<unsigned>(
            reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
        freelocale(locale);
        if (width == 216) return Paper::Letter;
    }
    return Paper::A4;
}

}  // namespace zolan
