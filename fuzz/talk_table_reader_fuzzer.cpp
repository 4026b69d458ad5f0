// libFuzzer entry point for the talk-table reader.

#include "fuzz/reader_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        parley::fuzz::checkReaderOn({reinterpret_cast<const char*>(data), size});
    // The message is printed before the abort because nothing runs after it; libFuzzer takes the
    // abort as a crash and keeps the input.
    if (!problem.empty()) {
        std::fprintf(stderr, "talk-table reader: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
