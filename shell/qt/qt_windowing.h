#pragma once

#include "shell/windowing.h"

namespace parley::shell::qt {

// The windowing interface on Qt Widgets. Needs a QApplication.
class QtWindowing final : public Windowing {
public:
    QtWindowing();

    [[nodiscard]] std::unique_ptr<DialogWindow>
    createDialogWindow(Dialog& dialog, const resources::DialogLayout& layout,
                       DialogWindow* owner) override;
};

} // namespace parley::shell::qt
