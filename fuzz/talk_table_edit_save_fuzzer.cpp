// libFuzzer entry point for editing, saving with a fault and reloading.

#include "fuzz/edit_save_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        parley::fuzz::checkEditSaveOn({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "talk-table edit and save: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
