// Find, Find next and previous, Go to entry, Edit entry and New from the keyboard, in the
// running main window: keys pressed on its controls, prompts answered by typing, the row found
// shown. Where each search ends and what it says is proven on the toolkit-free shell.

#include "editor/find_dialog.h"
#include "editor/main_dialog.h"
#include "editor/replace_dialog.h"
#include "resources/dialog_layout.h"
#include "tests/editor/entries/entries_fixture.h"
#include "tests/support/gui_harness.h"
#include "tests/talktable/test_support.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using parley::testing::control;
using parley::testing::isLayout;
using parley::testing::waitFor;
using parley::testing::whenActive;

// The main window's controls, in tab order.
constexpr int MainControls[] = {ExitButtonId, EntryListId, OpenButtonId,  SaveAsButtonId,
                                SaveButtonId, NewButtonId, DeleteButtonId};

using parley::testing::activate;

// The control the last key was pressed on.
int lastFocused = EntryListId;

// Presses a key with the focus on control `focused` of the main window.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           int focused = EntryListId) {
    // Recorded before the key goes out, for expectShownWithFocus to check against. It is shared by
    // the whole file, so each press overwrites it, and a press without a control, as in find(),
    // sets it back to the list.
    lastFocused = focused;
    parley::testing::pressKey(window, control(window, focused), key, modifiers);
}

// Replaces a line box's text by typing.
void typeInto(QLineEdit* box, const QString& text) {
    // A failed ASSERT returns from this helper only. The caller carries on, so a null box shows up
    // as one failure here and perhaps more after it.
    ASSERT_NE(box, nullptr);
    box->selectAll();
    // With everything selected, one Backspace empties the box. Typing an empty string is therefore
    // how a caller clears a box, as the F2 test does with the name.
    QTest::keyClick(box, Qt::Key_Backspace);
    for (const QChar c : text) {
        // 'g' (0x67) goes out as an ordinary key click, while U+00C9 is past the limit and takes
        // the events below.
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
            continue;
        }
        // A key of a keyboard layout beyond ASCII: the event carries the character.
        QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // A box that drops or changes a character fails here, not later as a puzzling search result.
    ASSERT_EQ(box->text(), text);
}

// What the Find prompt showed, and how to answer it.
struct FindSeen {
    // Stays false if the prompt never came up, which the other fields cannot tell: their starting
    // values are also what an untouched prompt shows.
    bool opened = false;
    std::string title;
    QString text;
    bool matchCase = false;
    bool namesOnly = false;
    bool focusInText = false;
};

// Filled by position, as in {text, matchCase, namesOnly}. The two flags are both bool, so swapping
// their order here would still compile and quietly tick the wrong box.
struct FindAnswer {
    std::optional<QString> typed; // nothing: leave the text as offered
    bool matchCase = false;
    bool namesOnly = false;
    // When set, the other fields are ignored: answerFind presses Esc before it types or ticks
    // anything.
    bool escape = false; // Esc instead of Enter
};

// Tabs to a check box and sets it with Space, as a person would.
void setByKeyboard(QCheckBox* box, bool checked) {
    // The box must be the very next tab stop after the control that has the focus, so calls have
    // to follow the prompt's tab order.
    ASSERT_NE(box, nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box);
    // Space toggles, so it is pressed only when the state differs. A box that is offered ticked
    // and wanted ticked gets no key.
    if (box->isChecked() != checked)
        QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->isChecked(), checked);
}

