#include "editor/main_dialog.h"

#include "talktable/talk_table_file.h"

#include <new>
#include <string>

namespace parley::editor {
namespace {

constexpr std::string_view CannotOpenText = "Cannot open file";
constexpr std::string_view ErrorCaption = "Error";
constexpr std::string_view OutOfMemoryOnOpenText =
    "There is not enough memory to show the entries of this file. The table is now empty.";

// "<lead>: <reason>", or the lead alone when the file layer gave no reason.
std::string withReason(std::string lead, const std::string& reason) {
    if (!reason.empty())
        lead += ": " + reason;
    return lead;
}

} // namespace

std::unique_ptr<talktable::TalkTableFile> MainDialog::makeFile() const {
    if (files_ != nullptr)
        return std::make_unique<talktable::TalkTableFile>(*files_);
    return std::make_unique<talktable::TalkTableFile>();
}

void MainDialog::openCommand() {
    std::optional<std::string> chosen =
        fileDialog(shell::FileDialogMode::Open, TalkTableExtension, talkTableFilter);
    if (!chosen)
        return;

    // Kept so that a file refused after it opened leaves path and title as they were.
    std::string previousPath = currentPath_;
    const std::string previousTitle = title();
    currentPath_ = std::move(*chosen);

    const std::unique_ptr<talktable::TalkTableFile> file = makeFile();
    if (!file->openForReading(currentPath_).ok()) {
        // The chosen path stays: the normal title and a later Save use it.
        static_cast<void>(messageBox(CannotOpenText, ErrorCaption, shell::MessageExclamationOk));
        return;
    }

    setTitle("Loading " + currentPath_ + "...");
    const talktable::FileResult read = file->readInto(table_);
    if (!read.ok()) {
        // The table is untouched. Restoring the path first means a following Save cannot
        // overwrite the refused file, and a pending title restore shows the old path.
        const std::string refused = currentPath_;
        currentPath_ = std::move(previousPath);
        setTitle(previousTitle);
        const std::string text =
            read.status() == talktable::FileStatus::NotTalkTable
                ? withReason("The file " + refused + " is not a valid talk table", read.reason())
                : withReason("The file " + refused + " could not be read", read.reason());
        static_cast<void>(messageBox(text, ErrorCaption, shell::MessageExclamationOk));
        return;
    }

    forgetHistory();
    try {
        rebuildEntryList();
    } catch (const std::bad_alloc&) {
        // The list cannot take the file's rows. The old table went with the load, so table
        // and list both become empty, and the path is forgotten so that no Save writes the
        // empty table over a file without asking. The text allocates nothing.
        if (shell::ListControl* rows = list())
            rows->deleteAllRows();
        while (table_.entryCount() > 0)
            table_.removeLastEntry();
        showEntryList();
        currentPath_.clear();
        setTitle(normalTitle());
        static_cast<void>(
            messageBox(OutOfMemoryOnOpenText, ErrorCaption, shell::MessageExclamationOk));
        return;
    }
    // The normal title follows as soon as the window handles events again.
    startTitleTimer(1);
}

void MainDialog::saveAsCommand() {
    std::optional<std::string> chosen =
        fileDialog(shell::FileDialogMode::Save, TalkTableExtension, talkTableFilter);
    if (!chosen)
        return;
    currentPath_ = std::move(*chosen);
    writeCurrentFile();
}

void MainDialog::saveCommand() {
    if (currentPath_.empty()) {
        saveAsCommand();
        return;
    }
    writeCurrentFile();
}

void MainDialog::writeCurrentFile() {
    const std::unique_ptr<talktable::TalkTableFile> file = makeFile();
    const talktable::FileResult opened = file->openForWriting(currentPath_);
    if (!opened.ok()) {
        // A file that could be opened but not saved (no room for the new content, a read-only
        // disk) gets the reason, which also says that the file is unchanged.
        const std::string text =
            opened.status() == talktable::FileStatus::CannotOpen
                ? std::string(CannotOpenText)
                : withReason("The file " + currentPath_ + " could not be written", opened.reason());
        static_cast<void>(messageBox(text, ErrorCaption, shell::MessageExclamationOk));
        return;
    }

    setTitle("Saving " + currentPath_ + "...");
    const talktable::FileResult written = file->writeFrom(table_);
    if (!written.ok()) {
        // Never " saved." for a file that was not written; the old file is still whole.
        setTitle(normalTitle());
        static_cast<void>(messageBox(
            withReason("The file " + currentPath_ + " could not be written", written.reason()),
            ErrorCaption, shell::MessageExclamationOk));
        return;
    }

    setTitle(currentPath_ + " saved.");
    startTitleTimer(2000);
}

std::string MainDialog::normalTitle() const {
    return std::string(TitlePrefix) + currentPath_;
}

void MainDialog::startTitleTimer(unsigned milliseconds) {
    // Starting timer 0 again replaces a pending one.
    startTimer(TitleTimerId, milliseconds);
}

void MainDialog::restoreTitle() {
    setTitle(normalTitle());
    stopTimer(TitleTimerId);
}

} // namespace parley::editor
