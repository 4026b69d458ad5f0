#pragma once

#include "editor/edit_history.h"
#include "editor/unsaved_state.h"
#include "talktable/code_page.h"
#include "talktable/entry_table.h"
#include "talktable/file_identity.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace parley::talktable {
class FileSystem;
class TalkTableFile;
} // namespace parley::talktable

namespace parley::editor {

class EntryRows;

// What the editor works on: the table, the history of its changes, the current file, the code
// page of its texts and whether it differs from its file. It knows no window: the main window
// maps its commands onto it and onto the entry list.
class Document {
public:
    // files: the file layer to save and load through; nullptr for the real file system. A
    // document starts on an empty table (freeing whatever texts it was handed with).
    explicit Document(talktable::EntryTable& table, talktable::FileSystem* files = nullptr);

    [[nodiscard]] talktable::EntryTable& table() noexcept { return table_; }
    [[nodiscard]] const talktable::EntryTable& table() const noexcept { return table_; }

    // The file Save writes to; empty for none. Setting it without a read or a write (a chosen
    // file that then could not be opened) leaves the table without a file that holds it.
    [[nodiscard]] const std::string& currentPath() const noexcept { return currentPath_; }
    void setCurrentPath(std::string path);

    // The code page of the table's texts for the rest of the run. Windows-1252 by default.
    [[nodiscard]] talktable::CodePage codePage() const noexcept { return codePage_; }
    void setCodePage(talktable::CodePage page) noexcept { codePage_ = page; }

    // A file object on the document's file layer.
    [[nodiscard]] std::unique_ptr<talktable::TalkTableFile> makeFile() const;
    [[nodiscard]] talktable::FileSystem& files() const noexcept;

    // The table was just read from `path`, which becomes the current file: no step of the
    // history applies to it any more, and it is saved. identity: the file as it was when
    // the read began.
    void opened(std::string path, const talktable::FileLookup& identity);
    // The table was just written to the current file, whose identity is noted anew.
    void saved();
    // Whether another program changed or replaced the current file since the table was read
    // from it or written to it. A file that is gone, or that cannot be looked at, or one this
    // document never read nor wrote, counts as not changed.
    [[nodiscard]] bool changedOnDisk() const;
    // The current file as the last Open or Save left it; nothing when that is not known (no
    // file, or one that was neither read nor written, or one that could not be looked at).
    [[nodiscard]] std::optional<talktable::FileIdentity> fileIdentity() const;
    // The table was emptied and holds no file's content (Open ran out of memory on the way).
    void emptied();
    // The table was replaced by other means than Open: no step applies to it any more, and no
    // file holds it.
    void forgetHistory();

    // The changes of this run that undo and redo take back and make again.
    [[nodiscard]] const EditHistory& history() const noexcept { return history_; }
    // A change just made to the table becomes the next step to undo. Out of memory it throws
    // std::bad_alloc: the change stands, undo does not know of it, and the table is unsaved
    // until the next Save.
    void record(std::unique_ptr<TableChange> change);
    // A change was made that no step keeps (out of memory on its way).
    void changeNotKept();
    // Each answers false, changing nothing, when there is no such step. The rows follow.
    bool undo(EntryRows& rows);
    bool redo(EntryRows& rows);

    // Whether the table differs from its file; tell others of each change.
    [[nodiscard]] bool unsaved() const noexcept { return unsaved_.unsaved(); }
    [[nodiscard]] UnsavedState& unsavedState() noexcept { return unsaved_; }

    // The run ends: the steps and every text go, without telling anyone of a change.
    void release() noexcept;

private:
    void tellChanged();
    void noteIdentity(const talktable::FileLookup& identity);

    talktable::EntryTable& table_;
    talktable::FileSystem* files_;
    std::string currentPath_;
    talktable::CodePage codePage_ = talktable::CodePage::Windows1252;
    EditHistory history_;
    UnsavedState unsaved_;
    // The file as the last Open or Save left it, and the path it was noted for.
    std::optional<talktable::FileIdentity> identity_;
    std::string identityPath_;
};

} // namespace parley::editor
