/*
 * Passes each row operation straight on to the MainDialog method of the same name, so that a
 * TableChange can undo or redo against the list on screen while it knows only EntryRows. It keeps
 * nothing but a reference to the window, which must outlive it.
 */
#pragma once

#include "editor/main_dialog.h"
#include "editor/table_change.h"

namespace parley::editor {

// The main window's entry list operations, as the steps of its history reach them.
class TableChangeRows final : public EntryRows {
public:
    explicit TableChangeRows(MainDialog& window) : window_(window) {}

    void appendEntryRows(std::uint32_t first, std::uint32_t count) override {
        window_.appendEntryRows(first, count);
    }
    void deleteEntryRow(std::uint32_t index) override { window_.deleteEntryRow(index); }
    void updateEntryRow(std::uint32_t index) override { window_.updateEntryRow(index); }
    void hideEntryList() override { window_.hideEntryList(); }
    void showEntryList() override { window_.showEntryList(); }
    void selectEntryRow(std::uint32_t index) override { window_.selectEntryRow(index); }

private:
    MainDialog& window_;
};

} // namespace parley::editor