// Call this before the key that opens the prompt, since it only sets up what to do once the prompt
// is active. `answer` is copied into the callback, but `seen` is held by reference and must
// outlive the prompt.
void answerFind(FindSeen& seen, FindAnswer answer) {
    whenActive(isLayout(FindLayout), [&seen, answer](QWidget* prompt) {
        seen.opened = true;
        seen.title = prompt->windowTitle().toStdString();
        auto* text = control<QLineEdit>(prompt, FindTextBoxId);
        auto* matchCase = control<QCheckBox>(prompt, FindMatchCaseId);
        auto* namesOnly = control<QCheckBox>(prompt, FindNamesOnlyId);
        ASSERT_TRUE(text != nullptr && matchCase != nullptr && namesOnly != nullptr);
        // Everything is read before the first key is sent, so `seen` holds what the prompt offered
        // and not what the answer made of it.
        seen.text = text->text();
        seen.matchCase = matchCase->isChecked();
        seen.namesOnly = namesOnly->isChecked();
        seen.focusInText = QApplication::focusWidget() == text;
        if (answer.escape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            return;
        }
        if (answer.typed)
            typeInto(text, *answer.typed);
        // The first Tab starts from the text box, which must have had the focus when the prompt
        // opened: typeInto sends its keys straight to the box and does not move the focus. The
        // second call then goes on from the match case box.
        setByKeyboard(matchCase, answer.matchCase);
        setByKeyboard(namesOnly, answer.namesOnly);
        // By now the focus is on the names only box, so Return has to reach the default button
        // from a check box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the default button
    });
}

// Ctrl+F, answered with `text` and the two choices.
void find(QWidget* window, const QString& text, bool matchCase = false, bool namesOnly = false) {
    FindSeen seen;
    // Set up first because the prompt is answered while the key press below is still under way,
    // which is why `opened` can be checked right after it.
    answerFind(seen, {text, matchCase, namesOnly});
    press(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(seen.opened);
}

// With no `typed`, the offered number is left as it is. Unlike answerFind, `escape` does not skip
// the typing: the number is entered first and then abandoned.
void answerGoTo(Seen& seen, std::optional<QString> typed, bool escape = false) {
    whenActive(isLayout(GoToLayout), [&seen, typed, escape](QWidget* prompt) {
        seen.opened = true;
        seen.title = prompt->windowTitle().toStdString();
        auto* field = control<QLineEdit>(prompt, GoToNumberBoxId);
        ASSERT_NE(field, nullptr);
        seen.field = field->text().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), field);
        if (typed)
            typeInto(field, *typed);
        QTest::keyClick(field, escape ? Qt::Key_Escape : Qt::Key_Return);
    });
}

// Fixture for tests that press keys on the main window's controls. A test puts entries in the
// table, presses a key through press(), and then checks the selection, the scrolling and the focus
// together with expectShownWithFocus, which relies on the control that press() noted last.
class KeyboardTest : public OwnedMainWindowTest {
protected:
    // Entries with these misc names and texts, and the list rebuilt to show them.
    void entries(const std::vector<std::pair<std::string, std::string>>& list) {
        testing::appendEntries(table, list);
        mainDialog.entryList().rebuild();
    }

    // Selects without a key or a click, so the noted focus control stays as it was. Searches then
    // start from this row.
    void select(int row) { mainDialog.listControl(EntryListId)->selectRow(row); }

    // The selected row is shown, and the focus is still on the control the key was pressed on.
    void expectShownWithFocus(QWidget* window, std::uint32_t row) {
        // `row` serves as entry number here and as view row below. The two agree only while no
        // filter narrows the list.
        EXPECT_EQ(mainDialog.entryList().selectedRow(), row);
        QAbstractItemView* view = listView(window);
        QWidget* focused = control(window, lastFocused);
        // The window remembers its own focus widget even while it is not the active window, so
        // this can be checked before it is activated. The application's focus widget is compared
        // only after activate().
        EXPECT_EQ(window->focusWidget(), focused) << "the focus stays on " << lastFocused;
        activate(window);
        EXPECT_EQ(QApplication::focusWidget(), focused);
        const QModelIndex index = view->model()->index(static_cast<int>(row), 0);
        EXPECT_EQ(view->currentIndex().row(), static_cast<int>(row));
        // A row that is partly visible passes too, since the rectangles only have to overlap.
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(index)))
            << "row " << row << " is scrolled into view";
    }
};

