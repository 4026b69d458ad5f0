/*
 * Helpers that load and save tables and plain files, parse entry numbers and word the messages for
 * refused input. Files go through the talktable classes, except that readWholeFile and output to
 * "-" use POSIX calls directly. A file result that is not ok becomes a thrown Failure with the
 * complete message, so callers need not check for errors themselves. Saves to a path share
 * saveThroughCore, which opens the target and then runs the write step its caller hands over.
 */
#include "cli/support.h"

#include "talktable/safe_save.h"
#include "talktable/talk_table_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parley::tlktool {
namespace {

using talktable::withReason;

// Loops because write may take fewer bytes than asked: if 4 of 10 are taken, the next call offers
// the last 6. After false, errno holds the reason, which writeOutput reports.
bool writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // A signal interrupted the call before any byte was written, so it is simply repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// A rollback journal played back or set aside on the way is told, whatever else happens.
void tellNote(const talktable::FileResult& result) {
    if (!result.note().empty())
        std::fprintf(stderr, "tlktool: %s\n", result.note().c_str());
}

} // namespace

// The layout comes last because layoutOf needs the header and size from the read and the filled
// table. If a Failure is thrown, `layout` has not been assigned.
void loadTable(const std::string& path, EntryTable& table, talktable::TableLayout* layout) {
    talktable::TalkTableFile file;
    const talktable::FileResult opened = file.openForReading(path);
    tellNote(opened);
    if (!opened.ok())
        throw Failure(withReason("Cannot open file " + path, opened.reason()));
    const talktable::FileResult read = file.readInto(table);
    if (!read.ok())
        throw Failure(talktable::readFailureText(path, read));
    if (layout != nullptr)
        *layout = talktable::layoutOf(file.readHeader(), file.readFileSize(), table);
}

void inspectTable(const std::string& path, talktable::TableInspection& inspection, bool codePage) {
    talktable::TalkTableFile file;
    const talktable::FileResult opened = file.openForReading(path);
    tellNote(opened);
    if (!opened.ok())
        throw Failure(withReason("Cannot open file " + path, opened.reason()));
    const talktable::FileResult read = file.inspectInto(inspection, codePage);
    if (!read.ok())
        throw Failure(talktable::readFailureText(path, read));
}

namespace {

// Opens `path` for saving through `save` and hands it to `write`, with one wording for every
// failure of either step.
template <typename Save, typename Write>
void saveThroughCore(const std::string& path, Save& save, const Write& write) {
    // Save can be any type whose open(path) returns a FileResult, here SafeSave or TableSave. The
    // write step runs only after a successful open.
    const talktable::FileResult opened = save.open(path);
    tellNote(opened);
    // A target that cannot be opened gets its own wording; any other status from open is worded
    // like a failed write.
    if (!opened.ok())
        throw Failure(opened.status() == talktable::FileStatus::CannotOpen
                          ? withReason("Cannot open file " + path + " for writing", opened.reason())
                          : talktable::writeFailureText(path, opened));
    const talktable::FileResult written = write(save);
    if (!written.ok())
        throw Failure(talktable::writeFailureText(path, written));
}

// The table's own save, with its open named as SafeSave's.
struct TableSave {
    talktable::TalkTableFile file;
    talktable::FileResult open(const std::string& path) { return file.openForWriting(path); }
};

} // namespace

// The write step is empty, so its default FileResult has to count as ok. The caller keeps `save`
// and does the writing, passing each later result to checkOutputFile.
void openOutputFile(const std::string& path, talktable::SafeSave& save) {
    saveThroughCore(path, save, [](talktable::SafeSave&) { return talktable::FileResult{}; });
}

void checkOutputFile(const std::string& path, const talktable::FileResult& result) {
    if (!result.ok())
        throw Failure(talktable::writeFailureText(path, result));
}

void saveTable(const std::string& path, EntryTable& table) {
    TableSave save;
    saveThroughCore(path, save, [&](TableSave& opened) { return opened.file.writeFrom(table); });
}

std::string readWholeFile(const std::string& path) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure(withReason("Cannot open file " + path, std::strerror(errno)));
    std::string bytes;
    struct stat info {};
    // Opening a folder read-only succeeds on POSIX systems, so it has to be refused here to get a
    // clear message.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw Failure("Cannot open file " + path + ": It is a folder, not a file.");
    }
    // Room for the whole file in one read, and for the padding a JSON parser reads past it.
    constexpr std::size_t Padding = 64;
    // A file of 1000 bytes gets a buffer of 1064, so the read that finds the end still has room
    // and nothing is doubled. A pipe usually reports size 0 and starts with 65536 bytes.
    bytes.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + Padding : 1 << 16);
    std::size_t size = 0;
    for (;;) {
        // Keeps the read below from asking for 0 bytes, which would return 0 and look like the end
        // of the file.
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, because close may change errno.
            const int error = errno;
            if (!standardInput)
                ::close(fd);
            throw Failure(
                withReason("The file " + path + " could not be read", std::strerror(error)));
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    if (!standardInput)
        ::close(fd);
    bytes.resize(size);
    // Keeps 64 bytes of capacity past the content for the parser. Moving the string keeps them,
    // but a copy need not.
    bytes.reserve(size + Padding);
    return bytes;
}

