/*
 * Gives the talk-table tests throwaway folders, a private XDG_STATE_HOME, filled tables and files
 * built byte by byte to compare with. The builders stack: le32 encodes a number, recordBytes lays
 * out one record, talkTableBytes joins header, records and text, and writtenForm works out offsets
 * and sizes before calling it. Both folder types undo their work on destruction, so they must
 * outlive the use of their paths.
 */
#include "tests/talktable/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace parley::testing {

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "talktable-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code a failed removal throws no filesystem_error, which would end the program
    // on leaving a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

StateFolder::StateFolder(mode_t mode) {
    // Copied at once, because the setenv below may invalidate the pointer.
    if (const char* previous = std::getenv("XDG_STATE_HOME")) {
        previous_ = previous;
        hadPrevious_ = true;
    }
    std::filesystem::permissions(folder_.path(), static_cast<std::filesystem::perms>(mode));
    ::setenv("XDG_STATE_HOME", folder_.path().c_str(), 1);
}

StateFolder::~StateFolder() {
    // A variable that was set but empty is put back as empty, not removed. folder_ is destroyed
    // only after this body.
    if (hadPrevious_)
        ::setenv("XDG_STATE_HOME", previous_.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

std::vector<std::string> StateFolder::journals() const {
    std::vector<std::string> result;
    // The journal folder may not exist yet; with an error code that gives an empty list instead of
    // an exception.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(journalFolder(), missing))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void appendEntries(talktable::EntryTable& table,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
    for (const auto& [name, text] : entries) {
        const std::uint32_t i = table.entryCount();
        table.appendBlankEntry();
        table.setMiscName(i, name);
        table.setEntryText(i, text);
    }
}

std::string le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::string recordBytes(const RecordBytes& record) {
    // Longer names are cut, so a record is always 4 + 24 + 4 + 4 + 4 = 40 bytes.
    std::string name = record.miscName.substr(0, 24);
    name.resize(24, '\0');
    return le32(record.flags) + name + le32(record.stringOffset) + le32(record.stringSize) +
           le32(record.trailer);
}

std::string talkTableBytes(const std::vector<RecordBytes>& records, std::string_view textData,
                           std::uint32_t textDataOffset, std::string_view first12) {
    std::string bytes(first12);
    bytes += le32(static_cast<std::uint32_t>(records.size())) + le32(textDataOffset);
    for (const RecordBytes& record : records)
        bytes += recordBytes(record);
    bytes += textData;
    return bytes;
}

std::string writtenForm(std::vector<RecordBytes> records, const std::vector<std::string>& texts) {
    std::string textData;
    // Offsets and sizes in the records given are overwritten, and there must be a text for each
    // record. "Hi" and "!" get offsets 0 and 2, sizes 2 and 1, and text data starting at 20 + 80 =
    // 100.
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].stringOffset = static_cast<std::uint32_t>(textData.size());
        records[i].stringSize = static_cast<std::uint32_t>(texts[i].size());
        textData += texts[i];
    }
    return talkTableBytes(records, textData, static_cast<std::uint32_t>(20 + 40 * records.size()));
}

// Expects an empty table, since it writes to indexes 0 to 2. The offsets from 1000 do not match
// the texts, so recomputing them would show.
void fillSampleTable(talktable::EntryTable& table) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        table.appendBlankEntry();
        table.setMiscName(i, "sample_" + std::to_string(i));
        table.setEntryText(i, std::string(5 + i, static_cast<char>('a' + i)));
        table.entryRecord(i).bytes[2] = 0x5A;
        table.entryRecord(i).setStringOffset(1000 + i);
    }
}

} // namespace parley::testing