// Each control gets a run of its own, because the checks on the prompt expect an empty text and
// clear boxes, as before any search.
TEST_F(KeyboardTest, FindSelectsTheFirstHitAndShowsItFromAnyControl) {
    for (const int focused : MainControls) {
        run([&](QWidget* window) {
            fill(300);
            // Row 250 of 300 lies far down the list, so finding it has to scroll. The text is
            // lower case and the search below is upper case, with match case left off.
            table.setEntryText(250, "the golden key");
            mainDialog.entryList().rebuild();
            FindSeen seen;
            answerFind(seen, {QStringLiteral("GOLDEN")});
            press(window, Qt::Key_F, Qt::ControlModifier, focused);
            ASSERT_TRUE(seen.opened) << "focus on " << focused;
            EXPECT_EQ(seen.title, "Find");
            EXPECT_EQ(seen.text, QString()) << "no search yet";
            EXPECT_FALSE(seen.matchCase);
            EXPECT_FALSE(seen.namesOnly);
            EXPECT_TRUE(seen.focusInText);
            expectShownWithFocus(window, 250);
            EXPECT_EQ(window->windowTitle(), QStringLiteral("Duskmarch Parleybook V1.1"))
                << "the title protocol is left alone";
        });
    }
}

// The hits are rows 2, 5 and 8. From row 6, Find goes to 8, F3 wraps to 2 and then reaches 5, and
// Shift+F3 goes back to 2 and wraps to 8.
TEST_F(KeyboardTest, FindStartsAfterTheSelectionWrapsAndF3AndShiftF3Repeat) {
    run([&](QWidget* window) {
        entries({{"a", "x"},
                 {"b", "x"},
                 {"c", "the gate"},
                 {"d", "x"},
                 {"e", "x"},
                 {"f", "GATE"},
                 {"g", "x"},
                 {"h", "x"},
                 {"i", "gates"},
                 {"j", "x"}});
        select(6);
        find(window, QStringLiteral("gate"));
        expectShownWithFocus(window, 8);
        // Made only after find(), whose own prompt is expected. From here on the repeats must use
        // the remembered text without asking for it.
        const UnexpectedModals guard(window);
        press(window, Qt::Key_F3);
        expectShownWithFocus(window, 2); // round the end
        // Pressed on a button this time: the list's selection must move while the button keeps the
        // focus.
        press(window, Qt::Key_F3, Qt::NoModifier, ExitButtonId);
        expectShownWithFocus(window, 5);
        press(window, Qt::Key_F3, Qt::ShiftModifier, NewButtonId);
        expectShownWithFocus(window, 2);
        press(window, Qt::Key_F3, Qt::ShiftModifier);
        expectShownWithFocus(window, 8); // round the start
        EXPECT_TRUE(guard.seen().isEmpty())
            << "no prompt: " << guard.seen().join(", ").toStdString();
    });
}

TEST_F(KeyboardTest, AnAccentedWordIsFoundInEitherCase) {
    run([&](QWidget* window) {
        // The entries hold single bytes, with 0xE9 for the small e acute and 0xC9 for the capital,
        // while the searches type Unicode characters in the opposite case. Row 1 matches by its
        // text and row 2 by its name.
        entries({{"Cook", "une tarte"}, {"Cook", "Un caf\xE9 cr\xE8me"}, {"\xC9tienne", "x"}});
        find(window, QStringLiteral("CAF\u00C9"));
        expectShownWithFocus(window, 1);
        find(window, QStringLiteral("\u00E9tienne"));
        expectShownWithFocus(window, 2);

        // The message comes up while find() is still running, so its answer has to be set up
        // first. With match case on, the capitals no longer match row 1, and the selection stays
        // on row 2.
        Seen message;
        answerMessage(message, shell::AnswerOk);
        find(window, QStringLiteral("CAF\u00C9"), true);
        EXPECT_EQ(message.text, "Cannot find \"CAF\u00C9\"") << "quoted as typed";
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 2u);
    });
}

