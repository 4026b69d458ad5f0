#include "talktable/entry_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace parley::talktable {

namespace {

// The one text of every empty entry (blank, loaded or set empty), owned by none of them; a
// slot without a text (after releaseAllTexts) reads as it too, rather than as a null pointer.
constexpr char EmptyText[1] = {'\0'};

// Slots out of use give their pages back in steps of this many, so that removing entries one
// by one costs one system call per step.
constexpr std::uint32_t DiscardStep = 4096;

std::uint32_t stringSizeOf(const unsigned char* record) noexcept {
    return loadLittle32(record + EntryRecord::StringSizeAt);
}

std::uint32_t stringOffsetOf(const unsigned char* record) noexcept {
    return loadLittle32(record + EntryRecord::StringOffsetAt);
}

// A text of its own: `size` bytes of `text` and the zero byte after them.
char* ownCopy(const char* text, std::size_t size) {
    char* own = new char[size + 1];
    std::memcpy(own, text, size);
    own[size] = '\0';
    return own;
}

// A text's range in the file, for the texts that are not in file order.
struct TextRange {
    std::size_t end;
    std::size_t start;
    std::uint32_t entry;
};

} // namespace

LoadedTexts::LoadedTexts(PageBuffer fileBytes, std::size_t textDataAt, const unsigned char* records,
                         std::uint32_t count)
    : textDataAt_(textDataAt), file_(std::move(fileBytes)) {
    // In place when each text starts where the one before it ended or later, and no earlier
    // than its own place in the block: the texts can then move down one by one, each with
    // its zero byte after it, without touching a byte still to be moved.
    std::size_t place = 0;
    std::size_t previousEnd = 0;
    std::uint32_t users = 0;
    bool inOrder = true;
    for (std::uint32_t i = 0; i < count && inOrder; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
        const std::size_t size = stringSizeOf(record);
        if (size == 0)
            continue;
        const std::size_t start = textDataAt + stringOffsetOf(record);
        inOrder = start >= previousEnd && start >= place;
        previousEnd = start + size;
        place += size + 1;
        ++users;
    }
    if (inOrder) {
        block_ = std::make_shared<PageBuffer>();
        inPlace_ = true;
        users_ = users;
        blockSize_ = place;
        return;
    }

    // Otherwise each distinct text is copied once into a new block. Texts that end at the same
    // byte share the copy of the longest of them (a zero byte can follow only one end), so
    // records that name the same range share its bytes.
    PageBuffer rangeBytes(std::size_t{count} * sizeof(TextRange));
    auto* const ranges = reinterpret_cast<TextRange*>(rangeBytes.data());
    std::size_t used = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record = records + std::size_t{EntryRecord::Size} * i;
        const std::size_t size = stringSizeOf(record);
        if (size == 0)
            continue;
        const std::size_t start = textDataAt + stringOffsetOf(record);
        ranges[used++] = TextRange{start + size, start, i};
    }
    std::sort(ranges, ranges + used, [](const TextRange& a, const TextRange& b) {
        return a.end != b.end ? a.end < b.end : a.start < b.start;
    });
    std::size_t total = 0;
    for (std::size_t k = 0; k < used; ++k)
        if (k == 0 || ranges[k].end != ranges[k - 1].end)
            total += ranges[k].end - ranges[k].start + 1;

    block_ = std::make_shared<PageBuffer>(total);
    offsets_ = PageBuffer(std::size_t{count} * sizeof(std::size_t));
    auto* const offsets = reinterpret_cast<std::size_t*>(offsets_.data());
    const char* const file = file_.data();
    char* const block = block_->data();
    std::size_t at = 0;
    std::size_t copyAt = 0;
    std::size_t copyStart = 0;
    for (std::size_t k = 0; k < used; ++k) {
        const TextRange& range = ranges[k];
        if (k == 0 || range.end != ranges[k - 1].end) {
            const std::size_t length = range.end - range.start;
            std::memcpy(block + at, file + range.start, length);
            block[at + length] = '\0';
            copyAt = at;
            copyStart = range.start;
            at += length + 1;
        }
        offsets[range.entry] = copyAt + (range.start - copyStart);
    }
    users_ = static_cast<std::uint32_t>(used);
    blockSize_ = total;
}

EntryTable::EntryTable()
    : recordSlots_(std::size_t{MaxEntries} * sizeof(EntryRecord)),
      textSlots_(std::size_t{MaxEntries} * sizeof(const char*)),
      records_(reinterpret_cast<EntryRecord*>(recordSlots_.data())),
      texts_(reinterpret_cast<const char**>(textSlots_.data())) {}

