#pragma once

#include "editor/editor_dialog.h"
#include "talktable/code_page.h"
#include "talktable/entry_record.h"
#include "talktable/translation_checks.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace parley::editor {

inline constexpr int EntryEditLayout = 129;
inline constexpr int MiscNameBoxId = 1002;
inline constexpr int EntryTextBoxId = 1003;
inline constexpr int EntryEditOkId = 1004;
inline constexpr int EntryEditCancelId = 1005;
// The editor while an original is open: its misc name and text, read-only, above the text box.
inline constexpr int EntryEditOriginalLayout = 133;
inline constexpr int OriginalMiscNameBoxId = 1020;
inline constexpr int OriginalTextBoxId = 1021;
// Under the text box, read-only: what the checks against the original find, one per line.
inline constexpr int OriginalChecksBoxId = 1022;

// Read capacities on OK (terminator counted): 65534 characters of text, 22 of misc name.
inline constexpr std::size_t TextReadCapacity = 65535;
inline constexpr std::size_t MiscNameReadCapacity = talktable::EntryRecord::MaxMiscNameLength + 1;

// What the checks against the original (talktable/translation_checks.h) find in a text, as the
// entry editor lists them: differing placeholders, a different number of line breaks, and a
// text longer than maxRatio times the original's; one line each, nothing when all agree.
[[nodiscard]] std::string originalCheckNotes(const talktable::CodedEntry& original,
                                             const talktable::CodedEntry& text,
                                             std::optional<double> maxRatio);

// The modal editor of one entry's misc name and text. OK writes the misc name into the
// entry's record; the text is handed back through resultText() for the caller to store.
class EntryEditDialog : public EditorDialog {
public:
    EntryEditDialog();
    // With the original's misc name and text (UTF-8) shown above the text box, in
    // EntryEditOriginalLayout.
    EntryEditDialog(std::string originalMiscName, std::string originalText);

    // text: the entry's zero-terminated text, copied at once (up to its first zero byte),
    // so resultText() is complete from here on, whatever way the dialog is left.
    void setEntry(std::uint32_t entryNumber, talktable::EntryRecord& record, const char* text);
    // With an original shown: the text box is checked against the original's text (its bytes
    // in `originalPage`) as it is typed, the box's text read in `tablePage`, and what the
    // checks find listed under it. Not for an entry past the original's last one, which has
    // nothing to be checked against.
    void checkAgainstOriginal(std::string originalText, talktable::CodePage originalPage,
                              talktable::CodePage tablePage, std::optional<double> maxRatio);

    // The given text, or after OK the box's text with line breaks as single line feeds.
    [[nodiscard]] const std::string& resultText() const noexcept { return resultText_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int controlId, shell::Notification notification) override;

private:
    void okCommand();
    // The checks' list for the text box as it is now.
    void showChecks();

    talktable::EntryRecord* record_ = nullptr;
    std::uint32_t entryNumber_ = 0;
    std::string resultText_;
    std::optional<std::pair<std::string, std::string>> original_;
    struct Checks {
        std::string originalText;
        talktable::CodePage originalPage;
        talktable::CodePage tablePage;
        std::optional<double> maxRatio;
        std::string shown; // what the list shows, so that it is set only when it changes
    };
    std::optional<Checks> checks_;
    // Grows past TextReadCapacity for a loaded text longer than that, so that an unchanged
    // OK gives it back whole.
    std::size_t textReadCapacity_ = TextReadCapacity;
};

} // namespace parley::editor