// The numbers Go to refuses, and Find's narrowing and its messages, are proven on the
// toolkit-free shell (tests/editor/commands); here the real keys, focus and scrolling.
TEST_F(KeyboardTest, GoToSelectsAndShowsAnEntry) {
    run([&](QWidget* window) {
        fill(300);
        Seen prompt;
        // 257 is within the entries 0 to 299 and far enough down that the list must scroll to show
        // it.
        answerGoTo(prompt, QStringLiteral("257"));
        press(window, Qt::Key_G, Qt::ControlModifier, SaveButtonId);
        ASSERT_TRUE(prompt.opened);
        EXPECT_EQ(prompt.title, "Go to entry");
        EXPECT_EQ(prompt.field, "0") << "nothing selected";
        expectShownWithFocus(window, 257);

        // The Go to prompt is named as the expected one, so opening it does not count; another
        // modal would.
        const UnexpectedModals guard(window, isLayout(GoToLayout));
        Seen escaped;
        // 12 is a valid entry and is typed before Esc, so an Esc that still accepted the prompt
        // would move the selection off 257.
        answerGoTo(escaped, QStringLiteral("12"), true);
        press(window, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(escaped.opened);
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 257u) << "Esc goes nowhere";
        EXPECT_TRUE(guard.seen().isEmpty());
    });
}

// F2 and a double-click run one command: the same editor, the same result.
TEST_F(KeyboardTest, F2EditsTheSelectedEntryAsADoubleClickDoes) {
    enum class Start { DoubleClick, F2 };
    // Holds copies of the results, because the two ways of opening the editor happen in separate
    // runs and are compared after both have ended.
    struct Outcome {
        Seen editor;
        std::string text;
        std::string name;
        std::uint8_t flags = 0;
        std::string cell;
    };
    // One complete run: fill the table, select row 7, open the editor in the given way, change
    // name and text, leave it, and collect what became of the entry.
    const auto edit = [&](Start start, Leave how) {
        Outcome out;
        run([&](QWidget* window) {
            fill(10);
            // Done for both ways, so that they start alike; F2 needs a selected row to act on.
            clickRow(window, 7);
            answerEditor(out.editor, how, [](QWidget* editor) {
                // An empty string clears the name, so the edit touches both the name and the text.
                typeInto(nameBox(editor), QString());
                textBox(editor)->setPlainText(QStringLiteral("new text"));
            });
            if (start == Start::F2)
                press(window, Qt::Key_F2);
            else
                doubleClickRow(window, 7);
            EXPECT_TRUE(out.editor.opened);
            out.text = table.entryText(7);
            out.name = std::string(table.miscNameText(7));
            // The first byte of the entry's record. The test sets no expected value for it and
            // only requires that both ways leave the same one.
            out.flags = table.entryRecord(7).bytes[0];
            out.cell = cell(7, 2);
            expectListMatchesTable();
        });
        return out;
    };
    // OK must store the edit and Esc must drop it, so the text ends as "new text" or stays
    // "text7". Name, flags and cell are only compared between the two ways.
    for (const Leave how : {Leave::OkButton, Leave::EscapeKey}) {
        const Outcome byKey = edit(Start::F2, how);
        const Outcome byMouse = edit(Start::DoubleClick, how);
        EXPECT_EQ(byKey.editor.title, "Entry #7");
        EXPECT_EQ(byKey.editor.title, byMouse.editor.title);
        EXPECT_EQ(byKey.editor.field, "text7");
        EXPECT_EQ(byKey.text, how == Leave::OkButton ? "new text" : "text7") << leaveName(how);
        EXPECT_EQ(byKey.text, byMouse.text) << leaveName(how);
        EXPECT_EQ(byKey.name, byMouse.name) << leaveName(how);
        EXPECT_EQ(byKey.flags, byMouse.flags) << leaveName(how);
        EXPECT_EQ(byKey.cell, byMouse.cell) << leaveName(how);
    }
}

TEST_F(KeyboardTest, F2WithNothingSelectedDoesNothing) {
    run([&](QWidget* window) {
        fill(3);
        const UnexpectedModals guard(window);
        // Tried from a button and then from the list, as the key works from either when a row is
        // selected.
        press(window, Qt::Key_F2, Qt::NoModifier, ExitButtonId);
        press(window, Qt::Key_F2);
        // Gives a prompt that opens with a delay time to appear before the guard is read.
        QTest::qWait(50);
        EXPECT_TRUE(guard.seen().isEmpty()) << guard.seen().join(", ").toStdString();
        expectListMatchesTable();
    });
}

