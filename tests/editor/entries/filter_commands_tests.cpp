// The entry list's filter bar in the running main window: its key, typing into it, Esc, and the
// commands under it, each on entry numbers whatever rows are shown.

#include "editor/find_dialog.h"
#include "editor/main_dialog.h"
#include "shell/qt/list_filter_bar.h"
#include "shell/qt/list_model.h"
#include "shell/qt/qt_list_control.h"
#include "tests/editor/entries/entries_fixture.h"
#include "tests/support/gui_harness.h"
#include "tests/talktable/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using parley::testing::control;
using parley::testing::isLayout;
using parley::testing::whenActive;

class FilterTest : public OwnedMainWindowTest {
protected:
    void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        parley::testing::pressKey(window,
                                  QApplication::focusWidget() != nullptr
                                      ? QApplication::focusWidget()
                                      : control(window, EntryListId),
                                  key, modifiers);
    }

    [[nodiscard]] shell::qt::ListFilterBar* bar() {
        auto* list = dynamic_cast<shell::qt::QtListControl*>(mainDialog.listControl(EntryListId));
        return list != nullptr ? list->filterBar() : nullptr;
    }

    // Ctrl+Shift+F, then the bar's text replaced by typing.
    void filter(QWidget* window, const QString& text) {
        press(window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_NE(bar(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), &bar()->textBox());
        QLineEdit& box = bar()->textBox();
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Backspace);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(&box, c.toLatin1());
                continue;
            }
            // A key of a keyboard layout beyond ASCII: the event carries the character.
            QTest::sendKeyEvent(QTest::Press, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        ASSERT_EQ(box.text(), text);
    }

    // The ID cells of the rows on screen.
    [[nodiscard]] std::vector<std::string> shownIds(QWidget* window) {
        const QAbstractItemModel* model = listView(window)->model();
        std::vector<std::string> ids;
        for (int row = 0; row < model->rowCount(); ++row)
            ids.push_back(model->index(row, 0).data().toString().toStdString());
        return ids;
    }

    [[nodiscard]] bool selectedInView(QWidget* window) {
        QAbstractItemView* view = listView(window);
        const QModelIndex current = view->currentIndex();
        return current.isValid() && view->viewport()->rect().intersects(view->visualRect(current));
    }
};