EntryTable::~EntryTable() {
    for (std::uint32_t i = 0; i < count_; ++i)
        releaseText(i);
}

EntryRecord& EntryTable::entryRecord(std::uint32_t index) noexcept {
    return records_[index];
}

const EntryRecord& EntryTable::entryRecord(std::uint32_t index) const noexcept {
    return records_[index];
}

const char* EntryTable::entryText(std::uint32_t index) const noexcept {
    const char* text = texts_[index];
    return text != nullptr ? text : EmptyText;
}

std::string_view EntryTable::entryTextBytes(std::uint32_t index) const noexcept {
    const char* text = texts_[index];
    if (text == nullptr)
        return {};
    return {text, records_[index].stringSize()};
}

std::string_view EntryTable::miscNameText(std::uint32_t index) const noexcept {
    return records_[index].miscName();
}

void EntryTable::setMiscName(std::uint32_t index, std::string_view name) noexcept {
    records_[index].setMiscName(name);
}

void EntryTable::setEntryText(std::uint32_t index, std::string_view text) {
    setEntryTextBytes(index, text.substr(0, text.find('\0')));
    records_[index].refreshFlags();
}

void EntryTable::setEntryTextBytes(std::uint32_t index, std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("an entry's text cannot exceed 4 GiB");
    // The new text is complete before the old one goes (text may even lie inside it), so a
    // failed allocation changes nothing.
    const char* stored = text.empty() ? EmptyText : ownCopy(text.data(), text.size());
    releaseText(index);
    texts_[index] = stored;
    EntryRecord& record = records_[index];
    record.setStringSize(static_cast<std::uint32_t>(text.size()));
}

void EntryTable::appendBlankEntry() {
    if (count_ >= MaxEntries)
        return;
    EntryRecord& record = records_[count_];
    record = EntryRecord{};
    record.bytes[EntryRecord::FlagsAt] = 7;
    texts_[count_] = EmptyText;
    ++count_;
    touchedSlots_ = std::max(touchedSlots_, count_);
}

void EntryTable::removeLastEntry() noexcept {
    if (count_ == 0)
        return;
    --count_;
    releaseText(count_);
    if (count_ % DiscardStep == 0)
        discardUnusedSlots();
}

void EntryTable::removeAllEntries() noexcept {
    while (count_ > 0)
        releaseText(--count_);
    discardUnusedSlots();
}

std::string_view DetachedEntry::text() const noexcept {
    if (text_ == nullptr)
        return {};
    return {text_, record_.stringSize()};
}

DetachedEntry EntryTable::detach(std::uint32_t index) noexcept {
    DetachedEntry entry;
    entry.record_ = records_[index];
    const char* text = texts_[index];
    texts_[index] = nullptr;
    entry.text_ = text;
    if (text == nullptr || text == EmptyText)
        return entry;
    if (inBlock(text)) {
        // The entry keeps the block alive; the table lets go of it with its last user.
        entry.block_ = block_;
        if (--blockUsers_ == 0)
            block_.reset();
    } else {
        entry.owned_.reset(const_cast<char*>(text));
    }
    return entry;
}

void EntryTable::attach(std::uint32_t index, DetachedEntry&& entry) noexcept {
    records_[index] = entry.record_;
    const char* text = entry.text_ != nullptr ? entry.text_ : EmptyText;
    if (entry.owned_) {
        text = entry.owned_.release();
    } else if (entry.block_) {
        if (!block_)
            block_ = entry.block_;
        if (block_ == entry.block_) {
            ++blockUsers_;
        } else {
            // The block of a file loaded before this one: the text gets its own copy, so that
            // the table refers to one block only.
            text = ownCopy(entry.text_, entry.record_.stringSize());
        }
        entry.block_.reset();
    }
    entry.text_ = nullptr;
    texts_[index] = text;
}

DetachedEntry EntryTable::takeLastEntry() noexcept {
    if (count_ == 0)
        return {};
    --count_;
    DetachedEntry entry = detach(count_);
    if (count_ % DiscardStep == 0)
        discardUnusedSlots();
    return entry;
}

void EntryTable::restoreEntry(DetachedEntry&& entry) noexcept {
    if (count_ >= MaxEntries)
        return;
    attach(count_, std::move(entry));
    ++count_;
    touchedSlots_ = std::max(touchedSlots_, count_);
}

