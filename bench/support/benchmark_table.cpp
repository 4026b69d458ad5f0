/*
 * Generates talk tables and files from a seeded random sequence, and reads such a file back as a
 * bare reference. The length functions pick a text's size, fillBenchmarkTable makes the letters
 * and stores the entry, and writeBenchmarkFile does this on a table of its own before saving it.
 * readAndCheckFile builds no table: it takes the file into one buffer and hands the raw bytes to
 * checkTableBytes.
 */
#include "bench/support/benchmark_table.h"

#include "talktable/talk_table_file.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parley::bench {

namespace {

// The cube pushes lengths to the low end: u = 0.5 gives 20 + 22 = 42 bytes. An empty text takes
// one draw and the others two, so a change to the draws here alters the entries that follow for
// the same seed.
std::size_t shortMixLength(std::mt19937& random, std::uniform_real_distribution<double>& unit) {
    const double kind = unit(random);
    if (kind < 0.20)
        return 0;
    if (kind < 0.995) {
        const double u = unit(random);
        return 20 + static_cast<std::size_t>(180.0 * u * u * u);
    }
    return 2000 + static_cast<std::size_t>(1000.0 * unit(random));
}

// Takes both draws up front, even for an empty text, so the kind does not change how many are
// used. In the longest class u = 0.5 gives 3000 + 15633 = 18633 bytes.
std::size_t longMixLength(std::mt19937& random, std::uniform_real_distribution<double>& unit) {
    const double kind = unit(random);
    const double u = unit(random);
    if (kind < 0.20)
        return 0;
    if (kind < 0.895)
        return 20 + static_cast<std::size_t>(380.0 * u * u);
    if (kind < 0.995)
        return 400 + static_cast<std::size_t>(2600.0 * u);
    return 3000 + static_cast<std::size_t>(62535.0 * u * u);
}

} // namespace

void fillBenchmarkTable(talktable::EntryTable& table, std::uint32_t count, std::uint32_t seed,
                        TextMix mix) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> letter(0, 25);
    std::string text;
    // Below, i serves as the index of the entry just appended, which holds only if the table
    // starts empty. At MaxEntries the loop ends early and reports nothing.
    for (std::uint32_t i = 0; i < count && table.entryCount() < talktable::MaxEntries; ++i) {
        table.appendBlankEntry();
        if (mix == TextMix::Short) {
            const std::size_t length = shortMixLength(random, unit);
            text.assign(length, ' ');
            for (std::size_t k = 0; k < length; ++k)
                text[k] = (k % 61 == 60) ? '\n' : static_cast<char>('a' + letter(random));
        } else {
            const std::size_t length = longMixLength(random, unit);
            // Words of 1-9 letters, a line break (CR LF) once a line passes 70 bytes.
            text.clear();
            std::size_t line = 0;
            while (text.size() < length) {
                const int word = 1 + letter(random) % 9;
                for (int k = 0; k < word; ++k)
                    text.push_back(static_cast<char>('a' + letter(random)));
                line += static_cast<std::size_t>(word);
                if (line > 70) {
                    text += "\r\n";
                    line = 0;
                } else {
                    text.push_back(' ');
                    ++line;
                }
            }
            // The loop stops after a whole word and its separator, up to 10 bytes past the drawn
            // length; this cuts the excess.
            text.resize(length);
        }
        if (unit(random) < 0.4)
            table.setMiscName(i, "name_" + std::to_string(i));
        table.setEntryText(i, text);
    }
}

std::uint64_t writeBenchmarkFile(const std::string& path, std::uint32_t count, std::uint32_t seed,
                                 TextMix mix) {
    talktable::EntryTable table;
    fillBenchmarkTable(table, count, seed, mix);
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
    table.removeAllEntries();
}

} // namespace parley::bench

namespace parley::bench {

namespace {

// The header and record checks of readAndCheckFile on the whole file's bytes.
bool checkTableBytes(const std::uint8_t* bytes, std::size_t size) {
    const std::uint32_t count = talktable::loadLittle32(bytes + 12);
    const std::uint64_t textData = talktable::loadLittle32(bytes + 16);
    if (count > talktable::MaxEntries || 20 + std::uint64_t{40} * count > size)
        return false;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = bytes + 20 + std::size_t{40} * i;
        const std::uint64_t textSize =
            talktable::loadLittle32(record + talktable::EntryRecord::StringSizeAt);
        // Summed in 64 bits, since two 32-bit offsets and a size can pass 4 GiB and would wrap to
        // a small value that seems to lie inside the file.
        const std::uint64_t at =
            textData + talktable::loadLittle32(record + talktable::EntryRecord::StringOffsetAt);
        if (textSize > 0 && at + textSize > size)
            return false;
        // Texts that share bytes count each time: 120000 records of the same 40000 bytes make
        // 4800000000, over the limit, however small the file is.
        total += textSize;
    }
    return total <= 0xFFFFFFFFU;
}

// read() may deliver less than asked, so each call goes on where the last one stopped. An error or
// an early end of the file leaves got below size and answers false.
bool readWhole(int fd, std::uint8_t* bytes, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t part = ::read(fd, bytes + got, size - got);
        if (part <= 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    return got == size;
}

} // namespace

bool readAndCheckFile(const std::string& path, bool fresh) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 20) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    bool ok = false;
    if (fresh) {
        void* pages =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages != MAP_FAILED) {
            auto* bytes = static_cast<std::uint8_t*>(pages);
            ok = readWhole(fd, bytes, size) && checkTableBytes(bytes, size);
            (void)::munmap(pages, size);
        }
    } else {
        // Left uninitialised: readWhole fills it, and zeroing it first would add time to the
        // reference.
        const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        ok = readWhole(fd, bytes.get(), size) && checkTableBytes(bytes.get(), size);
    }
    ::close(fd);
    return ok;
}

// step must not be 0, because i % step divides by it.
std::uint64_t writeOneTextFile(const std::string& path, std::uint32_t count, std::uint32_t textSize,
                               std::uint32_t step) {
    std::string bytes(20 + std::size_t{40} * count, '\0');
    std::memcpy(bytes.data(), "TLK V3.0", 8);
    auto* header = reinterpret_cast<std::uint8_t*>(bytes.data());
    talktable::storeLittle32(header + 12, count);
    // bytes holds just the header and records here, so its size is where the text data begins: 140
    // for 3 records. The text is appended after the last use of header, as growing may move the
    // buffer.
    talktable::storeLittle32(header + 16, static_cast<std::uint32_t>(bytes.size()));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = header + 20 + std::size_t{40} * i;
        record[0] = 7;
        if (i % step == 0)
            talktable::storeLittle32(record + talktable::EntryRecord::StringSizeAt, textSize);
    }
    bytes.append(textSize, 'x');
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the file is closed after a short write too. Its own failure
    // counts, since buffered bytes may be written only then.
    if (std::fclose(out) != 0 || !written)
        return 0;
    return bytes.size();
}

} // namespace parley::bench
