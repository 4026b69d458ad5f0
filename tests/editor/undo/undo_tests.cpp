// Undo and Redo of every change to the table, through the real widgets: the keys, the window
// menu, and the table, the rows and the files before and after.

#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "tests/editor/entries/entries_fixture.h"
#include "tests/support/gui_harness.h"
#include "tests/talktable/test_support.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using parley::testing::clickButton;
using talktable::EntryTable;
using TableContent = parley::testing::TableContent;
using parley::testing::contentOf;

constexpr std::uint32_t Entries = 300;
// Entries with bytes no edit writes: flags bytes 1-3, a misc name of all 24 bytes, a trailer,
// a zero byte inside the text.
constexpr std::uint32_t OddEntry = 3;
constexpr std::uint32_t OddLastEntry = Entries - 1;

// The fixture file, in the form a save writes, so that saving the same table gives it back.
std::string fixtureFile() {
    std::vector<parley::testing::RecordBytes> records;
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < Entries; ++i) {
        records.push_back({6, "name" + std::to_string(i), 0, 0, 0});
        texts.push_back("text " + std::to_string(i));
    }
    records[OddEntry] = {0x44332206u, "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 0, 0x0A0B0C0Du};
    texts[OddEntry] = std::string("zero\0inside", 11);
    records[OddLastEntry] = {0x01000000u, "abcdefghijklmnopqrstuvwx", 0, 0, 0xDEADBEEFu};
    texts[OddLastEntry] = std::string("last\0bytes", 10);
    return parley::testing::writtenForm(records, texts);
}

void setBoxes(QWidget* editor, const char* name, const char* text) {
    nameBox(editor)->setText(name);
    textBox(editor)->setPlainText(text);
}

// The window-menu item whose text starts with `verb` ("&Undo", "&Redo").
QAction* menuItem(QWidget* window, const QString& verb) {
    QMenu* menu = parley::testing::windowMenu(window);
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(verb))
            return action;
    return nullptr;
}

// A key pressed in the main window where its focus is, as a person would once back in it.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Offscreen, a closed dialog hands the activation back to no window.
    parley::testing::activate(window);
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr && window->isAncestorOf(focused) ? focused : window, key,
                    modifiers);
}

enum class Way { Keys, AltKeys, Menu };

class UndoTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fixture = dir.filePath("fixture.tlk").toStdString();
        parley::testing::writeFile(fixture, fixtureFile());
    }

    void openFixture(QWidget* window, const std::string& file) {
        parley::testing::whenActive(parley::testing::isFileDialog(), [file](QWidget* dialog) {
            parley::testing::answerFileDialog(dialog, QString::fromStdString(file));
        });
        clickButton(window, OpenButtonId);
        ASSERT_EQ(table.entryCount(), Entries);
    }

    void undo(QWidget* window, Way way) {
        if (way == Way::Menu)
            menuItem(window, "&Undo")->trigger();
        else
            press(window, Qt::Key_Z, Qt::ControlModifier);
    }
    void redo(QWidget* window, Way way) {
        if (way == Way::Menu)
            menuItem(window, "&Redo")->trigger();
        else if (way == Way::AltKeys)
            press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        else
            press(window, Qt::Key_Y, Qt::ControlModifier);
    }

    // The menu items' texts, and whether each can be chosen.
    void expectMenu(QWidget* window, const std::string& undoText, const std::string& redoText) {
        QAction* undoItem = menuItem(window, "&Undo");
        QAction* redoItem = menuItem(window, "&Redo");
        ASSERT_NE(undoItem, nullptr);
        ASSERT_NE(redoItem, nullptr);
        const std::string undoLabel = undoText.empty() ? "&Undo" : "&Undo " + undoText;
        const std::string redoLabel = redoText.empty() ? "&Redo" : "&Redo " + redoText;
        EXPECT_EQ(undoItem->text().toStdString(), undoLabel + "\tCtrl+Z");
        EXPECT_EQ(undoItem->isEnabled(), !undoText.empty());
        EXPECT_EQ(redoItem->text().toStdString(), redoLabel);
        EXPECT_EQ(redoItem->isEnabled(), !redoText.empty());
    }

    // The one selected row is `row`, and it is in view.
    void expectSelected(QWidget* window, int row) {
        QAbstractItemView* view = listView(window);
        ASSERT_NE(view, nullptr);
        QApplication::processEvents();
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().row(), row);
        const QRect shown = view->visualRect(view->model()->index(row, 0));
        EXPECT_TRUE(view->viewport()->rect().contains(shown)) << "row " << row << " in view";
    }

    QTemporaryDir dir;
    std::string fixture;
};

struct StepCase {
    const char* what;
    std::function<void(QWidget*)> step; // through the widgets, answers scheduled inside
    std::string name;                   // as the menu names it
    int selectedAfterUndo;              // the row concerned, -1: the last row
    int selectedAfterRedo;
    Way way;
};

