/*
 * Keeps the table's history, current path and saved state in step. After a recorded, undone or
 * redone change, unsaved_ is told the history's position and the entry count, and a save or an
 * open marks that pair as the one in the file. The file's identity is stored with the path it was
 * noted for, and counts only while that is still the current path.
 */
#include "editor/document.h"

#include "talktable/file_system.h"
#include "talktable/talk_table_file.h"

#include <new>
#include <utility>

namespace parley::editor {

Document::Document(talktable::EntryTable& table, talktable::FileSystem* files)
    : table_(table), files_(files) {
    // Removing the entries also frees their texts, so a table handed over with entries in it
    // leaks nothing.
    table_.removeAllEntries();
}

void Document::setCurrentPath(std::string path) {
    // identityPath_ keeps the old path, so a different new one makes the noted identity void
    // without clearing it.
    currentPath_ = std::move(path);
    unsaved_.forgetFile(table_.entryCount());
}

std::unique_ptr<talktable::TalkTableFile> Document::makeFile() const {
    if (files_ != nullptr)
        return std::make_unique<talktable::TalkTableFile>(*files_);
    return std::make_unique<talktable::TalkTableFile>();
}

talktable::FileSystem& Document::files() const noexcept {
    return files_ != nullptr ? *files_ : talktable::posixFileSystem();
}

void Document::opened(std::string path, const talktable::FileLookup& identity) {
    // The path is set first because noteIdentity copies it, and the history is cleared before its
    // position is marked as saved.
    currentPath_ = std::move(path);
    noteIdentity(identity);
    history_.clear();
    unsaved_.markSaved(history_.position(), table_.entryCount());
}

void Document::saved() {
    noteIdentity(talktable::identifyFile(files(), currentPath_));
    unsaved_.markSaved(history_.position(), table_.entryCount());
}

bool Document::changedOnDisk() const {
    if (!identity_ || identityPath_ != currentPath_)
        return false;
    const talktable::FileLookup now = talktable::identifyFile(files(), currentPath_);
    // A failed lookup gives false, so only a file that was found with another identity counts as
    // changed.
    return now.status == talktable::FileLookup::Status::Found && now.identity != *identity_;
}

std::optional<talktable::FileIdentity> Document::fileIdentity() const {
    if (identityPath_ != currentPath_)
        return std::nullopt;
    return identity_;
}

void Document::noteIdentity(const talktable::FileLookup& identity) {
    if (identity.status == talktable::FileLookup::Status::Found)
        identity_ = identity.identity;
    else
        identity_.reset();
    identityPath_ = currentPath_;
}

void Document::emptied() {
    history_.clear();
    currentPath_.clear();
    unsaved_.forgetFile(table_.entryCount());
}

void Document::forgetHistory() {
    history_.clear();
    unsaved_.forgetFile(table_.entryCount());
}

void Document::record(std::unique_ptr<TableChange> change) {
    try {
        history_.record(std::move(change));
    } catch (const std::bad_alloc&) {
        // The table has already changed although no step holds it, so unsaved_ must hear of it
        // before the exception goes on.
        changeNotKept();
        throw;
    }
    tellChanged();
}

void Document::changeNotKept() {
    unsaved_.changeNotKept(table_.entryCount());
}

bool Document::undo(EntryRows& rows) {
    if (!history_.undo(table_, rows))
        return false;
    tellChanged();
    return true;
}

bool Document::redo(EntryRows& rows) {
    if (!history_.redo(table_, rows))
        return false;
    tellChanged();
    return true;
}

void Document::release() noexcept {
    history_.clear();
    table_.releaseAllTexts();
}

void Document::tellChanged() {
    unsaved_.changed(history_.position(), table_.entryCount());
}

} // namespace parley::editor
