#pragma once

#include "talktable/entry_record.h"
#include "talktable/page_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace parley::talktable {

class TalkTableFile;

// The texts of a file being loaded, built aside from the table: one block in which each
// distinct text of the file lies once, followed by a zero byte, and entries whose records
// name the same bytes share them. A file whose texts lie one after another, as a save writes
// them, keeps its own bytes: its texts move down in place when the table takes them.
class LoadedTexts {
public:
    // fileBytes: the file's bytes (the block is made of them where it can); the text of
    // record i lies at textDataAt + its stringOffset, stringSize bytes long, which the caller
    // has checked lies inside fileBytes for every record with a stringSize above 0. records:
    // `count` records of 40 bytes, read now and again by EntryTable::replaceWithLoaded (they
    // may lie in fileBytes). Throws std::bad_alloc when the block cannot be made.
    LoadedTexts(PageBuffer fileBytes, std::size_t textDataAt, const unsigned char* records,
                std::uint32_t count);

    // Bytes of the block the table will hold (the file's own bytes move down into it).
    [[nodiscard]] std::size_t blockBytes() const noexcept { return blockSize_; }

private:
    friend class EntryTable;

    std::uint32_t users_ = 0; // entries whose text lies in the block
    std::size_t blockSize_ = 0;
    std::size_t textDataAt_;
    bool inPlace_ = false;
    PageBuffer file_;
    // Made up front, so that handing it to the table cannot fail: in place, it takes file_.
    std::shared_ptr<PageBuffer> block_;
    PageBuffer offsets_; // when not in place: per entry its text's place in block_
};

// An entry taken out of the table whole: its 40-byte record and the text it owned, moved rather
// than copied, so that it can go back into the table byte for byte as it was. A text of a
// loaded file keeps that file's block alive for as long as the entry is out.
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
    const char* text_ = nullptr;
    std::unique_ptr<char[]> owned_;     // the text, when it had an allocation of its own
    std::shared_ptr<PageBuffer> block_; // the block it lies in, when it is a loaded one
};

// The last entries of the table taken out together, as Delete or the undo of New takes them:
// their records and text pointers in one array, 48 bytes an entry (pages of its own when it is
// large, so that it goes back to the system whole; on the heap when it is small, so that a
// step of one entry does not cost a page), and one hold on the block of loaded texts they
// refer to. Texts are moved, never copied; the ones the
// entries owned go with this when it is dropped.
class DetachedEntries {
public:
    DetachedEntries() noexcept = default;
    DetachedEntries(DetachedEntries&& other) noexcept;
    DetachedEntries& operator=(DetachedEntries&& other) noexcept;
    DetachedEntries(const DetachedEntries&) = delete;
    DetachedEntries& operator=(const DetachedEntries&) = delete;
    ~DetachedEntries();

    [[nodiscard]] std::uint32_t size() const noexcept { return count_; }
    // Entry i of them, in table order: 0 was the first of them in the table.
    [[nodiscard]] const EntryRecord& record(std::uint32_t i) const noexcept;
    [[nodiscard]] std::string_view text(std::uint32_t i) const noexcept;

private:
    friend class EntryTable;

    void release() noexcept;
    // Forgets the entries without freeing their texts (the table holds them again).
    void handedBack() noexcept;

    // Makes room for `count` entries (count_ is set too). Throws std::bad_alloc.
    void makeRoom(std::uint32_t count);
    [[nodiscard]] EntryRecord* records() const noexcept {
        return reinterpret_cast<EntryRecord*>(bytes_);
    }
    [[nodiscard]] const char** texts() const noexcept {
        return reinterpret_cast<const char**>(bytes_ + std::size_t{count_} * sizeof(EntryRecord));
    }

    PageBuffer pages_;                  // large: the records, then the text pointers
    std::unique_ptr<char[]> heap_;      // small: the same
    char* bytes_ = nullptr;             // whichever of them holds the entries
    std::shared_ptr<PageBuffer> block_; // null when no text lies in a loaded block
    std::uint32_t blockUsers_ = 0;
    std::uint32_t count_ = 0;
};

