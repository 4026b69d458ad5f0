#include "talktable/entry_table.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace parley::talktable {

namespace {

// A slot whose text has been released (after releaseAllTexts) reads as empty rather than
// handing out a null pointer.
constexpr char NoText[1] = {'\0'};

} // namespace

EntryTable::EntryTable()
    : records(std::make_unique<EntryRecord[]>(MaxEntries)),
      texts(std::make_unique<std::unique_ptr<char[]>[]>(MaxEntries)),
      incomingTexts(std::make_unique<std::unique_ptr<char[]>[]>(MaxEntries)) {}

EntryTable::~EntryTable() = default;

EntryRecord& EntryTable::entryRecord(std::uint32_t index) noexcept {
    return records[index];
}

const EntryRecord& EntryTable::entryRecord(std::uint32_t index) const noexcept {
    return records[index];
}

const char* EntryTable::entryText(std::uint32_t index) const noexcept {
    const char* text = texts[index].get();
    return text != nullptr ? text : NoText;
}

std::string_view EntryTable::entryTextBytes(std::uint32_t index) const noexcept {
    const char* text = texts[index].get();
    if (text == nullptr)
        return {};
    return {text, records[index].stringSize()};
}

std::string_view EntryTable::miscNameText(std::uint32_t index) const noexcept {
    return records[index].miscName();
}

void EntryTable::setMiscName(std::uint32_t index, std::string_view name) noexcept {
    records[index].setMiscName(name);
}

void EntryTable::setEntryText(std::uint32_t index, std::string_view text) {
    setEntryTextBytes(index, text.substr(0, text.find('\0')));
    records[index].refreshFlags();
}

void EntryTable::setEntryTextBytes(std::uint32_t index, std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("an entry's text cannot exceed 4 GiB");
    // The new text is complete before the old one goes, so a failed allocation changes nothing.
    auto stored = std::make_unique_for_overwrite<char[]>(text.size() + 1);
    if (!text.empty())
        std::memcpy(stored.get(), text.data(), text.size());
    stored[text.size()] = '\0';
    texts[index] = std::move(stored);
    EntryRecord& record = records[index];
    record.setStringSize(static_cast<std::uint32_t>(text.size()));
}

void EntryTable::appendBlankEntry() {
    if (count >= MaxEntries)
        return;
    auto empty = std::make_unique<char[]>(1);
    EntryRecord& record = records[count];
    record = EntryRecord{};
    record.bytes[EntryRecord::FlagsAt] = 7;
    texts[count] = std::move(empty);
    ++count;
}

void EntryTable::removeLastEntry() noexcept {
    if (count == 0)
        return;
    --count;
    texts[count].reset();
}

std::string_view DetachedEntry::text() const noexcept {
    if (text_ == nullptr)
        return {};
    return {text_.get(), record_.stringSize()};
}

DetachedEntry EntryTable::takeLastEntry() noexcept {
    DetachedEntry entry;
    if (count == 0)
        return entry;
    --count;
    entry.record_ = records[count];
    entry.text_ = std::move(texts[count]);
    return entry;
}

void EntryTable::restoreEntry(DetachedEntry&& entry) noexcept {
    if (count >= MaxEntries)
        return;
    records[count] = entry.record_;
    texts[count] = std::move(entry.text_);
    ++count;
}

void EntryTable::exchangeEntry(std::uint32_t index, DetachedEntry& entry) noexcept {
    std::swap(records[index], entry.record_);
    std::swap(texts[index], entry.text_);
}

DetachedEntry EntryTable::replaceEntry(std::uint32_t index, const EntryRecord& record,
                                       std::string_view text) {
    DetachedEntry before;
    before.record_ = records[index];
    // Moved aside, since setEntryText would release it; put back if the new text fails.
    before.text_ = std::move(texts[index]);
    records[index] = record;
    try {
        setEntryText(index, text);
    } catch (...) {
        records[index] = before.record_;
        texts[index] = std::move(before.text_);
        throw;
    }
    return before;
}

void EntryTable::releaseAllTexts() noexcept {
    for (std::uint32_t i = 0; i < count; ++i)
        texts[i].reset();
}

} // namespace parley::talktable
