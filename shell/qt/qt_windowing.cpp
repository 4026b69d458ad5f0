#include "shell/qt/qt_windowing.h"

#include "shell/qt/qt_dialog_window.h"

namespace parley::shell::qt {

std::unique_ptr<DialogWindow> QtWindowing::createDialogWindow(Dialog& dialog,
                                                              const resources::DialogLayout& layout,
                                                              DialogWindow* owner) {
    return std::make_unique<QtDialogWindow>(dialog, layout, dynamic_cast<QtDialogWindow*>(owner));
}

} // namespace parley::shell::qt
