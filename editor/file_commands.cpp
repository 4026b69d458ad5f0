#include "editor/main_dialog.h"

#include "editor/recovery_session.h"
#include "talktable/file_identity.h"
#include "talktable/talk_table_file.h"

#include <new>
#include <string>
#include <utility>

namespace parley::editor {
namespace {

constexpr std::string_view CannotOpenText = "Cannot open file";
constexpr std::string_view ErrorCaption = "Error";
constexpr std::string_view NoteCaption = "Parleybook";
constexpr std::string_view ChangedOnDiskCaption = "File changed on disk";
// After the path.
constexpr std::string_view ChangedOnDiskText =
    " was changed by another program since it was opened. Save over it?";
constexpr std::string_view OutOfMemoryOnOpenText =
    "There is not enough memory to show the entries of this file. The table is now empty.";

} // namespace

shell::FileDialogStart MainDialog::fileDialogStart(bool offerName) const {
    // The dialogs start where the user is: the current file's folder, with its name offered by
    // Save as. No current file: the working directory, no name.
    // The folders of the recent files are its history.
    const std::string_view path = document_.currentPath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {{}, offerName ? path : std::string_view{}, recentFolders()};
    return {path.substr(0, slash == 0 ? 1 : slash),
            offerName ? path.substr(slash + 1) : std::string_view{}, recentFolders()};
}

void MainDialog::openCommand() {
    const std::optional<std::string> chosen = fileDialog(
        shell::FileDialogMode::Open, TalkTableExtension, TalkTableFilter, fileDialogStart(false));
    if (!chosen)
        return;
    openFile(*chosen);
}

void MainDialog::tellNote(const talktable::FileResult& result) {
    if (!result.note().empty())
        static_cast<void>(messageBox(result.note(), NoteCaption, shell::MessageExclamationOk));
}

void MainDialog::openFile(std::string_view path) {
    const std::string chosen(path);
    const std::unique_ptr<talktable::TalkTableFile> file = document_.makeFile();
    // What a recovery copy records of the file, from the very bytes read.
    file->hashContent(recovery_ != nullptr);
    const talktable::FileResult opening = file->openForReading(chosen);
    if (!opening.ok()) {
        // The chosen path stays: the normal title and a later Save use it.
        document_.setCurrentPath(chosen);
        static_cast<void>(messageBox(CannotOpenText, ErrorCaption, shell::MessageExclamationOk,
                                     talktable::openFailureDetail(chosen, opening)));
        return;
    }

    // A save of this file that was cut short has just had its old bytes put back.
    tellNote(opening);
    // Noted before the read, so that a change made while it reads is one Save asks about.
    const talktable::FileLookup identity = talktable::identifyFile(document_.files(), chosen);
    // The title is kept so that a file refused after it opened leaves it as it was.
    const std::string previousTitle = title();
    setTitle("Loading " + chosen + "...");
    // An unsaved table that the file replaces is kept as a recovery copy.
    if (recovery_)
        recovery_->keepForReplacement();
    const talktable::FileResult read = file->readInto(document_.table());
    if (!read.ok()) {
        // The table and the current file are untouched, so a following Save cannot overwrite
        // the refused file, and a pending title restore shows the old path.
        setTitle(previousTitle);
        static_cast<void>(messageBox(talktable::readFailureText(chosen, read), ErrorCaption,
                                     shell::MessageExclamationOk));
        return;
    }

    if (recovery_)
        recovery_->replaced();
    document_.opened(chosen, identity);
    if (recovery_)
        recovery_->noteFile(file->readIdentity(), file->fileHash());
    applyFileCodePage(chosen);
    showHistoryInMenu();
    try {
        entryList_.rebuild();
    } catch (const std::bad_alloc&) {
        // The list cannot take the file's rows, and the old table went with the load. The
        // text allocates nothing.
        emptyAfterFailedList();
        static_cast<void>(
            messageBox(OutOfMemoryOnOpenText, ErrorCaption, shell::MessageExclamationOk));
        return;
    }
    fileUsed(chosen);
    // The normal title follows as soon as the window handles events again.
    startTitleTimer(1);
    (void)offerRecovery(chosen);
}

void MainDialog::onShown() {
    // Told once, before the start file's own messages; the run goes on without settings.
    if (!settingsProblem_.empty())
        static_cast<void>(messageBox(std::exchange(settingsProblem_, std::string()), "Settings",
                                     shell::MessageExclamationOk));
    // Opened from the running window, so that its titles and messages are Open's own.
    if (std::optional<std::string> file = std::exchange(startFile_, std::nullopt))
        openFile(*file);
    else
        (void)offerRecovery(std::nullopt);
    if (std::optional<std::string> original = std::exchange(startOriginal_, std::nullopt))
        static_cast<void>(openOriginal(*original, startOriginalPage_.value_or(codePage())));
}

void MainDialog::onDropFiles(const shell::DropFilesEvent& event) {
    if (event.items.empty())
        return;
    if (event.items.size() > 1) {
        static_cast<void>(messageBox("Only one file at a time can be opened: drop a single file.",
                                     ErrorCaption, shell::MessageExclamationOk));
        return;
    }
    const shell::DroppedItem& item = event.items.front();
    if (!item.localFile) {
        static_cast<void>(
            messageBox("Only a file on this computer can be opened, not " + item.location,
                       ErrorCaption, shell::MessageExclamationOk));
        return;
    }
    openFile(item.location);
}

void MainDialog::saveAsCommand() {
    std::optional<std::string> chosen = fileDialog(shell::FileDialogMode::Save, TalkTableExtension,
                                                   TalkTableFilter, fileDialogStart(true));
    if (!chosen)
        return;
    document_.setCurrentPath(std::move(*chosen));
    writeCurrentFile();
}

void MainDialog::saveCommand() {
    if (document_.currentPath().empty()) {
        saveAsCommand();
        return;
    }
    // Asked once; No writes nothing, and the table stays unsaved.
    if (document_.changedOnDisk() &&
        messageBox(document_.currentPath() + std::string(ChangedOnDiskText), ChangedOnDiskCaption,
                   shell::MessageExclamationYesNo | shell::MessageDefaultSecond) !=
            shell::AnswerYes)
        return;
    writeCurrentFile();
}

void MainDialog::emptyAfterFailedList() {
    entryList_.deleteAllRows();
    document_.table().removeAllEntries();
    entryList_.showEntryList();
    document_.emptied();
    setTitle(normalTitle());
}

void MainDialog::writeCurrentFile() {
    const std::string& path = document_.currentPath();
    const std::unique_ptr<talktable::TalkTableFile> file = document_.makeFile();
    file->hashContent(recovery_ != nullptr);
    const talktable::FileResult opened = file->openForWriting(path);
    if (!opened.ok()) {
        // A file that could be opened but not saved (no room for the new content, a read-only
        // disk) gets the reason, which also says that the file is unchanged.
        if (opened.status() == talktable::FileStatus::CannotOpen)
            static_cast<void>(messageBox(CannotOpenText, ErrorCaption, shell::MessageExclamationOk,
                                         talktable::openFailureDetail(path, opened)));
        else
            static_cast<void>(messageBox(talktable::writeFailureText(path, opened), ErrorCaption,
                                         shell::MessageExclamationOk));
        return;
    }
    tellNote(opened);

    setTitle("Saving " + path + "...");
    const talktable::FileResult written = file->writeFrom(document_.table());
    if (!written.ok()) {
        // Never " saved." for a file that was not written; the old file is still whole.
        setTitle(normalTitle());
        static_cast<void>(messageBox(talktable::writeFailureText(path, written), ErrorCaption,
                                     shell::MessageExclamationOk));
        return;
    }

    document_.saved();
    if (recovery_)
        recovery_->noteFile(document_.fileIdentity(), file->fileHash());
    fileUsed(path);
    // A page chosen for a table is the one it opens in again, under its new name as well.
    if (codePageReason_ == CodePageReason::Chosen)
        settings_.setCodePageFor(path, document_.codePage());
    setTitle(path + " saved.");
    startTitleTimer(2000);
}

std::string MainDialog::normalTitle() const {
    return std::string(TitlePrefix) + document_.currentPath();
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