std::vector<StepCase> stepCases() {
    const auto edit = [](std::uint32_t row, Leave how, const char* name, const char* text) {
        return [=](QWidget* window) {
            Seen seen;
            answerEditor(seen, how, [=](QWidget* editor) {
                if (name != nullptr)
                    setBoxes(editor, name, text);
            });
            clickRow(window, static_cast<int>(row));
            doubleClickRow(window, static_cast<int>(row));
            ASSERT_TRUE(seen.opened);
        };
    };
    const auto newEntry = [](std::optional<QString> number, Leave promptWay, Leave editorWay) {
        return [=](QWidget* window) {
            Seen prompt;
            Seen editor;
            answerNumberPrompt(prompt, number, promptWay);
            answerEditor(editor, editorWay, [](QWidget* box) { setBoxes(box, "added", "new"); });
            clickButton(window, NewButtonId);
            ASSERT_TRUE(editor.opened);
        };
    };
    // asks: the count stands and is more than one, so Yes is needed.
    const auto deleteEntries = [](std::optional<QString> count, Leave how, bool asks) {
        return [=](QWidget* window) {
            Seen prompt;
            Seen question;
            answerNumberPrompt(prompt, count, how);
            if (asks)
                answerMessage(question, shell::AnswerYes);
            clickButton(window, DeleteButtonId);
            ASSERT_TRUE(prompt.opened);
        };
    };
    const int odd = static_cast<int>(OddEntry);
    return {
        {"edit, OK after a change", edit(OddEntry, Leave::OkButton, "Smith", "new\ntext"),
         "edit of entry 3", odd, odd, Way::Keys},
        // OK keeps 22 bytes of the misc name and the text up to its zero byte: still undone.
        {"edit, OK without a change", edit(OddEntry, Leave::OkButton, nullptr, nullptr),
         "edit of entry 3", odd, odd, Way::AltKeys},
        // Cancel stores the text it was given, cut at its zero byte, and sets flags byte 0.
        {"edit, Cancel of a loaded entry it rewrites",
         edit(OddLastEntry, Leave::CancelButton, nullptr, nullptr), "edit of entry 299", 299, 299,
         Way::Menu},
        {"New below the count edits", newEntry(QString("3"), Leave::OkButton, Leave::OkButton),
         "edit of entry 3", odd, odd, Way::Keys},
        {"New with a gap", newEntry(QString("303"), Leave::OkButton, Leave::OkButton),
         "new entry 303 (and 3 blank entries)", -1, 303, Way::Keys},
        {"New with one blank", newEntry(QString("301"), Leave::OkButton, Leave::OkButton),
         "new entry 301 (and 1 blank entry)", -1, 301, Way::Menu},
        // Esc keeps the preset, the count; Esc in the editor still leaves a blank entry.
        {"New, Esc in prompt and editor",
         newEntry(QString("7"), Leave::EscapeKey, Leave::EscapeKey), "new entry 300", -1, 300,
         Way::AltKeys},
        {"Delete of several", deleteEntries(QString("250"), Leave::OkButton, true),
         "delete of 250 entries", 50, 49, Way::Keys},
        {"Delete of all", deleteEntries(QString("4294967295"), Leave::OkButton, true),
         "delete of 300 entries", 0, -2, Way::Menu},
        // Esc keeps the preset 1: the last entry goes at once.
        {"Delete, Esc in the prompt", deleteEntries(QString("20"), Leave::EscapeKey, false),
         "delete of 1 entry", 299, 298, Way::AltKeys},
    };
}

// Each kind of step: undo brings back every byte, the count, the rows and the menu; redo gives
// the table as the step first left it; both select the row concerned and show it.
TEST_F(UndoTest, EveryKindOfStepIsUndoneAndRedoneByteForByte) {
    for (const StepCase& c : stepCases()) {
        SCOPED_TRACE(c.what);
        run([&](QWidget* window) {
            openFixture(window, fixture);
            listView(window)->scrollToBottom();
            const TableContent before = contentOf(table);
            expectMenu(window, "", "");

            c.step(window);
            const TableContent after = contentOf(table);
            ASSERT_NE(after, before);
            expectListMatchesTable();
            expectMenu(window, c.name, "");
            // Undo and redo leave the title alone, once a Delete's own title has gone.
            ASSERT_TRUE(parley::testing::waitFor(
                [&] { return mainDialog.title() == mainDialog.normalTitle(); }));

            listView(window)->scrollToTop();
            undo(window, c.way);
            EXPECT_EQ(contentOf(table), before);
            expectListMatchesTable();
            EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
            expectSelected(window, c.selectedAfterUndo >= 0 ? c.selectedAfterUndo
                                                            : static_cast<int>(Entries) - 1);
            expectMenu(window, "", c.name);

            listView(window)->scrollToTop();
            redo(window, c.way);
            EXPECT_EQ(contentOf(table), after);
            expectListMatchesTable();
            EXPECT_TRUE(mainDialog.controlVisible(EntryListId));
            QTest::qWait(30);
            EXPECT_EQ(mainDialog.title(), mainDialog.normalTitle());
            if (c.selectedAfterRedo >= -1)
                expectSelected(window, c.selectedAfterRedo);
            expectMenu(window, c.name, "");

            // And once more: the step keeps working both ways.
            undo(window, c.way);
            EXPECT_EQ(contentOf(table), before);
            redo(window, c.way);
            EXPECT_EQ(contentOf(table), after);
        });
    }
}

