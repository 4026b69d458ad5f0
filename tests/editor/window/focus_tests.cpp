// Commands that select a row and scroll to it leave the keyboard focus where it was, so that
// Enter goes on doing what it did before them.
#include "tests/editor/window/main_window_fixture.h"

#include "editor/entry_edit_dialog.h"
#include "editor/find_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>

namespace parley::testing {
namespace {

class FocusTest : public MainWindowTest {
protected:
    // Edits entry `row` through its entry editor, giving it the misc name `name`.
    void editEntry(QWidget* window, int row, const QString& name) {
        bool edited = false;
        whenActive(isLayout(editor::EntryEditLayout), [&](QWidget* entryEditor) {
            auto* box = qobject_cast<QLineEdit*>(control(entryEditor, editor::MiscNameBoxId));
            ASSERT_NE(box, nullptr);
            box->setText(name);
            clickButton(entryEditor, editor::EntryEditOkId);
            edited = true;
        });
        QAbstractItemView* view = entryView(window);
        ASSERT_NE(view, nullptr);
        const QPoint centre = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(edited);
    }
};

// Presses a key where the main window's focus is, as a person would.
void pressWhereTheFocusIs(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    activate(window);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(window->isAncestorOf(focused));
    QTest::keyClick(focused, key, modifiers);
}

TEST_F(FocusTest, UndoRedoAndGoToLeaveTheFocusOnOpenSoEnterStillPressesIt) {
    struct Case {
        const char* what;
        std::function<void(FocusTest&, QWidget*)> command;
        int selected;     // the row the command selects
        QString miscName; // row 2's misc name after it
    };
    const Case cases[] = {
        {"Ctrl+Z",
         [](FocusTest&, QWidget* window) {
             pressWhereTheFocusIs(window, Qt::Key_Z, Qt::ControlModifier);
         },
         2, "two"},
        {"Ctrl+Z, Ctrl+Y",
         [](FocusTest&, QWidget* window) {
             pressWhereTheFocusIs(window, Qt::Key_Z, Qt::ControlModifier);
             pressWhereTheFocusIs(window, Qt::Key_Y, Qt::ControlModifier);
         },
         2, "edited"},
        {"Go to entry 4",
         [](FocusTest&, QWidget* window) {
             whenActive(isLayout(editor::GoToLayout), [](QWidget* prompt) {
                 auto* box = qobject_cast<QLineEdit*>(control(prompt, editor::GoToNumberBoxId));
                 ASSERT_NE(box, nullptr);
                 box->setText(QStringLiteral("4"));
                 clickButton(prompt, editor::GoToOkId);
             });
             pressWhereTheFocusIs(window, Qt::Key_G, Qt::ControlModifier);
         },
         4, "edited"},
    };
    const std::string file = path("five.tlk");
    writeFileBytes(
        file,
        talkTableBytes({{"zero", "0"}, {"one", "1"}, {"two", "2"}, {"three", "3"}, {"four", "4"}}));
    for (const Case& c : cases) {
        useFileSystem(nullptr);
        run([&](QWidget* window) {
            openAndSettle(window, file);
            editEntry(window, 2, QStringLiteral("edited"));
            ASSERT_EQ(cellText(window, 2, 1), QStringLiteral("edited"));
            QWidget* open = control(window, editor::OpenButtonId);
            ASSERT_NE(open, nullptr);
            activate(window); // offscreen, the closed entry editor hands it back to no window
            open->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == open; }));

            c.command(*this, window);
            EXPECT_EQ(cellText(window, 2, 1), c.miscName) << c.what;
            EXPECT_EQ(dialog->entryList().selectedRow(), static_cast<std::uint32_t>(c.selected))
                << c.what;
            QAbstractItemView* view = entryView(window);
            EXPECT_TRUE(view->viewport()->rect().intersects(
                view->visualRect(view->model()->index(c.selected, 0))))
                << c.what << ": the row is in view";
            activate(window);
            EXPECT_EQ(QApplication::focusWidget(), open) << c.what << ": the focus stayed";

            // Enter presses "Open...", as before the command: its file dialog opens.
            bool asked = false;
            whenActive(isFileDialog(), [&](QWidget* fileDialog) {
                asked = true;
                QTest::keyClick(fileDialog, Qt::Key_Escape);
            });
            pressWhereTheFocusIs(window, Qt::Key_Return);
            EXPECT_TRUE(asked) << c.what;
            EXPECT_TRUE(window->isVisible()) << c.what << ": Enter did not end the program";
        });
    }
}

} // namespace
} // namespace parley::testing
