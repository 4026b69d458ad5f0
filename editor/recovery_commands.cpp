// Recovery copies in the main window: started with the run, offered at start-up and when a file
// with a copy opens, written on the way out, and listed in the window menu.

#include "editor/main_dialog.h"
#include "editor/recovery_dialog.h"
#include "editor/recovery_identity.h"
#include "editor/recovery_session.h"
#include "editor/recovery_texts.h"
#include "talktable/file_system.h"
#include "talktable/talk_table_file.h"

#include <cstdio>
#include <new>
#include <utility>

namespace parley::editor {
namespace {

talktable::CodePage codePageOf(unsigned windowsNumber, talktable::CodePage otherwise) {
    for (const EncodingChoice& choice : encodingChoices())
        if (choice.windowsNumber == windowsNumber)
            return choice.page;
    return otherwise;
}

} // namespace

void MainDialog::setRecoveryFolder(std::string folder, talktable::FileSystem* files) {
    recoveryFolder_ = std::move(folder);
    recoveryFiles_ = files;
}

void MainDialog::startRecovery() {
    if (!recoveryFolder_ || recovery_)
        return;
    talktable::FileSystem& files =
        recoveryFiles_ != nullptr ? *recoveryFiles_ : talktable::posixFileSystem();
    recovery_ = std::make_unique<RecoverySession>(
        document_, *this, RecoveryTimerId, files, *recoveryFolder_,
        [this](const std::string& problem) { reportRecoveryProblem(problem); });
    if (hasSystemMenu()) {
        appendSystemMenuSeparator();
        appendSystemMenuItem(RecoverMenuText, RecoverMenuCommand);
    }
}

void MainDialog::reportRecoveryProblem(const std::string& problem) {
    // On the way out nothing may wait for an answer: the message goes to the terminal.
    if (endingRun_ || !isRunning()) {
        std::fprintf(stderr, "parleybook: %s\n", problem.c_str());
        return;
    }
    static_cast<void>(messageBox(problem, RecoverCaption, shell::MessageExclamationOk));
}

void MainDialog::showRecoveryProblems(const std::vector<std::string>& problems) {
    if (problems.empty())
        return;
    std::string text;
    for (const std::string& problem : problems)
        text += (text.empty() ? "" : "\n") + problem;
    reportRecoveryProblem(text);
}

void MainDialog::keepUnsavedWork(bool runEnds) {
    const bool wasEnding = std::exchange(endingRun_, true);
    if (recovery_)
        (void)recovery_->writeNow();
    endingRun_ = runEnds || wasEnding;
}

// Esc and the close box: the run ends at once, once an unsaved table's copy is kept and the
// window's size and columns are noted.
void MainDialog::onCancel() {
    keepUnsavedWork();
    keepWindowSettings();
    shell::Dialog::onCancel();
}

bool MainDialog::offerRecovery(const std::optional<std::string>& file) {
    if (!recovery_ || endingRun_)
        return false;
    std::vector<std::string> problems;
    const std::vector<StoredCopy> copies = recovery_->store().list(problems);
    showRecoveryProblems(problems);
    const std::optional<std::string> wanted =
        file ? std::optional(RecoverySession::absolute(*file)) : std::nullopt;
    for (const StoredCopy& copy : copies) {
        // At start-up the copies of runs that ended; after an Open those of that file.
        if (recovery_->isCurrent(copy) || (wanted ? copy.record.file != wanted : copy.own))
            continue;
        const FileOnDisk disk =
            copy.record.file
                ? compareWithDisk(document_.files(), *copy.record.file, copy.record.identity)
                : FileOnDisk::AsRecorded;
        const std::string question =
            recoveryQuestion(copy.record, localTimeOf(copy.record.time), disk,
                             copy.own ? CopyLeftBy::ThisRun : CopyLeftBy::EndedRun);
        // Esc or the close box decides nothing: the copy stays for the next offer.
        const int answer = messageBox(question, RecoverCaption,
                                      shell::MessageExclamationYesNo | shell::MessageEscapeCancels);
        if (answer == shell::AnswerYes) {
            if (restoreCopy(copy))
                return true;
            continue;
        }
        if (answer == shell::AnswerNo)
            recovery_->store().remove(copy);
    }
    return false;
}

bool MainDialog::restoreCopy(const StoredCopy& copy) {
    RecoveryStore& store = recovery_->store();
    std::string bytes;
    std::string problem;
    if (!store.read(copy, bytes, problem)) {
        reportRecoveryProblem(problem);
        return false;
    }
    bytes = std::string();
    // The table the copy replaces is kept in its turn when it is unsaved.
    recovery_->keepForReplacement();
    talktable::TalkTableFile file(recovery_->files());
    talktable::FileResult read = file.openForReading(store.copyPath(copy));
    if (read.ok())
        read = file.readInto(document_.table());
    if (!read.ok()) {
        store.setAside(copy, read.reason(), problem);
        reportRecoveryProblem(problem);
        return false;
    }
    recovery_->replaced();
    // The recovered table is the file's, unsaved: Save writes it there.
    document_.forgetHistory();
    document_.setCurrentPath(copy.record.file.value_or(std::string()));
    setCodePage(codePageOf(copy.record.codePage, document_.codePage()));
    recovery_->restored(copy.record);
    showHistoryInMenu();
    try {
        entryList_.rebuild();
    } catch (const std::bad_alloc&) {
        // As with Open; the copy stays for another try.
        emptyAfterFailedList();
        reportRecoveryProblem("There is not enough memory to show the recovered entries. The "
                              "table is now empty; the recovery copy is kept.");
        return true;
    }
    setTitle(normalTitle());
    // The old copy goes once the table's own is on disk.
    if (recovery_->writeNow())
        store.remove(copy);
    return true;
}

void MainDialog::recoverCommand() {
    if (!recovery_)
        return;
    std::vector<std::string> problems;
    std::vector<StoredCopy> copies = recovery_->store().list(problems);
    showRecoveryProblems(problems);
    std::erase_if(copies, [&](const StoredCopy& copy) { return recovery_->isCurrent(copy); });
    if (copies.empty()) {
        static_cast<void>(messageBox(NoCopiesText, RecoverCaption, shell::MessageExclamationOk));
        return;
    }
    std::vector<RecoverDialog::Row> rows;
    for (const StoredCopy& copy : copies)
        rows.push_back(recoveryListCells(copy.record, localTimeOf(copy.record.time)));
    RecoverDialog chooser(std::move(rows));
    static_cast<void>(chooser.runModal());
    if (const std::optional<std::size_t> chosen = chooser.chosen())
        static_cast<void>(restoreCopy(copies[*chosen]));
}

} // namespace parley::editor
