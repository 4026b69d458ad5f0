// The original beside the translation in the real window: named on the command line, it shows
// as the list's fourth column with each entry's state, in the entry editor, and goes again
// with Close original.

#include "app/talk_table_app.h"
#include "editor/entry_edit_dialog.h"
#include "editor/main_dialog.h"
#include "shell/qt/list_model.h"
#include "tests/editor/window/main_window_fixture.h"
#include "tests/editor/window/window_test_support.h"
#include "tests/support/gui_harness.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace parley::testing {
namespace {

// Checks the original shown beside the translation, from the command line to the entry editor. The
// first test starts the whole application with two files and does its checks in a handler that
// runs while startUp is busy with the window; the other two use the main window fixture and open
// the original through the dialog. In each, the fixture files are chosen so that rows equal to the
// original, different from it or without a counterpart give known results. Cells are read through
// the view's model by row, column and role, as here, which also reaches what is not painted, such
// as tooltips.
QVariant cellData(QWidget* window, int row, int column, int role) {
    QAbstractItemView* view = entryView(window);
    return view->model()->index(row, column).data(role);
}

// Matches the start of the text, so a shortcut shown behind a tab does not matter, and takes the
// first item that fits. The action is triggered directly, without opening the menu. If nothing
// fits, the test is marked as failed, but the caller goes on.
void chooseMenuItem(QWidget* window, const QString& text) {
    QMenu* menu = windowMenu(window);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->text().startsWith(text)) {
            // Checked before the trigger, so a disabled item is reported here by its text and not
            // later as a wait that ran out.
            ASSERT_TRUE(action->isEnabled()) << text.toStdString();
            action->trigger();
            return;
        }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

// The handler is set up first, and startUp then runs the window until Exit is clicked in it. The
// checks inside use waits, because the table and its original may still be loading when the window
// becomes active.
TEST(OriginalWindow, TheOriginalOnTheCommandLineShowsBesideTheTableUntilClosed) {
    // The test needs the application object of the running program to be the editor's own class
    // and stops here if it is another.
    auto* app = dynamic_cast<app::TalkTableApp*>(shell::Application::instance());
    ASSERT_NE(app, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string translation = dir.filePath("pl.tlk").toStdString();
    const std::string original = dir.filePath("ru.tlk").toStdString();
    // The original in windows-1251 ("Мир" = world), the table in windows-1252.
    writeFileBytes(original, talkTableBytes({{"greet", "Hello"}, {"w", "\xCC\xE8\xF0"}}));
    // Row 0 differs from the original in its text. Row 1 has the same three bytes in both files,
    // but they are read in two code pages and so give different texts. Row 2 has no counterpart in
    // the original.
    writeFileBytes(translation,
                   talkTableBytes({{"greet", "Witaj"}, {"w", "\xCC\xE8\xF0"}, {"", "new"}}));
    // Row number, name and text, joined as rowTexts gives them; the last entry has no name, hence
    // the two bars in "2||new".
    const QStringList plainRows{"0|greet|Witaj", "1|w|\u00CC\u00E8\u00F0", "2||new"};

    app::CommandLine commandLine;
    commandLine.file = translation;
    commandLine.original = original;
    commandLine.originalCodePage = talktable::CodePage::Windows1251;
    app->setCommandLine(commandLine);
    bool ran = false;
    whenActive(isLayout(editor::MainLayout), [&](QWidget* window) {
        ran = true;
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(translation); }))
            << window->windowTitle().toStdString();
        QAbstractItemView* view = entryView(window);
        // Waited for apart from the title, since the fourth column may come later; the cells of
        // column 3 read below depend on it.
        ASSERT_TRUE(waitFor([&] { return view->model()->columnCount() == 4; }));
        EXPECT_EQ(view->model()->headerData(3, Qt::Horizontal).toString(), "Original");
        // Each row's state as a mark before the original's text, in the original's code page.
        EXPECT_EQ(cellText(window, 0, 3), "\u2713 Hello");
        EXPECT_EQ(cellText(window, 1, 3), "\u2713 \u041C\u0438\u0440")
            << "the same bytes are other characters: translated";
        // The mark for an entry that the original lacks, followed by the usual space and no text.
        EXPECT_EQ(cellText(window, 2, 3), "+ ");
        // The tooltip names the state, however wide the column.
        const int noted = shell::qt::ListModel::NotedRole;
        EXPECT_TRUE(cellData(window, 0, 3, noted).toBool());
        EXPECT_TRUE(
            cellData(window, 2, 3, Qt::ToolTipRole).toString().contains("Not in the original"));
        EXPECT_FALSE(cellData(window, 0, 2, noted).toBool()) << "the Text column as ever";
        // The table's own columns are as without an original.
        EXPECT_EQ(cellText(window, 1, 2), "\u00CC\u00E8\u00F0");

        // The entry editor shows the original's name and text, read-only, above the text box.
        QString shownName, shownText;
        bool readOnly = false;
        // Has to be in place before F2 is pressed below. It only copies what the editor shows into
        // the variables outside and leaves with Esc, so the table is not changed.
        whenActive(isLayout(editor::EntryEditOriginalLayout), [&](QWidget* editorWindow) {
            auto* name = control<QLineEdit>(editorWindow, editor::OriginalMiscNameBoxId);
            auto* text = control<QPlainTextEdit>(editorWindow, editor::OriginalTextBoxId);
            // If a box is missing, nothing is copied but Esc is still sent, so the editor closes
            // and the test fails on the empty texts instead of hanging.
            if (name != nullptr && text != nullptr) {
                shownName = name->text();
                shownText = text->toPlainText();
                readOnly = name->isReadOnly() && text->isReadOnly();
            }
            QTest::keyClick(editorWindow, Qt::Key_Escape);
        });
        view->setFocus();
        // Makes row 1 both the current and the only selected row, so that F2 opens the editor for
        // the entry "w".
        view->selectionModel()->setCurrentIndex(view->model()->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key_F2);
        // The text is filled in by the handler alone, so this waits until the editor has been open
        // and was read.
        EXPECT_TRUE(waitFor([&] { return !shownText.isEmpty(); }));
        EXPECT_EQ(shownName, "w");
        // In windows-1251 the bytes CC, E8 and F0 are U+041C, U+0438 and U+0440.
        EXPECT_EQ(shownText, "\u041C\u0438\u0440");
        EXPECT_TRUE(readOnly);

        // Close original: the fourth column goes, the rows are as without one.
        activate(window);
        chooseMenuItem(window, "Clo&se original");
        EXPECT_TRUE(waitFor([&] { return view->model()->columnCount() == 3; }));
        EXPECT_EQ(rowTexts(window), plainRows);
        // Ends the window, which lets the startUp call below return.
        clickButton(window, editor::ExitButtonId);
    });
    EXPECT_FALSE(app->startUp());
    // Had the handler not been called, none of the checks in it would have run; this makes that a
    // failure.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(noTopLevelWidgetsLeft());
    EXPECT_EQ(readFileBytes(original), talkTableBytes({{"greet", "Hello"}, {"w", "\xCC\xE8\xF0"}}))
        << "the original is never written";
    // The application object outlives this test, so the command line is cleared; otherwise a later
    // start would be given files from the deleted temporary folder.
    app->setCommandLine({});
}

