// The code page of the table's texts, chosen in the window menu: the list shows the same bytes
// anew, the editor reads and writes in it, and no byte changes unless an entry is edited.

#include "editor/find_dialog.h"
#include "editor/main_dialog.h"
#include "tests/editor/entries/entries_fixture.h"
#include "tests/support/gui_harness.h"
#include "tests/support/paint_counter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace parley::editor::test {
namespace {

using talktable::CodePage;

// One byte that each code page reads as its own letter, a letter typed in the editor with the
// byte the page gives it, and a letter the page lacks (typed, it becomes '?').
struct PageCase {
    const char* menuText;
    unsigned char byte;
    char16_t shown;
    char16_t typed;
    unsigned char typedByte;
    char16_t lacking;
    bool rightToLeft;
};

constexpr std::array<PageCase, 9> Pages{{
    {"&Central European (Windows-1250)", 0xE8, u'\u010D', u'\u0151', 0xF5, u'\u0416', false},
    {"C&yrillic (Windows-1251)", 0xE8, u'\u0438', u'\u0436', 0xE6, u'\u00E9', false},
    {"&Greek (Windows-1253)", 0xE8, u'\u03B8', u'\u03BB', 0xEB, u'\u010D', false},
    {"&Turkish (Windows-1254)", 0xF0, u'\u011F', u'\u015F', 0xFE, u'\u010D', false},
    {"&Hebrew (Windows-1255)", 0xE8, u'\u05D8', u'\u05E9', 0xF9, u'\u010D', true},
    {"&Arabic (Windows-1256)", 0xC8, u'\u0628', u'\u0639', 0xDA, u'\u010D', true},
    {"&Baltic (Windows-1257)", 0xE8, u'\u010D', u'\u0173', 0xF8, u'\u0416', false},
    {"&Vietnamese (Windows-1258)", 0xD0, u'\u0110', u'\u01A1', 0xF5, u'\u010D', false},
    {"&Western (Windows-1252)", 0xE8, u'\u00E8', u'\u00E9', 0xE9, u'\u010D', false},
}};

// Types text key by key, as a keyboard layout of its script would (QTest::keyClicks knows only
// ASCII).
void typeText(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

QMenu* encodingMenu(QWidget* window) {
    QMenu* menu = parley::testing::windowMenu(window);
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Te&xt encoding"))
            return action->menu();
    return nullptr;
}

QAction* encodingItem(QWidget* window, const QString& text) {
    if (QMenu* menu = encodingMenu(window))
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}

QString shownCell(QWidget* window, int row, int column) {
    const QAbstractItemView* view = listView(window);
    return view->model()->index(row, column).data(Qt::DisplayRole).toString();
}

using parley::testing::PaintCounter;

using TextEncodingTest = MainWindowTest;

TEST_F(TextEncodingTest, TheWindowMenuOffersTheNineCodePagesBeforeAboutWithWesternChecked) {
    run([&](QWidget* window) {
        const QList<QAction*> top = parley::testing::windowMenu(window)->actions();
        ASSERT_GE(top.size(), 4);
        EXPECT_EQ(top.back()->text(), "&About...");
        EXPECT_TRUE(top[top.size() - 2]->isSeparator());
        EXPECT_EQ(top[top.size() - 3]->text(), "Te&xt encoding");
        QMenu* menu = encodingMenu(window);
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        QStringList checked;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            EXPECT_TRUE(action->isCheckable()) << action->text().toStdString();
            if (action->isChecked())
                checked << action->text();
        }
        EXPECT_EQ(texts, QStringList({"&Western (Windows-1252)", "&Central European (Windows-1250)",
                                      "C&yrillic (Windows-1251)", "&Greek (Windows-1253)",
                                      "&Turkish (Windows-1254)", "&Hebrew (Windows-1255)",
                                      "&Arabic (Windows-1256)", "&Baltic (Windows-1257)",
                                      "&Vietnamese (Windows-1258)"}));
        EXPECT_EQ(checked, QStringList({"&Western (Windows-1252)"}));
        EXPECT_EQ(mainDialog.codePage(), CodePage::Windows1252);
    });
}

TEST_F(TextEncodingTest, EachCodePageRedecodesTheListAndIsTheEditorsUntilTheNext) {
    run([&](QWidget* window) {
        // Entry 0 holds every case's byte; entry i + 1 is edited under case i; the last entry
        // is never touched.
        table.appendBlankEntry();
        std::string allBytes;
        for (const PageCase& p : Pages)
            allBytes.push_back(static_cast<char>(p.byte));
        table.setEntryText(0, allBytes);
        for (std::size_t i = 0; i < Pages.size(); ++i) {
            table.appendBlankEntry();
            table.setEntryText(static_cast<std::uint32_t>(i + 1), "a");
        }
        table.appendBlankEntry();
        const std::uint32_t untouched = table.entryCount() - 1;
        table.setMiscName(untouched, "\xC0\xE8\xFF");
        table.setEntryText(untouched, "\x80\x9F\xA0\xE8\xFE\xFF");
        const talktable::EntryRecord untouchedRecord = table.entryRecord(untouched);
        mainDialog.entryList().rebuild();

        for (std::size_t i = 0; i < Pages.size(); ++i) {
            const PageCase& p = Pages[i];
            SCOPED_TRACE(p.menuText);
            QAction* item = encodingItem(window, QString::fromUtf8(p.menuText));
            ASSERT_NE(item, nullptr);
            // Settled first, so that the paint counted is the one the change asks for.
            QApplication::processEvents();
            PaintCounter painted(listView(window)->viewport());
            item->trigger();
            EXPECT_TRUE(parley::testing::waitFor([&] { return painted.paints > 0; }, 1000))
                << "the list is not painted anew";
            for (QAction* other : encodingMenu(window)->actions())
                EXPECT_EQ(other->isChecked(), other == item) << other->text().toStdString();

            // The list shows the same bytes in the new code page.
            EXPECT_EQ(shownCell(window, 0, 2).at(static_cast<qsizetype>(i)), QChar(p.shown));
            const Qt::LayoutDirection direction = p.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
            EXPECT_EQ(listView(window)->layoutDirection(), direction);

            // The editor reads the text in it and writes what is typed in it.
            const int row = static_cast<int>(i + 1);
            Seen seen;
            QString textShown;
            Qt::LayoutDirection boxDirection = Qt::LayoutDirectionAuto;
            answerEditor(seen, Leave::OkButton, [&](QWidget* editor) {
                textBox(editor)->selectAll();
                textShown = textBox(editor)->toPlainText();
                boxDirection = textBox(editor)->layoutDirection();
                EXPECT_EQ(nameBox(editor)->layoutDirection(), direction);
                typeText(textBox(editor), QString(QChar(p.typed)) + QChar(p.lacking));
                typeText(nameBox(editor), QString(QChar(p.typed)));
            });
            clickRow(window, row);
            doubleClickRow(window, row);
            ASSERT_TRUE(parley::testing::waitFor([&] { return seen.opened; }));
            EXPECT_EQ(textShown, "a");
            EXPECT_EQ(boxDirection, direction);
            const std::string typed{static_cast<char>(p.typedByte), '?'};
            EXPECT_EQ(std::string(table.entryText(static_cast<std::uint32_t>(row))), typed);
            EXPECT_EQ(table.miscNameText(static_cast<std::uint32_t>(row)),
                      std::string(1, static_cast<char>(p.typedByte)));
            EXPECT_EQ(shownCell(window, row, 2), QString(QChar(p.typed)) + u'?');
            EXPECT_EQ(shownCell(window, row, 1), QString(QChar(p.typed)));
        }

        // What was not edited keeps its bytes through every change.
        EXPECT_EQ(std::string(table.entryText(0)), allBytes);
        EXPECT_EQ(std::string(table.entryText(untouched)), "\x80\x9F\xA0\xE8\xFE\xFF");
        EXPECT_EQ(table.entryRecord(untouched).bytes, untouchedRecord.bytes);
    });
}

TEST_F(TextEncodingTest, FindReadsAndFoldsCaseInTheChosenCodePage) {
    run([&](QWidget* window) {
        // Capital YA in Windows-1251, which folds to small ya, 0xFF; in Windows-1252 these
        // bytes are sharp s and y with diaeresis, no case pair.
        table.appendBlankEntry();
        table.setEntryText(0, "other");
        table.appendBlankEntry();
        table.setEntryText(1, "\xDF\xE2\xE0");
        mainDialog.entryList().rebuild();
        QAction* cyrillic = encodingItem(window, QStringLiteral("C&yrillic (Windows-1251)"));
        ASSERT_NE(cyrillic, nullptr);
        cyrillic->trigger();

        UnexpectedModals guard(window, parley::testing::isLayout(FindLayout));
        bool asked = false;
        parley::testing::whenActive(parley::testing::isLayout(FindLayout), [&](QWidget* prompt) {
            asked = true;
            auto* text = parley::testing::control<QLineEdit>(prompt, FindTextBoxId);
            ASSERT_NE(text, nullptr);
            text->setFocus();
            typeText(text, QString::fromUtf8("\u044F\u0432\u0430")); // small letters
            parley::testing::clickButton(prompt, FindButtonId);
        });
        parley::testing::pressKey(window, listView(window), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(asked);
        EXPECT_TRUE(
            parley::testing::waitFor([&] { return mainDialog.entryList().selectedRow() == 1u; }));
        EXPECT_TRUE(guard.seen().isEmpty()) << guard.seen().join(", ").toStdString();
    });
}

} // namespace
} // namespace parley::editor::test