void writeOutput(const std::string& path, std::string_view bytes) {
    if (path == "-") {
        if (!writeAll(STDOUT_FILENO, bytes))
            throw Failure(withReason("Writing the output failed", std::strerror(errno)));
        return;
    }
    talktable::SafeSave save;
    saveThroughCore(path, save, [&](talktable::SafeSave& opened) {
        // Each step runs only if the one before was ok, and the first failure is the result
        // returned. Without commit the new content does not replace the old file.
        talktable::FileResult result = opened.expectSize(bytes.size());
        if (result.ok())
            result = opened.write(bytes);
        return result.ok() ? opened.commit() : result;
    });
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::optional<std::uint32_t> parseEntryNumber(std::string_view text) noexcept {
    std::uint32_t number = 0;
    // from_chars takes no plus sign or leading space, and an unsigned target takes no minus. It
    // stops quietly at the first other character, so "12a" is caught by comparing `stop` with the
    // end, and 4294967296 by the range error. "007" is accepted as 7.
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || stop != text.data() + text.size())
        return std::nullopt;
    return number;
}

// Returns only the wording; throwing or reporting it is up to the caller.
std::string nameTooLong(std::size_t size, CodePage page) {
    return "the name is " + std::to_string(size) + " bytes long in " +
           std::string(talktable::codePageName(page)) + ", more than " +
           std::to_string(talktable::EntryRecord::MaxMiscNameLength);
}

std::string entryList(const std::vector<std::uint32_t>& entries) {
    constexpr std::size_t Shown = 20;
    std::string list;
    for (std::size_t i = 0; i < entries.size() && i < Shown; ++i) {
        if (i > 0)
            list += ", ";
        list += std::to_string(entries[i]);
    }
    if (entries.size() > Shown)
        list += " and " + std::to_string(entries.size() - Shown) + " more";
    return list;
}

void Unencodable::add(std::uint32_t entry, char32_t character) {
    // Has to run before the push below, as an empty list is what marks the first character.
    if (entries_.empty())
        first_ = character;
    // Drops only repeats in a row, as when both name and text of one entry fail: 5, 5, 7 is kept
    // as 5, 7, but 5, 7, 5 would list 5 twice. Callers should add entry by entry.
    if (entries_.empty() || entries_.back() != entry)
        entries_.push_back(entry);
}

void Unencodable::throwIfAny(CodePage page) const {
    if (entries_.empty())
        return;
    throw Failure(std::string(entries_.size() == 1 ? "Entry " : "Entries ") + entryList(entries_) +
                  (entries_.size() == 1 ? " holds" : " hold") + " characters that " +
                  std::string(talktable::codePageName(page)) + " cannot hold (the first is " +
                  codePointName(first_) + ")");
}

void throwIfZeroTexts(const std::vector<std::uint32_t>& entries, std::string_view format) {
    if (entries.empty())
        return;
    const bool one = entries.size() == 1;
    throw Failure(std::string(one ? "The text of entry " : "The texts of entries ") +
                  entryList(entries) + (one ? " holds" : " hold") + " a zero byte, which " +
                  std::string(format) + " cannot carry (JSON can; --skip-zero-texts leaves " +
                  (one ? "it" : "them") + " out)");
}

std::string codePointName(char32_t character) {
    // Room for "U+", the eight digits a 32-bit value can need and the closing zero. Short values
    // are padded to four digits, so 0x41 gives U+0041, while 0x1F600 gives U+1F600.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    return name;
}

// The two values differ only in the lowest bit, set when the misc name is empty.
std::uint32_t defaultFlags(const talktable::EntryRecord& record) noexcept {
    return record.miscNameEmpty() ? 7 : 6;
}

std::uint32_t trailerOf(const talktable::EntryRecord& record) noexcept {
    return record.load32(talktable::EntryRecord::TrailerAt);
}

std::string nameAreaHex(const talktable::EntryRecord& record) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * talktable::EntryRecord::MiscNameSize);
    for (std::size_t i = 0; i < talktable::EntryRecord::MiscNameSize; ++i) {
        const std::uint8_t byte = record.bytes[talktable::EntryRecord::MiscNameAt + i];
        // The high half goes first, so byte 0xA5 becomes "a5". Every byte of the area is written,
        // zeros included, so the length is the same for every record.
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 0xF]);
    }
    return hex;
}

} // namespace parley::tlktool
