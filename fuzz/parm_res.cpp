// parm.res, the drive configuration, as start-up reads it (and the drive dialogue that a
// bad one leads to): the file's bytes, then "\0\0" and keys for the screens that follow.
#include <cstddef>
#include <cstdint>

#include "screen_support.hpp"
#include "support/harness.hpp"

using namespace zolan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [parm, keys] =
        fuzz::splitAtDoubleZero(std::string_view(reinterpret_cast<const char*>(data), size));
    testing::Zolan z;
    z.tree.write('C', "parm.res", parm);
    z.run(std::string(testing::Zolan::toMainMenu) + fuzz::keyScript(keys), {Screen::Startup});
    return 0;
}