// Next untranslated in the real window: its key, round the end.
TEST_F(MainWindowTest, NextUntranslatedGoesRoundTheEndOnItsKey) {
    // Rows 0 and 2 are the same in both files and so count as untranslated; row 1 differs by its
    // capital letter and counts as translated.
    writeFileBytes(path("en.tlk"), talkTableBytes({{"", "a"}, {"", "b"}, {"", "c"}}));
    writeFileBytes(path("de.tlk"), talkTableBytes({{"", "a"}, {"", "B"}, {"", "c"}}));
    run([&](QWidget* window) {
        openAndSettle(window, path("de.tlk"));
        ASSERT_TRUE(dialog->openOriginal(path("en.tlk"), talktable::CodePage::Windows1252));
        QWidget* list = control(window, editor::EntryListId);
        const auto press = [&](Qt::KeyboardModifiers modifiers) {
            pressKey(window, list, Qt::Key_U, modifiers);
        };
        // The first press selects row 0, the second passes over row 1 to row 2, and the third
        // finds nothing below and goes round to row 0.
        press(Qt::ControlModifier);
        EXPECT_EQ(dialog->entryList().selectedRow(), std::optional<std::uint32_t>(0));
        press(Qt::ControlModifier);
        EXPECT_EQ(dialog->entryList().selectedRow(), std::optional<std::uint32_t>(2));
        press(Qt::ControlModifier);
        EXPECT_EQ(dialog->entryList().selectedRow(), std::optional<std::uint32_t>(0));
        // With Shift the search runs upwards: from row 0 it goes round the top to row 2.
        press(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(dialog->entryList().selectedRow(), std::optional<std::uint32_t>(2));
        dialog->closeOriginalCommand();
    });
}

// The checks against the original in the real editor window: listed under the text box when it
// opens, and anew with each key typed; the list is read-only and no tab stop.
TEST_F(MainWindowTest, TheChecksListUnderTheTextBoxFollowsTheTyping) {
    writeFileBytes(path("en.tlk"), talkTableBytes({{"", "Take <CUSTOM0>."}}));
    writeFileBytes(path("de.tlk"), talkTableBytes({{"", "Nimm."}}));
    run([&](QWidget* window) {
        openAndSettle(window, path("de.tlk"));
        ASSERT_TRUE(dialog->openOriginal(path("en.tlk"), talktable::CodePage::Windows1252));
        QStringList seen;
        // Both flags start with the value that fails below, so a handler that never got to read
        // them cannot pass.
        bool readOnly = false;
        bool tabStop = true;
        whenActive(isLayout(editor::EntryEditOriginalLayout), [&](QWidget* editorWindow) {
            auto* checks = control<QPlainTextEdit>(editorWindow, editor::OriginalChecksBoxId);
            auto* text = control<QPlainTextEdit>(editorWindow, editor::EntryTextBoxId);
            // Esc closes the editor here too, as editEntry would otherwise not return; the empty
            // list in seen then fails the comparison.
            if (checks == nullptr || text == nullptr) {
                QTest::keyClick(editorWindow, Qt::Key_Escape);
                return;
            }
            readOnly = checks->isReadOnly();
            // Tests the one bit for Tab: StrongFocus (11) contains TabFocus (1) and would give
            // true, while ClickFocus (2) and NoFocus (0) give false.
            tabStop = (checks->focusPolicy() & Qt::TabFocus) != 0;
            seen << checks->toPlainText();
            // Puts the cursor behind "Nimm.", so that the keys below add to the text and do not
            // land in front of it.
            QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(text, QStringLiteral(" <CUSTOM0"));
            // The text is now "Nimm. <CUSTOM0": without its closing bracket the placeholder still
            // counts as missing. The next key completes it and empties the list.
            seen << checks->toPlainText();
            QTest::keyClicks(text, QStringLiteral(">"));
            seen << checks->toPlainText();
            // Return in the text box adds a line break instead of closing the editor. The original
            // has none, so the list reports 1 against 0 until Backspace takes it out again.
            QTest::keyClick(text, Qt::Key_Return);
            seen << checks->toPlainText();
            QTest::keyClick(text, Qt::Key_Backspace);
            seen << checks->toPlainText();
            QTest::keyClick(editorWindow, Qt::Key_Escape);
        });
        // Returns once the handler has left the editor with Esc, so seen is complete when it is
        // compared. Its five texts are those at opening, after the half placeholder, after the
        // bracket, after Return and after Backspace.
        dialog->editEntry(0);
        const QString missing =
            QStringLiteral("Placeholders differ from the original's: missing <CUSTOM0>");
        EXPECT_EQ(seen,
                  (QStringList{missing, missing, QString(),
                               QStringLiteral("1 line break where the original has 0"), QString()}))
            << seen.join(" | ").toStdString();
        EXPECT_TRUE(readOnly);
        EXPECT_FALSE(tabStop);
        EXPECT_FALSE(dialog->document().unsaved()) << "left with Esc";
        dialog->closeOriginalCommand();
    });
}

} // namespace
} // namespace parley::testing
