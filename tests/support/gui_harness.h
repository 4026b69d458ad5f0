#pragma once

// Drives the real Qt widgets of the windowing layer from GUI tests, offscreen. Every wait is
// bounded: a missing dialog fails the test and closes the open modals instead of hanging.

#include "shell/qt/qt_dialog_window.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QMenu;

#include <functional>
#include <ostream>
#include <string>

// Readable QString values in GoogleTest's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace parley::testing {

// main() of every GUI test executable: QT_QPA_PLATFORM=offscreen unless set, one
// QApplication, the Qt windowing layer installed, GoogleTest, and a hard watchdog thread that
// ends the process with a non-zero code when one test runs longer than hardLimitSeconds
// (PARLEY_HARD_WATCHDOG_SECONDS in the environment overrides it, for the harness's own tests).
int runGuiTests(int argc, char** argv, int hardLimitSeconds = 120);

// The top-level widget of a running dialog (objectName "layout-<id>"), or nullptr.
using shell::qt::dialogWidget;
// A control of a dialog window by its control id (objectName "control-<id>"), or nullptr.
[[nodiscard]] QWidget* control(QWidget* window, int id);
template <class T> [[nodiscard]] T* control(QWidget* window, int id) {
    return qobject_cast<T*>(control(window, id));
}

// Presses a push button of a dialog window by its control id with the mouse; the command it
// starts runs to its end. A missing button fails the test.
void clickButton(QWidget* window, int id);

// Presses a key on `focused`, a control of `window`, as a person would: the window made active
// first (the offscreen platform has no window manager to give it back the focus when a dialog
// above it closes), then the control focused. A command the key starts runs to its end.
void pressKey(QWidget* window, QWidget* focused, Qt::Key key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Makes a top-level window the active one, as a window manager would.
void activate(QWidget* window);

// The window menu ("system menu") of a dialog window (objectName "system-menu"), or nullptr.
// Its first item is Close; the program's items follow.
[[nodiscard]] QMenu* windowMenu(QWidget* window);

// Matchers for whenActive().
[[nodiscard]] std::function<bool(QWidget*)> isLayout(int layoutId);
[[nodiscard]] std::function<bool(QWidget*)> isMessageBox();
[[nodiscard]] std::function<bool(QWidget*)> isFileDialog();

// Schedules `answer` to run once a modal window that `match` accepts is visible and is the
// active window. Call it before the action that opens the window. If none appears within
// timeoutMs: ADD_FAILURE and close every modal window, innermost first.
void whenActive(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> answer,
                int timeoutMs = 5000);

// Schedules `answer` to run once a popup menu is open and visible, as whenActive() does for
// modal windows: call it before the action that opens the menu; none within timeoutMs fails
// the test and closes every modal window.
void whenPopupMenu(std::function<void(QMenu*)> answer, int timeoutMs = 5000);

// Runs dialog.runModal() and calls body with its window once it is active; closes the
// dialog (through its cancel path) if it still runs after body. A soft watchdog fails the
// test and closes all modals after timeoutMs. Returns runModal()'s code.
int runDialog(shell::Dialog& dialog, const std::function<void(QWidget*)>& body,
              int timeoutMs = 30000);

// Waits (processing events) until pred holds or timeoutMs passes; answers pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

// Answers an active file dialog with a path (typed into its name box, then accepted).
void answerFileDialog(QWidget* fileDialog, const QString& path);
// The file types an active file dialog offers, as its type box shows them.
[[nodiscard]] QStringList fileTypesShown(QWidget* fileDialog);
// Presses a message box's button for a shell answer (AnswerOk, AnswerYes, AnswerNo).
void answerMessageBox(QWidget* messageBox, int answer);
[[nodiscard]] QString messageBoxText(QWidget* messageBox);

// The end code of a window that the harness closed on a failure path: no dialog of the
// program ends with it, so that such a run cannot pass for a regular end.
inline constexpr int ClosedByHarness = -1;

// Closes every modal window, innermost first, with done(ClosedByHarness); for failure paths.
void closeAllModals();

// No top-level widget may outlive a test (the leak checker does not see widgets).
[[nodiscard]] bool noTopLevelWidgetsLeft();

} // namespace parley::testing