TEST_F(KeyboardTest, CtrlNDoesWhatNewDoes) {
    for (const bool byKey : {true, false}) {
        run([&](QWidget* window) {
            // Entries 0 to 3 exist, so the prompt offers 4. Answering 6 skips 4 and 5, and the
            // table grows to 7 entries, not 5.
            fill(4);
            Seen prompt;
            Seen editor;
            // The number prompt leads straight to the editor within one command, so both answers
            // must be waiting before the key or click.
            answerNumberPrompt(prompt, QStringLiteral("6"));
            answerEditor(editor, Leave::OkButton,
                         [](QWidget* box) { textBox(box)->setPlainText(QStringLiteral("six")); });
            if (byKey)
                press(window, Qt::Key_N, Qt::ControlModifier, DeleteButtonId);
            else
                parley::testing::clickButton(window, NewButtonId);
            EXPECT_EQ(prompt.title, "Enter entry number");
            EXPECT_EQ(prompt.field, "4");
            EXPECT_EQ(editor.title, "Entry #6");
            EXPECT_EQ(table.entryCount(), 7u);
            EXPECT_STREQ(table.entryText(6), "six");
            expectListMatchesTable();
        });
    }
}

TEST_F(KeyboardTest, DeleteInTheListRunsDeleteWithItsPrompt) {
    run([&](QWidget* window) {
        fill(3);
        select(2);
        {
            // Keys that look like it do nothing.
            const UnexpectedModals guard(window);
            // The guard lasts only for this block; the prompt that plain Delete opens further down
            // is wanted.
            press(window, Qt::Key_D, Qt::ControlModifier);
            press(window, Qt::Key_Delete, Qt::ControlModifier);
            QTest::qWait(50);
            EXPECT_TRUE(guard.seen().isEmpty()) << guard.seen().join(", ").toStdString();
            EXPECT_EQ(table.entryCount(), 3u);
        }
        Seen prompt;
        answerNumberPrompt(prompt, QStringLiteral("1"));
        press(window, Qt::Key_Delete);
        EXPECT_EQ(prompt.title, "Enter entry number");
        // Row 2 is selected, yet the prompt offers 1: the number offered is not the selected
        // row's.
        EXPECT_EQ(prompt.field, "1");
        EXPECT_EQ(table.entryCount(), 2u);
        expectListMatchesTable();
    });
}

TEST_F(KeyboardTest, TheWindowMenuOffersEachCommandWithAboutLast) {
    run([&](QWidget* window) {
        QMenu* menu = parley::testing::windowMenu(window);
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Text, order and separators must match exactly. The letter after & is the access key and
        // the part after the tab names the shortcut. No two items share an access key, so one key
        // press can choose an item; the next test depends on the letters F, N, P, G, E and L.
        EXPECT_EQ(texts, (QStringList{"&Close",
                                      "-",
                                      "&Find...\tCtrl+F",
                                      "Find &next\tF3",
                                      "Find &previous\tShift+F3",
                                      "Rep&lace...\tCtrl+H",
                                      "&Go to entry...\tCtrl+G",
                                      "&Edit entry\tF2",
                                      "F&ilter...\tCtrl+Shift+F",
                                      "-",
                                      "&Undo\tCtrl+Z",
                                      "Re&do",
                                      "-",
                                      "Open &original...",
                                      "Clo&se original",
                                      "Nex&t untranslated\tCtrl+U",
                                      "Pre&vious untranslated\tCtrl+Shift+U",
                                      "Lengt&h ratio...",
                                      "-",
                                      "Te&xt encoding",
                                      "-",
                                      "&About..."}))
            << texts.join(" | ").toStdString();
    });
}

