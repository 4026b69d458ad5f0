// libFuzzer entry point for one of tlktool's checks, chosen at build time: one program per
// check, each with its own corpus.

#include "fuzz/po_gettext_reading.h"
#include "fuzz/tlktool_checks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = parley::fuzz::PARLEY_TLKTOOL_CHECK(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "tlktool: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