TEST_F(FilterTest, TypingNarrowsTheListAndEscShowsEveryRowAgain) {
    run([&](QWidget* window) {
        fill(4);
        table.setEntryText(1, "The GATE");
        table.setEntryText(3, "a gate");
        mainDialog.entryList().rebuild();
        listView(window)->setFocus();
        EXPECT_EQ(bar(), nullptr) << "no bar until asked for";

        struct Case {
            QString typed;
            std::vector<std::string> ids;
        };
        const Case cases[] = {
            {QStringLiteral("gate"), {"1", "3"}}, // case ignored
            {QStringLiteral("name2"), {"2"}},     // a misc name
            {QStringLiteral("3"), {"3"}},         // a number (and "name3", "text3")
            {QStringLiteral("nothing"), {}},      {QString(), {"0", "1", "2", "3"}},
        };
        for (const Case& c : cases) {
            filter(window, c.typed);
            EXPECT_EQ(shownIds(window), c.ids) << c.typed.toStdString();
        }

        filter(window, QStringLiteral("gate"));
        QTest::keyClick(&bar()->textBox(), Qt::Key_Escape);
        EXPECT_FALSE(bar()->isVisible());
        EXPECT_EQ(shownIds(window), (std::vector<std::string>{"0", "1", "2", "3"}));
        EXPECT_TRUE(mainDialog.isRunning()) << "Esc closed the bar, not the window";
        EXPECT_EQ(QApplication::focusWidget(), listView(window));
        expectListMatchesTable();
        EXPECT_NE(dynamic_cast<shell::qt::ListModel*>(listView(window)->model()), nullptr)
            << "closed, the list shows its own rows again";

        // Open again, the bar still holds its text, all of it selected, and filters by it.
        press(window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(bar()->textBox().text(), QStringLiteral("gate"));
        EXPECT_EQ(bar()->textBox().selectedText(), QStringLiteral("gate"));
        EXPECT_EQ(shownIds(window), (std::vector<std::string>{"1", "3"}));
    });
}

TEST_F(FilterTest, CommandsWorkOnEntryNumbersUnderTheFilter) {
    run([&](QWidget* window) {
        fill(300);
        filter(window, QStringLiteral("text25"));
        EXPECT_EQ(shownIds(window),
                  (std::vector<std::string>{"25", "250", "251", "252", "253", "254", "255", "256",
                                            "257", "258", "259"}));
        // Rows made anew (as Open makes them) are filtered anew.
        const std::vector<std::string> before = shownIds(window);
        table.setEntryText(3, "text25 too");
        mainDialog.entryList().rebuild();
        std::vector<std::string> after = shownIds(window);
        EXPECT_EQ(after.front(), "3");
        after.erase(after.begin());
        EXPECT_EQ(after, before);
        table.setEntryText(3, "text3");
        mainDialog.entryList().rebuild();
        EXPECT_EQ(shownIds(window), before);

        // The third row shown is entry 251: F2 edits it.
        clickRow(window, 2);
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 251u);
        Seen editor;
        answerEditor(editor, Leave::OkButton,
                     [](QWidget* box) { textBox(box)->setPlainText(QStringLiteral("changed")); });
        press(window, Qt::Key_F2);
        EXPECT_EQ(editor.title, "Entry #251");
        EXPECT_EQ(std::string(table.entryText(251)), "changed");
        EXPECT_EQ(cell(251, 2), "changed");
        EXPECT_EQ(listView(window)->model()->index(2, 2).data().toString(),
                  QStringLiteral("changed"))
            << "the edited row stays where it is until the filter changes";

        // Undo puts entry 251's text back.
        parley::testing::pressKey(window, listView(window), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(std::string(table.entryText(251)), "text251");

        // Go to an entry the filter hides: it is shown and selected.
        whenActive(isLayout(GoToLayout), [](QWidget* prompt) {
            auto* field = control<QLineEdit>(prompt, GoToNumberBoxId);
            ASSERT_NE(field, nullptr);
            field->setText(QStringLiteral("7"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        parley::testing::pressKey(window, listView(window), Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 7u);
        EXPECT_EQ(shownIds(window).front(), "7");
        EXPECT_TRUE(selectedInView(window));

        // Find searches every entry, shown or not, from the selected one on.
        whenActive(isLayout(FindLayout), [](QWidget* prompt) {
            auto* field = control<QLineEdit>(prompt, FindTextBoxId);
            ASSERT_NE(field, nullptr);
            field->setText(QStringLiteral("name8"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        parley::testing::pressKey(window, listView(window), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 8u);
        EXPECT_TRUE(selectedInView(window));

        // Delete takes the last entry, hidden or not; New makes its entry and shows its row.
        Seen count;
        answerNumberPrompt(count, QStringLiteral("1"));
        parley::testing::clickButton(window, DeleteButtonId);
        EXPECT_EQ(table.entryCount(), 299u);
        Seen number;
        Seen made;
        answerNumberPrompt(number, QStringLiteral("299"));
        answerEditor(made, Leave::OkButton,
                     [](QWidget* box) { textBox(box)->setPlainText(QStringLiteral("new")); });
        parley::testing::clickButton(window, NewButtonId);
        EXPECT_EQ(made.title, "Entry #299");
        EXPECT_EQ(shownIds(window).back(), "299");
        EXPECT_EQ(rowCount(), 300);
        expectListMatchesTable();
    });
}

TEST_F(FilterTest, AFilterThatHidesTheSelectedEntryGivesItBackAndClosingKeepsItInView) {
    run([&](QWidget* window) {
        fill(3000);
        mainDialog.listControl(EntryListId)->selectRow(2500);
        filter(window, QStringLiteral("text1"));
        EXPECT_EQ(mainDialog.entryList().selectedRow(), std::nullopt)
            << "a hidden entry is not selected, so no command acts on it unseen";
        filter(window, QStringLiteral("text25"));
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 2500u);

        // Closing: every row, the entry still selected and in view.
        QTest::keyClick(&bar()->textBox(), Qt::Key_Escape);
        EXPECT_EQ(shownIds(window).size(), 3000u);
        EXPECT_EQ(mainDialog.entryList().selectedRow(), 2500u);
        EXPECT_EQ(listView(window)->currentIndex().row(), 2500);
        EXPECT_TRUE(selectedInView(window));
    });
}

TEST_F(FilterTest, AnotherCodePageFiltersTheTypedCharactersAnew) {
    run([&](QWidget* window) {
        mainDialog.setCodePage(talktable::CodePage::Windows1252);
        fill(3);
        table.setEntryTextBytes(1, "caf\xE9"); // "café" in Western, "cafй" in Cyrillic
        mainDialog.entryList().rebuild();
        filter(window, QString::fromUtf8("caf\u00E9"));
        EXPECT_EQ(shownIds(window), (std::vector<std::string>{"1"}));
        // The bar still says "café", which the Cyrillic code page has no byte for.
        mainDialog.setCodePage(talktable::CodePage::Windows1251);
        EXPECT_EQ(shownIds(window), (std::vector<std::string>{}));
        filter(window, QString::fromUtf8("caf\u0439"));
        EXPECT_EQ(shownIds(window), (std::vector<std::string>{"1"}));
        mainDialog.setCodePage(talktable::CodePage::Windows1252);
    });
}

TEST_F(FilterTest, TheStateChoiceShowsOnlyWithAnOriginalsStates) {
    run([&](QWidget* window) {
        fill(6);
        filter(window, QString());
        EXPECT_FALSE(bar()->choiceBox().isVisible()) << "no original, no choice of state";

        // Entries 0 and 3 untranslated, 1 and 4 translated, 2 empty, 5 past the original.
        const std::vector<std::string> originals{"text0", "orig1", "orig2", "text3", "orig4"};
        FilterOriginal original;
        original.state = [](std::uint32_t i) -> std::optional<FilterState> {
            constexpr FilterState States[] = {FilterState::Untranslated, FilterState::Translated,
                                              FilterState::Empty, FilterState::Untranslated,
                                              FilterState::Translated};
            return i < 5 ? std::optional(States[i]) : std::nullopt;
        };
        original.text = [&originals](std::uint32_t i) -> std::string_view {
            return i < originals.size() ? std::string_view(originals[i]) : std::string_view();
        };
        mainDialog.filterBar().setOriginal(original);
        QComboBox& choice = bar()->choiceBox();
        ASSERT_TRUE(choice.isVisible());
        QStringList labels;
        for (int i = 0; i < choice.count(); ++i)
            labels << choice.itemText(i);
        EXPECT_EQ(labels, (QStringList{"All", "Untranslated", "Translated", "Empty"}));

        struct Case {
            int choice;
            QString typed;
            std::vector<std::string> ids;
        };
        const Case cases[] = {
            {0, QString(), {"0", "1", "2", "3", "4", "5"}},
            {1, QString(), {"0", "3"}},
            {2, QString(), {"1", "4"}},
            {3, QString(), {"2"}},
            {0, QStringLiteral("orig"), {"1", "2", "4"}}, // the original's texts too
            {2, QStringLiteral("orig"), {"1", "4"}},
        };
        for (const Case& c : cases) {
            choice.setCurrentIndex(c.choice);
            filter(window, c.typed);
            EXPECT_EQ(shownIds(window), c.ids) << c.choice << " " << c.typed.toStdString();
        }

        // The original closed: the choice goes, and with it the choice's narrowing.
        mainDialog.filterBar().setOriginal(std::nullopt);
        EXPECT_FALSE(choice.isVisible());
        filter(window, QString());
        EXPECT_EQ(shownIds(window).size(), 6u);
    });
}

// An original in a code page of its own: the bar's characters are looked for in its texts as
// it reads them, and in the table's as the table reads them.
TEST_F(FilterTest, TheOriginalsTextsAreFilteredInItsOwnCodePage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("ru.tlk")).toStdString();
    {
        // "Привет", "Мир" in windows-1251; the table has two entries more.
        std::vector<parley::testing::RecordBytes> records(2);
        std::ofstream(path, std::ios::binary)
            << parley::testing::writtenForm(records, {"\xCF\xF0\xE8\xE2\xE5\xF2", "\xCC\xE8\xF0"});
    }
    run([&](QWidget* window) {
        mainDialog.setCodePage(talktable::CodePage::Windows1252);
        fill(4);
        table.setEntryTextBytes(2, "\xCC\xE8\xF0"); // "Ìèð" in windows-1252
        mainDialog.entryList().rebuild();
        ASSERT_TRUE(mainDialog.openOriginal(path, talktable::CodePage::Windows1251));
        struct Case {
            QString typed;
            std::vector<std::string> ids;
        };
        const Case cases[] = {
            {QString::fromUtf8("\u043F\u0420\u0418\u0432\u0415\u0442"), {"0"}}, // "пРИвЕт"
            {QString::fromUtf8("\u041C\u0418\u0420"), {"1"}},                   // "МИР"
            {QString::fromUtf8("\u00CC\u00E8\u00F0"), {"2"}},                   // "Ìèð"
            {QStringLiteral("text3"), {"3"}}, // past the original's end, its own text
        };
        for (const Case& c : cases) {
            filter(window, c.typed);
            EXPECT_EQ(shownIds(window), c.ids) << c.typed.toStdString();
        }
        mainDialog.closeOriginalCommand();
        filter(window, QString::fromUtf8("\u041C\u0418\u0420"));
        EXPECT_EQ(shownIds(window), (std::vector<std::string>{})) << "no original, no match in it";
    });
}

} // namespace
} // namespace parley::editor::test
