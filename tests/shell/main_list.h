#pragma once

// The main layout's list, as the windowing layer sets it up, for the list's tests.

#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include "shell/list_control.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

namespace parley::shell::testdialogs {

inline constexpr int MainLayout = 102;
inline constexpr int ListId = 1000;

// Runs body on the main layout's list with the editor's three columns.
inline void withList(const std::function<void(RecordingDialog&, ListControl&, QTableView&)>& body) {
    RecordingDialog dialog(MainLayout);
    testing::runDialog(dialog, [&](QWidget* window) {
        ListControl* list = dialog.listControl(ListId);
        auto* view = testing::control<QTableView>(window, ListId);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(view, nullptr);
        list->insertColumn(0, "ID", 50);
        list->insertColumn(1, "Misc name", 100);
        list->insertColumn(2, "Text", 400);
        body(dialog, *list, *view);
    });
}

// As a click does: the row becomes the current and the selected one.
inline void select(QAbstractItemView& view, int row) {
    view.selectionModel()->setCurrentIndex(view.model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
}

} // namespace parley::shell::testdialogs
