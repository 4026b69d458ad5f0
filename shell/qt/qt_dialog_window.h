#pragma once

#include "resources/dialog_layout.h"
#include "shell/qt/dialog_widget.h"
#include "shell/windowing.h"

#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class QWidget;

namespace parley::shell::qt {

class QtListControl;

// One running dialog's window: a QDialog (objectName "layout-<id>") with the layout's controls
// (objectName "control-<id>" for those with an id), placed in dialog units of the layout's
// font, in layout order, which is also the tab order. It has the layout's size: fixed, or,
// with a sizing frame, as its minimum, the controls following the edges they are anchored to.
class QtDialogWindow final : public DialogWindow {
public:
    QtDialogWindow(Dialog& dialog, const resources::DialogLayout& layout, QtDialogWindow* owner);
    ~QtDialogWindow() override;
    QtDialogWindow(const QtDialogWindow&) = delete;
    QtDialogWindow& operator=(const QtDialogWindow&) = delete;

    [[nodiscard]] DialogWidget* widget() const noexcept { return widget_; }
    // The control with that id, or nullptr.
    [[nodiscard]] QWidget* controlWidget(int id) const;

    int exec() override;
    void end(int code) override;
    void focusFirstControl() override;

    [[nodiscard]] std::string controlText(int id) const override;
    void setControlText(int id, std::string_view text) override;
    [[nodiscard]] UnholdableText unholdableText(int id) const override;
    void setControlTextUtf8(int id, std::string_view utf8) override;
    void watchTextChanges(int id) override;
    void setTitle(std::string_view title) override;
    [[nodiscard]] std::string title() const override;
    void showControl(int id, bool show) override;
    [[nodiscard]] bool controlVisible(int id) const override;
    int messageBox(std::string_view text, std::string_view caption, unsigned style,
                   std::string_view informativeText) override;
    void startTimer(int timerId, unsigned milliseconds) override;
    void stopTimer(int timerId) override;
    [[nodiscard]] std::optional<std::string> fileDialog(FileDialogMode mode,
                                                        std::string_view defaultExtension,
                                                        std::string_view filter,
                                                        FileDialogStart start) override;
    [[nodiscard]] ListControl* listControl(int id) override;
    [[nodiscard]] bool controlChecked(int id) const override;
    void setControlChecked(int id, bool checked) override;
    void addShortcut(std::string_view keys, int controlId) override;
    [[nodiscard]] bool hasSystemMenu() const override;
    void appendSystemMenuSeparator(unsigned submenu) override;
    void appendSystemMenuItem(unsigned submenu, std::string_view text, unsigned command,
                              MenuCheck check) override;
    void appendSystemSubmenu(unsigned parent, std::string_view text, unsigned submenu) override;
    void setSystemMenuItemEnabled(unsigned command, bool enabled) override;
    void setSystemMenuItemChecked(unsigned command, bool checked) override;
    void setSystemMenuItemText(unsigned command, std::string_view text) override;
    void setIcons(int iconId) override;
    void acceptDroppedFiles(bool accept) override;
    bool setTextCodePage(unsigned windowsCodePage) override;
    void defaultSystemCommand(unsigned command) override;
    void setSystemMenuItemShown(unsigned command, bool shown) override;
    [[nodiscard]] WindowPlacement windowPlacement() const override;
    void setWindowPlacement(const WindowPlacement& placement) override;

private:
    struct Control {
        int id;
        resources::ControlKind kind;
        QWidget* widget; // owned by the dialog widget
    };

    void buildControls(const resources::DialogLayout& layout);
    // The boxes and lists that show the table's texts read in the code page's direction.
    void applyTextDirection();
    [[nodiscard]] const Control* find(int id) const;

    Dialog& dialog_;
    QPointer<DialogWidget> widget_;
    std::vector<Control> controls_; // layout order
    std::map<int, std::unique_ptr<QtListControl>> lists_;
    std::map<int, QTimer*> timers_; // owned by the dialog widget
    std::string title_;
};

// The widget of a running dialog's window, or nullptr when it is not running (for tests and
// benchmarks, which drive the real widgets).
[[nodiscard]] QWidget* dialogWidget(const Dialog& dialog);

} // namespace parley::shell::qt
