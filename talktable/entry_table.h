#pragma once

#include "talktable/entry_record.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace parley::talktable {

class TalkTableFile;

// An entry taken out of the table whole: its 40-byte record and the text it owned, moved rather
// than copied, so that it can go back into the table byte for byte as it was.
class DetachedEntry {
public:
    DetachedEntry() = default;
    DetachedEntry(DetachedEntry&&) noexcept = default;
    DetachedEntry& operator=(DetachedEntry&&) noexcept = default;
    ~DetachedEntry() = default;

    [[nodiscard]] const EntryRecord& record() const noexcept { return record_; }
    // All stringSize bytes of the text, zero bytes inside it included.
    [[nodiscard]] std::string_view text() const noexcept;

private:
    friend class EntryTable;

    EntryRecord record_;
    std::unique_ptr<char[]> text_;
};

// The one store of the talk table being edited: MaxEntries slots that exist for the whole
// run, entries 0 to entryCount() - 1 in use. Entry i always lives in slot i. Each entry in use
// owns one text of exactly stringSize bytes plus a terminating zero, in an allocation of its
// own. The table knows nothing of any view of it.
class EntryTable {
public:
    EntryTable();
    ~EntryTable();
    EntryTable(const EntryTable&) = delete;
    EntryTable& operator=(const EntryTable&) = delete;

    [[nodiscard]] std::uint32_t entryCount() const noexcept { return count; }

    // Preconditions of every indexed operation: index < entryCount().
    [[nodiscard]] EntryRecord& entryRecord(std::uint32_t index) noexcept;
    [[nodiscard]] const EntryRecord& entryRecord(std::uint32_t index) const noexcept;
    // The text as a zero-terminated string; shown and copied up to its first zero byte.
    [[nodiscard]] const char* entryText(std::uint32_t index) const noexcept;
    // All stringSize bytes of the text, zero bytes inside it included (what a save writes).
    [[nodiscard]] std::string_view entryTextBytes(std::uint32_t index) const noexcept;
    [[nodiscard]] std::string_view miscNameText(std::uint32_t index) const noexcept;

    // name: at most 22 bytes are used; bytes after them up to record byte 27 become zero.
    void setMiscName(std::uint32_t index, std::string_view name) noexcept;
    // Stores text up to its first zero byte; updates stringSize and flags byte 0.
    void setEntryText(std::uint32_t index, std::string_view text);
    // Stores every byte, zero bytes included, and sets stringSize; flags stay as they are, so
    // that a table can be rebuilt exactly as a file gave it.
    void setEntryTextBytes(std::uint32_t index, std::string_view bytes);
    // Precondition: entryCount() < MaxEntries.
    void appendBlankEntry();
    // Precondition: entryCount() > 0.
    void removeLastEntry() noexcept;
    // Moving whole entries out and back in, texts included, without copying a text.
    // Precondition: entryCount() > 0. The last entry leaves the table with its text.
    [[nodiscard]] DetachedEntry takeLastEntry() noexcept;
    // Precondition: entryCount() < MaxEntries. The entry becomes the new last one, as it was.
    void restoreEntry(DetachedEntry&& entry) noexcept;
    // Entry index and `entry` trade places: record and text of each go to the other.
    void exchangeEntry(std::uint32_t index, DetachedEntry& entry) noexcept;
    // Gives entry index `record` and then `text` as setEntryText stores it (stringSize and
    // flags byte 0 follow), and hands back the record and text the entry held before.
    [[nodiscard]] DetachedEntry replaceEntry(std::uint32_t index, const EntryRecord& record,
                                             std::string_view text);

    // Releases the texts of the entries in use; the table is not used afterwards.
    void releaseAllTexts() noexcept;

private:
    friend class TalkTableFile;

    std::unique_ptr<EntryRecord[]> records;
    std::unique_ptr<std::unique_ptr<char[]>[]> texts;
    // A second set of MaxEntries text slots, where loading builds a file's texts before they
    // replace the table's; every slot of it is empty between loads.
    std::unique_ptr<std::unique_ptr<char[]>[]> incomingTexts;
    std::uint32_t count = 0;
};

} // namespace parley::talktable
