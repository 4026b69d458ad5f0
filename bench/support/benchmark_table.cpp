#include "bench/support/benchmark_table.h"

#include "talktable/talk_table_file.h"

#include <random>
#include <sys/stat.h>

namespace parley::bench {

void fillBenchmarkTable(talktable::EntryTable& table, std::uint32_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> letter(0, 25);
    std::string text;
    for (std::uint32_t i = 0; i < count && table.entryCount() < talktable::MaxEntries; ++i) {
        table.appendBlankEntry();
        const double kind = unit(random);
        std::size_t length = 0;
        if (kind < 0.20) {
            length = 0;
        } else if (kind < 0.995) {
            const double u = unit(random);
            length = 20 + static_cast<std::size_t>(180.0 * u * u * u);
        } else {
            length = 2000 + static_cast<std::size_t>(1000.0 * unit(random));
        }
        text.assign(length, ' ');
        for (std::size_t k = 0; k < length; ++k)
            text[k] = (k % 61 == 60) ? '\n' : static_cast<char>('a' + letter(random));
        if (unit(random) < 0.4)
            table.setMiscName(i, "name_" + std::to_string(i));
        table.setEntryText(i, text);
    }
}

std::uint64_t writeBenchmarkFile(const std::string& path, std::uint32_t count, std::uint32_t seed) {
    talktable::EntryTable table;
    fillBenchmarkTable(table, count, seed);
    talktable::TalkTableFile file;
    if (!file.openForWriting(path).ok())
        return 0;
    if (!file.writeFrom(table).ok())
        return 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

void emptyTable(talktable::EntryTable& table) {
    while (table.entryCount() > 0)
        table.removeLastEntry();
}

} // namespace parley::bench
