// The list control under a row filter, and its filter bar.
#include "tests/shell/main_list.h"
#include "tests/support/gui_harness.h"

#include "shell/qt/list_filter_bar.h"
#include "shell/qt/list_model.h"
#include "shell/qt/qt_list_control.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testdialogs::select;
using testdialogs::withList;

void numberRows(ListControl& list, int count) {
    for (int row = 0; row < count; ++row)
        list.insertRow(row, std::to_string(row));
}

// The first cells of the rows the view shows.
std::vector<std::string> shownNumbers(const QTableView& view) {
    std::vector<std::string> numbers;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        numbers.push_back(view.model()->index(row, 0).data().toString().toStdString());
    return numbers;
}

bool inView(const QTableView& view, int viewRow) {
    const QRect cell = view.visualRect(view.model()->index(viewRow, 0));
    return view.viewport()->rect().contains(cell);
}

// The filter that shows the rows `shows` answers true for.
ListRowFilter rowsWhere(bool (*shows)(int)) {
    return [shows](std::span<std::uint8_t> shown) {
        for (std::size_t row = 0; row < shown.size(); ++row)
            shown[row] = shows(static_cast<int>(row)) ? 1 : 0;
    };
}

const ListRowFilter Even = rowsWhere([](int row) { return row % 2 == 0; });
const ListRowFilter Odd = rowsWhere([](int row) { return row % 2 == 1; });

TEST(QtListFilter, ShowsTheRowsItLetsThroughUnderTheirOwnNumbers) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        numberRows(list, 10);
        list.setRowFilter(Even);
        EXPECT_EQ(shownNumbers(view), (std::vector<std::string>{"0", "2", "4", "6", "8"}));
        EXPECT_EQ(list.rowCount(), 10) << "every row is still the list's";
        EXPECT_EQ(list.cellText(3, 0), "3");
        EXPECT_FALSE(list.rowShown(3));
        EXPECT_TRUE(list.rowShown(4));

        // A click on the third row shown selects row 4.
        select(view, 2);
        EXPECT_EQ(list.nextSelectedRow(-1), 4);
        EXPECT_EQ(list.nextSelectedRow(4), -1);

        // Selecting a hidden row shows it.
        list.selectRow(3);
        EXPECT_EQ(shownNumbers(view), (std::vector<std::string>{"0", "2", "3", "4", "6", "8"}));
        EXPECT_EQ(list.nextSelectedRow(-1), 3);

        // Rows removed and inserted: the rows after them move, new rows show.
        list.deleteRow(0);
        EXPECT_EQ(shownNumbers(view), (std::vector<std::string>{"2", "3", "4", "6", "8"}));
        EXPECT_EQ(list.nextSelectedRow(-1), 2) << "the selected row moved up with its row";
        list.deleteRow(1); // hidden ("1" had moved to row 0 ... "2" is row 1)
        EXPECT_EQ(list.cellText(1, 0), "3");
        list.insertRow(list.rowCount(), "new");
        EXPECT_EQ(shownNumbers(view).back(), "new");
        list.setCellText(2, 1, "named");
        EXPECT_EQ(view.model()->index(1, 1).data().toString(), QStringLiteral("named"));
    });
}

TEST(QtListFilter, AFilterThatHidesTheSelectedRowSelectsItAgainWhenItShows) {
    withList([](RecordingDialog&, ListControl& list, QTableView& view) {
        numberRows(list, 3000);
        list.selectRow(2500);
        list.setRowFilter(Odd);
        EXPECT_EQ(list.nextSelectedRow(-1), -1) << "a hidden row is not selected";
        list.setRowFilter(rowsWhere([](int row) { return row % 10 == 0; }));
        EXPECT_EQ(list.nextSelectedRow(-1), 2500);
        EXPECT_TRUE(inView(view, 250));

        // Closing the filter: every row, the selected one selected and in view.
        list.setRowFilter(Odd);
        list.setRowFilter({});
        EXPECT_EQ(view.model()->rowCount(), 3000);
        EXPECT_NE(dynamic_cast<qt::ListModel*>(view.model()), nullptr) << "the list's own model";
        EXPECT_EQ(list.nextSelectedRow(-1), 2500);
        EXPECT_EQ(view.currentIndex().row(), 2500);
        EXPECT_TRUE(inView(view, 2500));
        EXPECT_EQ(list.columnWidth(2), 400) << "the columns keep their widths";

        // A row chosen under the filter is the one kept when it closes.
        list.setRowFilter(Even);
        select(view, 10); // row 20
        list.setRowFilter({});
        EXPECT_EQ(list.nextSelectedRow(-1), 20);
        EXPECT_TRUE(inView(view, 20));
    });
}

