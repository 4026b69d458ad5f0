#pragma once

#include "talktable/code_page.h"
#include "talktable/entry_table.h"
#include "talktable/translation_checks.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace parley::talktable {
class FileSystem;
} // namespace parley::talktable

namespace parley::editor {

class Document;

// The table a translation is made from, open read-only beside the document: read in a code
// page of its own, never written, never part of the document's history. Entry i of the
// document translates entry i of the original.
class OriginalTable {
public:
    // translation: the document whose entries are compared with the original's.
    explicit OriginalTable(const Document& translation) noexcept : translation_(translation) {}

    // Reads the file at path in `page`. Nothing changes when it cannot be opened or read:
    // the answer says why, for a person (UTF-8), and a table already open stays open.
    [[nodiscard]] std::optional<std::string>
    open(talktable::FileSystem& files, const std::string& path, talktable::CodePage page);
    void close() noexcept;

    [[nodiscard]] bool isOpen() const noexcept { return table_ != nullptr; }
    [[nodiscard]] const std::string& path() const noexcept { return path_; }
    [[nodiscard]] talktable::CodePage codePage() const noexcept { return page_; }
    // 0 while none is open.
    [[nodiscard]] std::uint32_t entryCount() const noexcept;

    // The original's misc name and text of the entry, as UTF-8; empty past its last entry or
    // while none is open. The text ends at its first zero byte, as the list shows texts.
    [[nodiscard]] std::string miscNameUtf8(std::uint32_t entry) const;
    [[nodiscard]] std::string textUtf8(std::uint32_t entry) const;
    // The same text as the original's bytes, in codePage(), ending at its first zero byte;
    // empty past its last entry or while none is open. For the checks and the filter, which
    // compare it without decoding it for every key. Only reads: safe from several threads.
    [[nodiscard]] std::string_view textBytes(std::uint32_t entry) const noexcept;

    // Where the document's entry stands against the original: nothing while no original is
    // open or for an entry the document does not have.
    [[nodiscard]] std::optional<talktable::EntryState> stateOf(std::uint32_t entry) const;

private:
    const Document& translation_;
    std::unique_ptr<talktable::EntryTable> table_;
    std::string path_;
    talktable::CodePage page_ = talktable::CodePage::Windows1252;
};

// The first entry after `from` (before it when !forward) whose state is `state`, round the
// end and back to `from` itself; from the first (last) entry when there is no `from`.
[[nodiscard]] std::optional<std::uint32_t>
nextInState(const OriginalTable& original, talktable::EntryState state, std::uint32_t entryCount,
            std::optional<std::uint32_t> from, bool forward);

// What the list and its tooltips show of a state: a mark that is a character, not a colour,
// and a sentence.
[[nodiscard]] std::string_view entryStateMark(talktable::EntryState state) noexcept;
[[nodiscard]] std::string_view entryStateToolTip(talktable::EntryState state) noexcept;

} // namespace parley::editor
