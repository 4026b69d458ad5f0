// The main window with its settings file, through the real widgets: what one run leaves (the
// recent files, the window's size, a column set by hand) the next run starts with.

#include "shell/qt/qt_settings_store.h"
#include "tests/editor/window/main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace parley::testing {
namespace {

using SettingsWindowTest = MainWindowTest;

// The visible items of the window menu's "Recent files" (empty when there is no such submenu).
QStringList recentItems(QWidget* window) {
    // Separators and hidden actions are skipped, so the tests compare just what a user would see.
    // The submenu is found by its text with the ampersand, and a different mnemonic would give an
    // empty list.
    QStringList shown;
    for (QAction* item : windowMenu(window)->actions())
        if (QMenu* submenu = item->menu(); submenu != nullptr && item->text() == "&Recent files")
            for (QAction* choice : submenu->actions())
                if (choice->isVisible() && !choice->isSeparator())
                    shown << choice->text();
    return shown;
}

TEST_F(SettingsWindowTest, WhatARunLeavesTheNextRunStartsWith) {
    const std::string settingsFile = path("config/parleybook/parleybook.conf");
    const std::string tableFile = path("small.tlk");
    writeFileBytes(tableFile, talkTableBytes({{"", "one"}, {"", "two"}}));

    shell::qt::QtSettingsStore::Opened first = shell::qt::QtSettingsStore::open(settingsFile);
    ASSERT_NE(first.store, nullptr) << first.problem;
    // The dialog gets a bare pointer while `first` keeps the ownership, so the store has to stay
    // alive for the whole run below.
    dialog->useSettings(first.store.get());
    QSize left;
    run([&](QWidget* window) {
        EXPECT_EQ(recentItems(window), QStringList({"&Clear recent files"}));
        dialog->openFile(tableFile);
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(tableFile); }));
        EXPECT_EQ(recentItems(window),
                  QStringList({QString::fromStdString("&1 " + tableFile), "&Clear recent files"}));
        // The target is built from the minimum size, 180 wider and 90 higher, so the minimum
        // cannot clamp the resize and the size differs from the smallest one. The wait is needed
        // because a resize may take effect only after events are processed.
        left = window->minimumSize() + QSize(180, 90);
        window->resize(left);
        ASSERT_TRUE(waitFor([&] { return window->size() == left; }));
        auto* view = qobject_cast<QTableView*>(entryView(window));
        ASSERT_NE(view, nullptr);
        view->horizontalHeader()->resizeSection(1, 155);
        clickButton(window, editor::ExitButtonId);
    });
    // The first store is destroyed before the same path is opened again, so the second run depends
    // on what reached the file and not on values held in memory. The dialog needs the new store
    // before it runs again.
    first.store.reset();

    shell::qt::QtSettingsStore::Opened second = shell::qt::QtSettingsStore::open(settingsFile);
    ASSERT_NE(second.store, nullptr) << second.problem;
    useFileSystem(nullptr);
    dialog->useSettings(second.store.get());
    run([&](QWidget* window) {
        EXPECT_EQ(window->size(), left);
        auto* view = qobject_cast<QTableView*>(entryView(window));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->horizontalHeader()->sectionSize(1), 155);
        // Two items are the remembered file and the clear command. The assertion stops here on any
        // other count, before the submenu's first action is triggered.
        ASSERT_EQ(recentItems(window).size(), 2);
        // The recent item opens the file.
        for (QAction* item : windowMenu(window)->actions())
            if (QMenu* submenu = item->menu();
                submenu != nullptr && item->text() == "&Recent files")
                submenu->actions().constFirst()->trigger();
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(tableFile); }));
        EXPECT_EQ(rowCount(window), 2);
        clickButton(window, editor::ExitButtonId);
    });
}

} // namespace
} // namespace parley::testing