// What changes nothing is no step: the menu stays greyed, Ctrl+Z does nothing.
TEST_F(UndoTest, WhatChangesNothingIsNoStep) {
    struct Case {
        const char* what;
        std::function<void(QWidget*)> action;
    };
    const Case cases[] = {{"OK without a change",
                           [](QWidget* window) {
                               Seen seen;
                               answerEditor(seen, Leave::OkButton);
                               clickRow(window, 5);
                               doubleClickRow(window, 5);
                           }},
                          {"Cancel",
                           [](QWidget* window) {
                               Seen seen;
                               answerEditor(seen, Leave::CancelButton, [](QWidget* editor) {
                                   setBoxes(editor, "other", "other");
                               });
                               clickRow(window, 5);
                               doubleClickRow(window, 5);
                           }},
                          {"Delete answered No",
                           [](QWidget* window) {
                               Seen prompt;
                               Seen question;
                               answerNumberPrompt(prompt, QString("3"));
                               answerMessage(question, shell::AnswerNo);
                               clickButton(window, DeleteButtonId);
                           }},
                          {"New refused", [](QWidget* window) {
                               Seen prompt;
                               Seen message;
                               answerNumberPrompt(prompt, QString("120000"));
                               answerMessage(message, shell::AnswerOk);
                               clickButton(window, NewButtonId);
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run([&](QWidget* window) {
            openFixture(window, fixture);
            const TableContent before = contentOf(table);
            c.action(window);
            EXPECT_EQ(contentOf(table), before);
            expectMenu(window, "", "");
            press(window, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(contentOf(table), before);
        });
    }
}

// Steps undo newest first; a new change after an undo drops the steps that could be redone.
TEST_F(UndoTest, ANewChangeDropsTheRedoSteps) {
    run([&](QWidget* window) {
        openFixture(window, fixture);
        const TableContent loaded = contentOf(table);
        for (const std::uint32_t row : {5u, 6u}) {
            Seen seen;
            answerEditor(seen, Leave::OkButton,
                         [](QWidget* editor) { setBoxes(editor, "first", "first"); });
            clickRow(window, static_cast<int>(row));
            doubleClickRow(window, static_cast<int>(row));
        }
        ASSERT_NE(contentOf(table), loaded);
        undo(window, Way::Keys);
        undo(window, Way::Keys);
        EXPECT_EQ(contentOf(table), loaded);
        expectMenu(window, "", "edit of entry 5");
        redo(window, Way::Keys);
        expectMenu(window, "edit of entry 5", "edit of entry 6");

        Seen prompt;
        answerNumberPrompt(prompt, std::nullopt);
        clickButton(window, DeleteButtonId);
        expectMenu(window, "delete of 1 entry", "");
        const TableContent deleted = contentOf(table);
        redo(window, Way::AltKeys);
        redo(window, Way::Keys);
        EXPECT_EQ(contentOf(table), deleted) << "nothing left to redo";
        undo(window, Way::Keys);
        undo(window, Way::Keys);
        EXPECT_EQ(contentOf(table), loaded);
        expectMenu(window, "", "edit of entry 5");
    });
}

// Save leaves the history: undo after a save, then a save again, writes the first file back.
TEST_F(UndoTest, UndoAfterSaveThenSaveGivesTheFirstFileBack) {
    run([&](QWidget* window) {
        const std::string first = parley::testing::readFile(fixture);
        openFixture(window, fixture);
        Seen prompt;
        Seen question;
        answerNumberPrompt(prompt, QString("299"));
        answerMessage(question, shell::AnswerYes);
        clickButton(window, DeleteButtonId);
        ASSERT_EQ(table.entryCount(), 1u);
        clickButton(window, SaveButtonId);
        ASSERT_NE(parley::testing::readFile(fixture), first);
        expectMenu(window, "delete of 299 entries", "");

        undo(window, Way::Keys);
        clickButton(window, SaveButtonId);
        EXPECT_EQ(parley::testing::readFile(fixture), first);
    });
}

// Open replaces the table: nothing before it can be undone or redone.
TEST_F(UndoTest, OpenClearsTheHistory) {
    run([&](QWidget* window) {
        openFixture(window, fixture);
        for (int i = 0; i < 2; ++i) {
            Seen prompt;
            answerNumberPrompt(prompt, std::nullopt);
            clickButton(window, DeleteButtonId);
        }
        undo(window, Way::Keys);
        expectMenu(window, "delete of 1 entry", "delete of 1 entry");

        openFixture(window, fixture);
        expectMenu(window, "", "");
        const TableContent opened = contentOf(table);
        undo(window, Way::Keys);
        redo(window, Way::Keys);
        EXPECT_EQ(contentOf(table), opened);
    });
}

} // namespace
} // namespace parley::editor::test