DetachedEntries::DetachedEntries(DetachedEntries&& other) noexcept
    : pages_(std::move(other.pages_)), heap_(std::move(other.heap_)), bytes_(other.bytes_),
      block_(std::move(other.block_)), blockUsers_(other.blockUsers_), count_(other.count_) {
    other.handedBack();
}

DetachedEntries& DetachedEntries::operator=(DetachedEntries&& other) noexcept {
    if (this != &other) {
        release();
        pages_ = std::move(other.pages_);
        heap_ = std::move(other.heap_);
        bytes_ = other.bytes_;
        block_ = std::move(other.block_);
        blockUsers_ = other.blockUsers_;
        count_ = other.count_;
        other.handedBack();
    }
    return *this;
}

DetachedEntries::~DetachedEntries() {
    release();
}

const EntryRecord& DetachedEntries::record(std::uint32_t i) const noexcept {
    return records()[i];
}

std::string_view DetachedEntries::text(std::uint32_t i) const noexcept {
    const char* text = texts()[i];
    if (text == nullptr)
        return {};
    return {text, record(i).stringSize()};
}

void DetachedEntries::makeRoom(std::uint32_t count) {
    // From this size on the entries take pages of their own.
    constexpr std::size_t PagesFrom = std::size_t{64} << 10;
    const std::size_t size = std::size_t{count} * (sizeof(EntryRecord) + sizeof(const char*));
    if (size >= PagesFrom) {
        pages_ = PageBuffer(size);
        bytes_ = pages_.data();
    } else {
        heap_ = std::make_unique_for_overwrite<char[]>(size);
        bytes_ = heap_.get();
    }
    count_ = count;
}

void DetachedEntries::release() noexcept {
    if (bytes_ != nullptr) {
        const char* const* const held = texts();
        for (std::uint32_t i = 0; i < count_; ++i) {
            const char* text = held[i];
            if (text != nullptr && text != EmptyText && !(block_ && block_->contains(text)))
                delete[] text;
        }
    }
    handedBack();
}

void DetachedEntries::handedBack() noexcept {
    pages_.reset();
    heap_.reset();
    bytes_ = nullptr;
    block_.reset();
    blockUsers_ = 0;
    count_ = 0;
}

DetachedEntries EntryTable::takeLastEntries(std::uint32_t n) {
    n = std::min(n, count_);
    DetachedEntries out;
    if (n == 0)
        return out;
    // Everything that can fail comes first.
    out.makeRoom(n);
    const std::uint32_t first = count_ - n;
    std::memcpy(out.records(), records_ + first, std::size_t{n} * sizeof(EntryRecord));
    std::memcpy(out.texts(), texts_ + first, std::size_t{n} * sizeof(const char*));
    std::uint32_t users = 0;
    for (std::uint32_t i = first; i < count_; ++i) {
        if (inBlock(texts_[i]))
            ++users;
        texts_[i] = nullptr;
    }
    if (users > 0) {
        // The entries keep the block alive; the table lets go of it with its last user.
        out.block_ = block_;
        out.blockUsers_ = users;
        blockUsers_ -= users;
        if (blockUsers_ == 0)
            block_.reset();
    }
    count_ = first;
    discardUnusedSlots();
    return out;
}

void EntryTable::restoreEntries(DetachedEntries&& entries) noexcept {
    const std::uint32_t n = entries.count_;
    if (n == 0 || n > MaxEntries - count_)
        return;
    std::memcpy(records_ + count_, entries.records(), std::size_t{n} * sizeof(EntryRecord));
    const char* const* const from = entries.texts();
    if (entries.block_ && block_ && block_ != entries.block_) {
        // The block of a file loaded before this one: its texts get copies of their own, so
        // that the table refers to one block only.
        for (std::uint32_t i = 0; i < n; ++i) {
            const char* text = from[i];
            if (entries.block_->contains(text))
                text = ownCopy(text, records_[count_ + i].stringSize());
            texts_[count_ + i] = text;
        }
    } else {
        std::memcpy(texts_ + count_, from, std::size_t{n} * sizeof(const char*));
        if (entries.block_) {
            if (!block_)
                block_ = entries.block_;
            blockUsers_ += entries.blockUsers_;
        }
    }
    count_ += n;
    touchedSlots_ = std::max(touchedSlots_, count_);
    entries.handedBack();
}

void EntryTable::exchangeEntry(std::uint32_t index, DetachedEntry& entry) noexcept {
    DetachedEntry held = detach(index);
    attach(index, std::move(entry));
    entry = std::move(held);
}

