#pragma once

#include "editor/table_change.h"

#include <memory>
#include <string>
#include <vector>

namespace parley::editor {

// The steps of the run that can be taken back (undo) and made again (redo), newest last. It
// lives for the run only: Open replaces the table and clears it; Save leaves it as it is.
class EditHistory {
public:
    // A change just made: it becomes the next to undo, and the steps undone before it can no
    // longer be redone.
    void record(std::unique_ptr<TableChange> change);

    [[nodiscard]] bool canUndo() const noexcept { return !done_.empty(); }
    [[nodiscard]] bool canRedo() const noexcept { return !undone_.empty(); }
    // The name of the step that undo or redo would take; empty when there is none.
    [[nodiscard]] std::string undoName() const;
    [[nodiscard]] std::string redoName() const;

    // Each answers false, changing nothing, when there is no such step.
    bool undo(talktable::EntryTable& table, EntryRows& rows);
    bool redo(talktable::EntryTable& table, EntryRows& rows);

    // Forgets every step, and with them the entries and texts they held.
    void clear() noexcept;

private:
    std::vector<std::unique_ptr<TableChange>> done_;
    std::vector<std::unique_ptr<TableChange>> undone_;
};

} // namespace parley::editor
