// The list's packed row store on its own, without any toolkit.
#include "shell/qt/list_rows.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace parley::shell {
namespace {

// The packed rows on their own, where their bookkeeping can go wrong: cell lengths of one and
// of several length bytes, cells set out of order, replaced, shifted, and rows removed.
TEST(ListRows, CellsKeepTheirBytesHoweverTheyAreSet) {
    const std::string cells[] = {
        "",
        "a",
        std::string(127, 'x'),
        std::string(128, 'y'),
        std::string("nul\0inside\x80\xFF", 12),
        std::string(20000, 'z'),
    };
    qt::ListRows rows;
    for (int i = 0; i < 600; ++i) {
        const std::string& first = cells[static_cast<std::size_t>(i) % std::size(cells)];
        rows.insert(i, first);
        // Column 2 before column 1, so column 1 starts as an empty cell in between.
        rows.setCell(i, 2, cells[static_cast<std::size_t>(i + 1) % std::size(cells)]);
        rows.setCell(i, 1, cells[static_cast<std::size_t>(i + 2) % std::size(cells)]);
    }
    rows.insert(0, "front");
    rows.setCell(0, 3, "past the others");
    for (int i = 1; i <= 600; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        ASSERT_EQ(rows.cell(i, 0), cells[at % std::size(cells)]) << "row " << i;
        ASSERT_EQ(rows.cell(i, 1), cells[(at + 2) % std::size(cells)]) << "row " << i;
        ASSERT_EQ(rows.cell(i, 2), cells[(at + 1) % std::size(cells)]) << "row " << i;
        ASSERT_EQ(rows.cell(i, 3), "") << "row " << i;
    }
    EXPECT_EQ(rows.cell(0, 1), "");
    EXPECT_EQ(rows.cell(0, 3), "past the others");

    // A middle cell replaced by a longer and a shorter one leaves its neighbours whole.
    rows.setCell(5, 1, std::string(300, 'L'));
    EXPECT_EQ(rows.cell(5, 1), std::string(300, 'L'));
    rows.setCell(5, 1, "s");
    EXPECT_EQ(rows.cell(5, 1), "s");
    EXPECT_EQ(rows.cell(5, 0), cells[4 % std::size(cells)]);
    EXPECT_EQ(rows.cell(5, 2), cells[5 % std::size(cells)]);

    rows.insertEmptyColumn(1);
    EXPECT_EQ(rows.cell(5, 1), "");
    EXPECT_EQ(rows.cell(5, 2), "s");
    EXPECT_EQ(rows.cell(5, 3), cells[5 % std::size(cells)]);
    EXPECT_EQ(rows.cell(0, 4), "past the others");
    EXPECT_EQ(rows.cell(5, -1), "");
    EXPECT_EQ(rows.cell(601, 0), "");
}

TEST(ListRows, TheRoomOfRemovedRowsComesBack) {
    constexpr int Count = 20000;
    const std::string text(100, 't');
    const auto build = [&](qt::ListRows& rows) {
        for (int i = 0; i < Count; ++i) {
            rows.insert(i, std::to_string(i));
            rows.setCell(i, 2, text);
        }
    };

    qt::ListRows fromTheEnd;
    build(fromTheEnd);
    const std::size_t full = fromTheEnd.blockBytes();
    ASSERT_GT(full, Count * text.size());
    for (int i = Count - 1; i >= Count / 2; --i)
        fromTheEnd.erase(i);
    EXPECT_LT(fromTheEnd.blockBytes(), full * 3 / 4) << "rows removed last-first hand back room";
    EXPECT_EQ(fromTheEnd.cell(Count / 2 - 1, 0), std::to_string(Count / 2 - 1));

    qt::ListRows fromTheFront;
    build(fromTheFront);
    for (int i = 0; i < Count * 9 / 10; ++i)
        fromTheFront.erase(0);
    EXPECT_LT(fromTheFront.blockBytes(), full / 2) << "the rows left are packed anew";
    ASSERT_EQ(fromTheFront.size(), Count / 10);
    for (int i = 0; i < fromTheFront.size(); ++i) {
        ASSERT_EQ(fromTheFront.cell(i, 0), std::to_string(Count * 9 / 10 + i));
        ASSERT_EQ(fromTheFront.cell(i, 2), text);
    }
    while (fromTheFront.size() > 0)
        fromTheFront.erase(fromTheFront.size() / 2);
    EXPECT_EQ(fromTheFront.blockBytes(), 0U);

    // A rebuild into kept room needs no more than the first build did.
    fromTheEnd.clearKeepingRoom();
    EXPECT_EQ(fromTheEnd.size(), 0);
    build(fromTheEnd);
    fromTheEnd.releaseSpareRoom();
    EXPECT_EQ(fromTheEnd.blockBytes(), full);
    EXPECT_EQ(fromTheEnd.cell(Count - 1, 2), text);
}

} // namespace
} // namespace parley::shell
