#pragma once

#include "shell/dialog.h"

namespace parley::editor {

// The base of the editor's own dialogs (entry editor, entry number prompt). However such a
// dialog is left it ends with 0: its callers read its fields, never the end code, so the
// fields must be complete on every way out. Cancel (Esc, the close box, a Cancel button)
// reads nothing from the controls.
class EditorDialog : public shell::Dialog {
public:
    static constexpr int EndCode = 0;

    using shell::Dialog::Dialog;

protected:
    void onCancel() override { endDialog(EndCode); }
};

} // namespace parley::editor
