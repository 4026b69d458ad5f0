// Undo and Redo through the real widgets, a few runs of the whole: the keys and the window
// menu of the real window, the row scrolled into view. Every kind of step, and what is no
// step, is proven on the toolkit-free shell (tests/editor/commands).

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

// The window-menu item whose text starts with `verb` ("&Undo", "Re&do").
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
            menuItem(window, "Re&do")->trigger();
        else if (way == Way::AltKeys)
            press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        else
            press(window, Qt::Key_Y, Qt::ControlModifier);
    }

    // The menu items' texts, and whether each can be chosen.
    void expectMenu(QWidget* window, const std::string& undoText, const std::string& redoText) {
        QAction* undoItem = menuItem(window, "&Undo");
        QAction* redoItem = menuItem(window, "Re&do");
        ASSERT_NE(undoItem, nullptr);
        ASSERT_NE(redoItem, nullptr);
        const std::string undoLabel = undoText.empty() ? "&Undo" : "&Undo " + undoText;
        const std::string redoLabel = redoText.empty() ? "Re&do" : "Re&do " + redoText;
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
        {"New with one blank", newEntry(QString("301"), Leave::OkButton, Leave::OkButton),
         "new entry 301 (and 1 blank entry)", -1, 301, Way::Menu},
        {"Delete of several", deleteEntries(QString("250"), Leave::OkButton, true),
         "delete of 250 entries", 50, 49, Way::AltKeys},
    };
}

// A step of each way in: undo brings back every byte, the count, the rows and the menu; redo
// gives the table as the step first left it; both select the row concerned and scroll it into
// view.
TEST_F(UndoTest, AStepOfEachWayInIsUndoneAndRedoneInTheRealWindow) {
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

} // namespace
} // namespace parley::editor::test