// Each item chosen from the menu by its access key, the menu opened with Alt+Space.
TEST_F(KeyboardTest, EachMenuItemRunsItsCommand) {
    // The menu's callback is set up before Alt+Space opens the menu. It takes the access key by
    // value, so it does not depend on this call's variables.
    const auto choose = [](QWidget* window, Qt::Key accessKey) {
        parley::testing::whenPopupMenu(
            [accessKey](QMenu* menu) { QTest::keyClick(menu, accessKey); });
        press(window, Qt::Key_Space, Qt::AltModifier);
    };
    run([&](QWidget* window) {
        entries({{"a", "gate"}, {"b", "x"}, {"c", "gate"}, {"d", "x"}});
        FindSeen seen;
        answerFind(seen, {QStringLiteral("gate")});
        choose(window, Qt::Key_F);
        // The command may finish after choose() has returned, so the result is waited for. The
        // next item must not be chosen earlier, because Find next starts from the selected row: 0,
        // then 2, then back to 0.
        EXPECT_TRUE(waitFor([&] { return mainDialog.entryList().selectedRow() == 0u; }));
        choose(window, Qt::Key_N);
        EXPECT_TRUE(waitFor([&] { return mainDialog.entryList().selectedRow() == 2u; }));
        choose(window, Qt::Key_P);
        EXPECT_TRUE(waitFor([&] { return mainDialog.entryList().selectedRow() == 0u; }));
        Seen goTo;
        answerGoTo(goTo, QStringLiteral("3"));
        choose(window, Qt::Key_G);
        EXPECT_TRUE(waitFor([&] { return mainDialog.entryList().selectedRow() == 3u; }));
        Seen editor;
        // Esc leaves the entry unchanged; only the editor's opening and its title matter here.
        answerEditor(editor, Leave::EscapeKey);
        choose(window, Qt::Key_E);
        EXPECT_TRUE(waitFor([&] { return editor.opened; }));
        EXPECT_EQ(editor.title, "Entry #3");
        bool replaceOpened = false;
        whenActive(isLayout(ReplaceLayout), [&](QWidget* prompt) {
            replaceOpened = true;
            QTest::keyClick(prompt, Qt::Key_Escape);
        });
        choose(window, Qt::Key_L);
        EXPECT_TRUE(waitFor([&] { return replaceOpened; }));
    });
}

// Ctrl+H in the real window: the prompt's boxes and keys, Replace all's message over it, Esc
// back to the list, and the step undone with Ctrl+Z.
TEST_F(KeyboardTest, CtrlHReplacesEveryMatchThroughThePromptsKeys) {
    run([&](QWidget* window) {
        entries({{"a", "gate"}, {"b", "x"}, {"c", "the Gate"}});
        Seen message;
        std::string title;
        bool focusInFind = false;
        // Runs while the press of Ctrl+H below is still under way, so it can write to the
        // variables of the enclosing body by reference.
        whenActive(isLayout(ReplaceLayout), [&](QWidget* prompt) {
            title = prompt->windowTitle().toStdString();
            auto* find = control<QLineEdit>(prompt, ReplaceFindBoxId);
            focusInFind = QApplication::focusWidget() == find;
            typeInto(find, QStringLiteral("gate"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Tab must lead from the find box to the replacement box. If it lands on something
            // other than a line box, the cast gives null and typeInto reports it.
            typeInto(qobject_cast<QLineEdit*>(QApplication::focusWidget()), QStringLiteral("door"));
            // Set up before Alt+A, because the message opens on top of the prompt and has to be
            // answered there.
            answerMessage(message, shell::AnswerOk);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
            // The access key clicks its button a moment later, as a button shows its press.
            EXPECT_TRUE(waitFor([&] { return message.opened; }));
            // Offscreen, the closed message hands the focus back to no window.
            activate(prompt);
            QTest::keyClick(find, Qt::Key_Escape);
        });
        press(window, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(title, "Replace");
        EXPECT_TRUE(focusInFind);
        EXPECT_TRUE(message.opened);
        EXPECT_EQ(message.text, "Replaced in 2 entries.");
        EXPECT_EQ(std::string(table.entryText(0)), "door");
        // Only the matching part changes, and the replacement goes in as typed: "Gate" becomes
        // "door", not "Door".
        EXPECT_EQ(std::string(table.entryText(2)), "the door");
        expectListMatchesTable();
        // One Ctrl+Z brings back both entries, so the whole replacement counts as a single step.
        press(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(std::string(table.entryText(0)), "gate");
        EXPECT_EQ(std::string(table.entryText(2)), "the Gate");
        expectListMatchesTable();
    });
}

} // namespace
} // namespace parley::editor::test
