// The recovery record's reader on any bytes: it answers a record or a reason, never crashes,
// and a record it accepts is written and read back the same.
#include "editor/recovery_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<parley::editor::RecoveryRecord> record =
        parley::editor::parseRecordJson(text, why);
    if (!record) {
        if (why.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    std::string again;
    if (parley::editor::parseRecordJson(parley::editor::recordJson(*record), again) != record)
        std::abort();
    return 0;
}
