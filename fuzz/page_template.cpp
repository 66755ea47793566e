// The worksheet's page templates as page display reads them: page 1 (e1-y4.res), then
// "\0\0" and page 2 (e2a-y4.res to e2e-y4.res), then "\0\0" and keys for the worksheet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen_support.hpp"
#include "support/harness.hpp"

using namespace zolan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [page1, rest] =
        fuzz::splitAtDoubleZero(std::string_view(reinterpret_cast<const char*>(data), size));
    auto [page2, keys] = fuzz::splitAtDoubleZero(rest);
    testing::Zolan z;
    z.tree.write('C', "e1-y4.res", page1);
    if (!page2.empty())
        for (char letter : std::string("abcde"))
            z.tree.write('C', std::string("e2") + letter + "-y4.res", page2);
    z.run(fuzz::keyScript(keys), {Screen::WorksheetClear});
    return 0;
}