// The one store of the talk table being edited: MaxEntries slots that exist for the whole
// run, entries 0 to entryCount() - 1 in use. Entry i always lives in slot i. Each entry in use
// owns one text of exactly stringSize bytes plus a terminating zero: the texts of a loaded
// file are ranges of the one block that holds them all, released with it in one step once no
// entry refers to it; a text set later has an allocation of its own, and empty texts share
// one terminator. A slot costs no memory until it is first used. The table knows nothing of
// any view of it.
class EntryTable {
public:
    EntryTable();
    ~EntryTable();
    EntryTable(const EntryTable&) = delete;
    EntryTable& operator=(const EntryTable&) = delete;

    [[nodiscard]] std::uint32_t entryCount() const noexcept { return count_; }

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
    // Every entry leaves, its text and its slot going back as removeLastEntry gives them.
    void removeAllEntries() noexcept;
    // Moving whole entries out and back in, texts included, without copying a text.
    // Precondition: entryCount() > 0. The last entry leaves the table with its text.
    [[nodiscard]] DetachedEntry takeLastEntry() noexcept;
    // Precondition: entryCount() < MaxEntries. The entry becomes the new last one, as it was.
    // (A text from the block of a file loaded before the table's present one is copied.)
    void restoreEntry(DetachedEntry&& entry) noexcept;
    // The last `n` entries (all of them, when n > entryCount()) leave the table together.
    // Throws std::bad_alloc, the table as it was.
    [[nodiscard]] DetachedEntries takeLastEntries(std::uint32_t n);
    // Precondition: entryCount() + entries.size() <= MaxEntries. They become the last entries,
    // as they were, in one step; `entries` is left empty. (Texts from the block of a file
    // loaded before the table's present one are copied.)
    void restoreEntries(DetachedEntries&& entries) noexcept;
    // Entry index and `entry` trade places: record and text of each go to the other.
    void exchangeEntry(std::uint32_t index, DetachedEntry& entry) noexcept;
    // Gives entry index `record` and then `text` as setEntryText stores it (stringSize and
    // flags byte 0 follow), and hands back the record and text the entry held before.
    [[nodiscard]] DetachedEntry replaceEntry(std::uint32_t index, const EntryRecord& record,
                                             std::string_view text);

    // Releases the texts of the entries in use; the table is not used afterwards.
    void releaseAllTexts() noexcept;

    // Replaces every entry with the `count` records (40 bytes each, stored as they are) and
    // the texts of a file; the block of the texts the table held goes once the new ones are in
    // place. Cannot fail: whatever can is done in building `texts`.
    void replaceWithLoaded(const unsigned char* records, std::uint32_t count,
                           LoadedTexts&& texts) noexcept;
    // Slots for a load to read its records into, as the table's own are (zero pages, costing
    // nothing until written). Throws std::bad_alloc.
    [[nodiscard]] static PageBuffer freshRecordSlots();
    // The same, the `count` records being the first of `slots` (from freshRecordSlots), which
    // become the table's own slots: no record is copied, and the old slots go back whole.
    void replaceWithLoaded(PageBuffer&& slots, std::uint32_t count, LoadedTexts&& texts) noexcept;

    // Bytes of the block of loaded texts the table holds; 0 once no entry refers to it.
    [[nodiscard]] std::size_t loadedBlockBytes() const noexcept {
        return block_ ? block_->size() : 0;
    }

private:
    friend class TalkTableFile;

    // Releases the text of slot index (which then holds none).
    void releaseText(std::uint32_t index) noexcept;
    [[nodiscard]] bool inBlock(const char* text) const noexcept {
        return block_ && block_->contains(text);
    }
    // The texts the entries own (not the block's) go; the slots then hold no text.
    void releaseOwnTexts() noexcept;
    // What both forms of replaceWithLoaded do once the new records are in the slots.
    void takeLoadedTexts(std::uint32_t oldCount, std::uint32_t newCount,
                         LoadedTexts&& loaded) noexcept;
    // Moves slot index's record and text out (the slot then holds no text), and back in.
    [[nodiscard]] DetachedEntry detach(std::uint32_t index) noexcept;
    void attach(std::uint32_t index, DetachedEntry&& entry) noexcept;
    // The slots from `count` on are out of use: their pages go back to the system.
    void discardUnusedSlots() noexcept;

    PageBuffer recordSlots_;
    PageBuffer textSlots_;
    EntryRecord* records_;
    const char** texts_; // null: no text; else the block's, the shared empty one, or owned
    std::shared_ptr<PageBuffer> block_; // null while no entry refers to one
    std::uint32_t blockUsers_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t touchedSlots_ = 0; // slots from here on unwritten since their pages went back
};

} // namespace parley::talktable
