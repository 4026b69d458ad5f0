#pragma once

#include "shell/windowing.h"

#include <memory>

namespace parley::shell::qt {

class RunEndingWatch;

// The windowing interface on Qt Widgets. Needs a QApplication.
class QtWindowing final : public Windowing {
public:
    QtWindowing();
    ~QtWindowing() override;

    [[nodiscard]] std::unique_ptr<DialogWindow>
    createDialogWindow(Dialog& dialog, const resources::DialogLayout& layout,
                       DialogWindow* owner) override;

private:
    // Termination signals and the end of the session reach the application through it.
    std::unique_ptr<RunEndingWatch> runEnding_;
};

} // namespace parley::shell::qt