class BarListener final : public ListFilterListener {
public:
    void filterChanged(std::string_view text, int choice) override {
        texts.emplace_back(text);
        choices.push_back(choice);
    }
    void filterBarClosed() override { ++closes; }

    std::vector<std::string> texts;
    std::vector<int> choices;
    int closes = 0;
};

TEST(QtListFilter, TheBarShowsAboveTheHeaderTellsWhatIsTypedAndEscClosesIt) {
    withList([](RecordingDialog& dialog, ListControl& list, QTableView& view) {
        dialog.cancelEnds = false;
        BarListener listener;
        list.setFilterListener(&listener);
        const QRect room = view.geometry();
        EXPECT_FALSE(list.filterBarShown());
        auto* control = dynamic_cast<qt::QtListControl*>(&list);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->filterBar(), nullptr) << "no bar until asked for";

        list.showFilterBar(true);
        qt::ListFilterBar* bar = control->filterBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(list.filterBarShown());
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(view.window()->focusWidget(), &bar->textBox());
        // The bar takes the top of the list's room, across its width.
        EXPECT_EQ(bar->geometry().top(), room.top());
        EXPECT_EQ(bar->geometry().width(), room.width());
        EXPECT_EQ(view.geometry().top(), bar->geometry().bottom() + 1);
        EXPECT_EQ(view.geometry().bottom(), room.bottom());
        EXPECT_FALSE(bar->choiceBox().isVisible()) << "no choices given";

        // Tab from the bar's text goes to the rows, Shift+Tab from the rows back to it.
        QWidget* window = view.window();
        QTest::keyClick(&bar->textBox(), Qt::Key_Tab);
        EXPECT_EQ(window->focusWidget(), &view);
        QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(window->focusWidget(), &bar->textBox());

        QTest::keyClicks(&bar->textBox(), "ab");
        EXPECT_EQ(listener.texts, (std::vector<std::string>{"a", "ab"}));
        // The text arrives as UTF-8, a character no code page of the list holds too.
        QTest::sendKeyEvent(QTest::Click, &bar->textBox(), Qt::Key_unknown, QString(QChar(0xE9)),
                            Qt::NoModifier);
        EXPECT_EQ(listener.texts.back(), "ab\xC3\xA9");
        QTest::sendKeyEvent(QTest::Click, &bar->textBox(), Qt::Key_unknown, QString(QChar(0x4E2D)),
                            Qt::NoModifier);
        EXPECT_EQ(listener.texts.back(), "ab\xC3\xA9\xE4\xB8\xAD");

        list.setFilterChoices({"All", "Untranslated"});
        EXPECT_TRUE(bar->choiceBox().isVisible());
        bar->choiceBox().setCurrentIndex(1);
        EXPECT_EQ(listener.choices.back(), 1);

        QTest::keyClick(&bar->textBox(), Qt::Key_Escape);
        EXPECT_EQ(listener.closes, 1);
        EXPECT_EQ(dialog.cancels, 0) << "Esc in the bar is the bar's";
        // Enter leaves the bar for the rows and presses no button.
        QTest::keyClick(&bar->textBox(), Qt::Key_Return);
        EXPECT_EQ(view.window()->focusWidget(), &view);
        EXPECT_TRUE(dialog.commands.empty());

        view.setFocus();
        list.showFilterBar(false);
        EXPECT_FALSE(list.filterBarShown());
        EXPECT_EQ(view.geometry(), room);
        list.setFilterListener(nullptr);
    });
}

} // namespace
} // namespace parley::shell