DetachedEntry EntryTable::replaceEntry(std::uint32_t index, const EntryRecord& record,
                                       std::string_view text) {
    DetachedEntry before = detach(index);
    records_[index] = record;
    try {
        setEntryText(index, text);
    } catch (...) {
        attach(index, std::move(before));
        throw;
    }
    return before;
}

void EntryTable::releaseAllTexts() noexcept {
    for (std::uint32_t i = 0; i < count_; ++i)
        releaseText(i);
    block_.reset();
    blockUsers_ = 0;
}

PageBuffer EntryTable::freshRecordSlots() {
    return PageBuffer(std::size_t{MaxEntries} * sizeof(EntryRecord));
}

void EntryTable::replaceWithLoaded(const unsigned char* fileRecords, std::uint32_t newCount,
                                   LoadedTexts&& loaded) noexcept {
    const std::uint32_t oldCount = count_;
    releaseOwnTexts();
    // The records first: they may lie among the file's bytes that the texts move into.
    if (newCount > 0)
        std::memcpy(records_, fileRecords, std::size_t{EntryRecord::Size} * newCount);
    takeLoadedTexts(oldCount, newCount, std::move(loaded));
}

void EntryTable::replaceWithLoaded(PageBuffer&& slots, std::uint32_t newCount,
                                   LoadedTexts&& loaded) noexcept {
    const std::uint32_t oldCount = count_;
    releaseOwnTexts();
    const PageBuffer oldSlots = std::exchange(recordSlots_, std::move(slots));
    records_ = reinterpret_cast<EntryRecord*>(recordSlots_.data());
    takeLoadedTexts(oldCount, newCount, std::move(loaded));
}

void EntryTable::releaseOwnTexts() noexcept {
    // Before the records that give their sizes change; the block's texts stay where they are
    // until the new texts are in place.
    for (std::uint32_t i = 0; i < count_; ++i) {
        const char* text = texts_[i];
        texts_[i] = nullptr;
        if (text != nullptr && text != EmptyText && !inBlock(text))
            delete[] text;
    }
}

void EntryTable::takeLoadedTexts(std::uint32_t oldCount, std::uint32_t newCount,
                                 LoadedTexts&& loaded) noexcept {
    std::shared_ptr<PageBuffer> oldBlock = std::move(block_);
    if (loaded.inPlace_) {
        char* const bytes = loaded.file_.data();
        std::size_t at = 0;
        for (std::uint32_t i = 0; i < newCount; ++i) {
            const std::size_t size = records_[i].stringSize();
            if (size == 0) {
                texts_[i] = EmptyText;
                continue;
            }
            const std::size_t start = loaded.textDataAt_ + records_[i].stringOffset();
            std::memmove(bytes + at, bytes + start, size);
            bytes[at + size] = '\0';
            texts_[i] = bytes + at;
            at += size + 1;
        }
        *loaded.block_ = std::move(loaded.file_);
        loaded.block_->shrink(at);
    } else {
        const auto* const offsets = reinterpret_cast<const std::size_t*>(loaded.offsets_.data());
        char* const bytes = loaded.block_->data();
        for (std::uint32_t i = 0; i < newCount; ++i)
            texts_[i] = records_[i].stringSize() == 0 ? EmptyText : bytes + offsets[i];
        loaded.file_.reset();
        loaded.offsets_.reset();
    }
    blockUsers_ = loaded.users_;
    if (blockUsers_ > 0)
        block_ = std::move(loaded.block_);
    loaded.block_.reset();
    count_ = newCount;
    touchedSlots_ = std::max(touchedSlots_, count_);
    oldBlock.reset();
    if (newCount + DiscardStep <= oldCount)
        discardUnusedSlots();
}

void EntryTable::releaseText(std::uint32_t index) noexcept {
    const char* text = texts_[index];
    texts_[index] = nullptr;
    if (text == nullptr || text == EmptyText)
        return;
    if (inBlock(text)) {
        // The last entry to leave the block takes it along.
        if (--blockUsers_ == 0)
            block_.reset();
        return;
    }
    delete[] text;
}

void EntryTable::discardUnusedSlots() noexcept {
    if (touchedSlots_ <= count_)
        return;
    recordSlots_.discardFrom(std::size_t{count_} * sizeof(EntryRecord));
    textSlots_.discardFrom(std::size_t{count_} * sizeof(const char*));
    touchedSlots_ = count_;
}

} // namespace parley::talktable
