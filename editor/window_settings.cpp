// The main window's size, maximised state and column widths, as the last run left them.

#include "editor/main_dialog.h"

#include "shell/list_control.h"

namespace parley::editor {

void MainDialog::restoreWindowSettings() {
    if (!settings_.kept())
        return;
    shell::ListControl* list = listControl(EntryListId);
    const std::size_t columns = list != nullptr ? static_cast<std::size_t>(list->columnCount()) : 0;
    // The column count goes along because the loop below reads columnWidths up to it. Without the
    // list it is 0 and that loop does nothing.
    const WindowSettings kept = settings_.window(columns);
    shell::WindowPlacement placement;
    // Both or neither: a width kept without a height leaves the placement's own default size.
    if (kept.width && kept.height)
        placement.normalSize = {*kept.width, *kept.height};
    placement.maximised = kept.maximised;
    setWindowPlacement(placement);
    for (std::size_t c = 0; c < columns; ++c)
        if (kept.columnWidths[c])
            list->setColumnWidth(static_cast<int>(c), *kept.columnWidths[c]);
}

void MainDialog::keepWindowSettings() {
    // A window that is not running leaves the stored settings as they were.
    if (!settings_.kept() || !isRunning())
        return;
    WindowSettings window;
    const shell::WindowPlacement placement = windowPlacement();
    // A size of zero or less in either direction stays unset, not stored as a size.
    if (placement.normalSize.width > 0 && placement.normalSize.height > 0) {
        window.width = placement.normalSize.width;
        window.height = placement.normalSize.height;
    }
    window.maximised = placement.maximised;
    if (shell::ListControl* list = listControl(EntryListId))
        for (int c = 0; c < list->columnCount(); ++c)
            window.columnWidths.push_back(list->columnWidthSetByHand(c));
    settings_.setWindow(window);
}

} // namespace parley::editor
