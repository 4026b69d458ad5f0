/*
 * Holds the table a translation is made from and tells how each entry of the document stands
 * against it. open takes over the new table, path and code page together, once the whole file has
 * been read; close drops the table. The lookups treat a closed original as one with no entries.
 * stateOf pairs the two entries for talktable::entryState, nextInState walks the document by its
 * answers, and the last two functions turn a state into what the user sees.
 */
#include "editor/original_table.h"

#include "editor/document.h"
#include "talktable/file_result.h"
#include "talktable/talk_table_file.h"

#include <cstring>
#include <new>

namespace parley::editor {
namespace {

// Up to the first zero byte: what the list shows of a text.
std::string_view shownText(std::string_view bytes) noexcept {
    // The result is a view into the same bytes, not a copy: the five bytes H, i, 0, x, x give the
    // first two.
    const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
    return zero == nullptr ? bytes
                           : bytes.substr(0, static_cast<std::size_t>(
                                                 static_cast<const char*>(zero) - bytes.data()));
}

} // namespace

std::optional<std::string> OriginalTable::open(talktable::FileSystem& files,
                                               const std::string& path, talktable::CodePage page) {
    talktable::TalkTableFile file(files);
    const talktable::FileResult opened = file.openForReading(path);
    if (!opened.ok())
        return talktable::withReason("The original " + path + " could not be opened",
                                     opened.reason());
    // Read into a table of its own, so that a refused file leaves the open original as it was.
    std::unique_ptr<talktable::EntryTable> read;
    try {
        read = std::make_unique<talktable::EntryTable>();
    } catch (const std::bad_alloc&) {
        // Running out of memory here becomes a refusal text like the other failures, so the caller
        // has one kind of answer to show.
        return "There is not enough memory to open the original " + path;
    }
    const talktable::FileResult result = file.readInto(*read);
    if (!result.ok())
        return talktable::readFailureText(path, result);
    // The first change to the object; each failure has returned by now. The move frees the
    // previous table, and with it the bytes that earlier views from textBytes point to.
    table_ = std::move(read);
    path_ = path;
    page_ = page;
    return std::nullopt;
}

void OriginalTable::close() noexcept {
    // A null table_ is what marks the original as closed. page_ keeps its last value, so
    // codePage() means something only while isOpen().
    table_.reset();
    path_.clear();
}

std::uint32_t OriginalTable::entryCount() const noexcept {
    // The 0 for a closed original lets the lookups below guard against a null table_ and an entry
    // past the end with a single comparison.
    return table_ != nullptr ? table_->entryCount() : 0;
}

std::string OriginalTable::miscNameUtf8(std::uint32_t entry) const {
    if (entry >= entryCount())
        return {};
    return talktable::decodeToUtf8(page_, table_->miscNameText(entry));
}

std::string OriginalTable::textUtf8(std::uint32_t entry) const {
    if (entry >= entryCount())
        return {};
    return talktable::decodeToUtf8(page_, shownText(table_->entryTextBytes(entry)));
}

std::string_view OriginalTable::textBytes(std::uint32_t entry) const noexcept {
    // The view points into the table and lasts only until close or the next successful open.
    return entry < entryCount() ? shownText(table_->entryTextBytes(entry)) : std::string_view();
}

std::optional<talktable::EntryState> OriginalTable::stateOf(std::uint32_t entry) const {
    const talktable::EntryTable& translation = translation_.table();
    if (!isOpen() || entry >= translation.entryCount())
        return std::nullopt;
    // Each side carries its own code page, as the same letter can be a different byte in the two
    // tables.
    const talktable::CodedEntry translated{translation.miscNameText(entry),
                                           shownText(translation.entryTextBytes(entry)),
                                           translation_.codePage()};
    // The null pointer stands for an entry without a counterpart. With 120 entries in the document
    // and 100 in the original, entry 99 is compared, entry 100 comes here, and entry 120 has
    // already returned nothing.
    if (entry >= table_->entryCount())
        return talktable::entryState(nullptr, translated);
    const talktable::CodedEntry original{table_->miscNameText(entry),
                                         shownText(table_->entryTextBytes(entry)), page_};
    return talktable::entryState(&original, translated);
}

std::optional<std::uint32_t> nextInState(const OriginalTable& original, talktable::EntryState state,
                                         std::uint32_t entryCount,
                                         std::optional<std::uint32_t> from, bool forward) {
    // Must come first: entryCount - 1 below would wrap round to the largest value for an empty
    // table.
    if (entryCount == 0)
        return std::nullopt;
    if (from && *from >= entryCount)
        from.reset();
    // Without a selection the walk starts as if from just before the first entry (or after the
    // last), and so looks at every entry once.
    std::uint32_t at = from ? *from : (forward ? entryCount - 1 : 0);
    // With 5 entries and from = 3, forward looks at 4, 0, 1, 2, 3 and backward at 2, 1, 0, 4, 3.
    for (std::uint32_t step = 0; step < entryCount; ++step) {
        at = forward ? (at + 1 == entryCount ? 0 : at + 1) : (at == 0 ? entryCount - 1 : at - 1);
        // An entry without a state is an empty optional, which equals no state, so it is passed
        // over.
        if (original.stateOf(at) == state)
            return at;
    }
    return std::nullopt;
}

std::string_view entryStateMark(talktable::EntryState state) noexcept {
    switch (state) {
    case talktable::EntryState::Untranslated:
        // The marks are spelled as UTF-8 bytes, so they do not depend on the encoding of the
        // source.
        return "\xE2\x80\xA2"; // a bullet: still to do
    case talktable::EntryState::Translated:
        return "\xE2\x9C\x93"; // a check mark
    case talktable::EntryState::Empty:
        return "\xE2\x88\x85"; // the empty set
    case talktable::EntryState::NotInOriginal:
        return "+";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a state added later.
    return {};
}

std::string_view entryStateToolTip(talktable::EntryState state) noexcept {
    switch (state) {
    case talktable::EntryState::Untranslated:
        return "Untranslated: the text is the original's";
    case talktable::EntryState::Translated:
        return "Translated";
    case talktable::EntryState::Empty:
        return "Empty: no text where the original has one";
    case talktable::EntryState::NotInOriginal:
        return "Not in the original: past its last entry";
    }
    return {};
}

} // namespace parley::editor
