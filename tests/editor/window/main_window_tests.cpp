// The main window as it starts and ends, its window menu and the About box.

#include "tests/editor/window/main_window_fixture.h"

#include "app/about_dialog.h"
#include "shell/qt/qt_settings_store.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <map>
#include <string>
#include <vector>

namespace parley::testing {
namespace {

using editor::ExitButtonId;

// Drives the main window and the About box as a user would, with keys, clicks and menu choices,
// and checks what shows and which code comes back. A test passes a callback to run or runDialog;
// the callback gets the open window, and the call returns the dialog's end code once the window
// has ended. Handlers for a second window or a menu are set up with whenActive or whenPopupMenu
// before the step that opens it. CloseWay, closeBy and nameOf let one test body go through several
// ways of closing, and two further helpers look for clashing access keys in the window menu.
QString objectNameOf(int id) {
    return QStringLiteral("control-%1").arg(id);
}

// Ways to close a window that the user has, each with the code the base dialog ends with.
enum class CloseWay { EnterKey, OkButton, EscapeKey, CloseBox };

// Enter and Esc go to the widget with the focus, where real typing would arrive, and to the window
// itself if nothing has it. The function does not wait for the window to go; callers that need
// that use waitFor afterwards.
void closeBy(QWidget* window, CloseWay way) {
    switch (way) {
    case CloseWay::EnterKey:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Return);
        break;
    case CloseWay::OkButton:
        clickButton(window, shell::IdOk);
        break;
    case CloseWay::EscapeKey:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Escape);
        break;
    case CloseWay::CloseBox:
        // Closes the QWindow instead of calling QWidget::close, so the close event reaches the
        // dialog through its window, as from the title bar. The window must have been shown, or
        // there is no window handle yet.
        window->windowHandle()->close();
        break;
    }
}

// The texts are for SCOPED_TRACE and failure messages only, so that a failure in a loop tells
// which way of closing it belongs to.
const char* nameOf(CloseWay way) {
    switch (way) {
    case CloseWay::EnterKey:
        return "Enter";
    case CloseWay::OkButton:
        return "OK";
    case CloseWay::EscapeKey:
        return "Esc";
    case CloseWay::CloseBox:
        return "close box";
    }
    // Reached only by a value outside the enum; each named way returns above.
    return "?";
}

TEST_F(MainWindowTest, StartsWithTheLayoutCaptionButtonsColumnsAndFocusOnExit) {
    run([&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), FirstTitle);
        EXPECT_EQ(dialog->title(), FirstTitle);
        EXPECT_TRUE(dialog->currentPath().empty());

        struct Button {
            int id;
            const char* text;
        };
        // Each button is looked up by its number, so renumbering one fails here even where the
        // constants still agree with each other.
        const std::vector<Button> buttons{{1006, "Exit"}, {1001, "Open..."}, {1002, "Save as..."},
                                          {1003, "Save"}, {1004, "New..."},  {1005, "Delete"}};
        for (const Button& expected : buttons) {
            auto* button = control<QPushButton>(window, expected.id);
            // A failed ASSERT leaves only this callback: run still returns, and what follows it in
            // a test is still executed.
            ASSERT_NE(button, nullptr) << expected.id;
            EXPECT_EQ(button->text(), expected.text);
            EXPECT_TRUE(button->isVisible()) << expected.text;
            // Checks both directions: Exit has to be the default button and the other five must
            // not be.
            EXPECT_EQ(button->isDefault(), expected.id == ExitButtonId) << expected.text;
        }

        // The header with the column widths belongs to QTableView, not to the abstract view that
        // the helper returns.
        auto* view = qobject_cast<QTableView*>(entryView(window));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->model()->rowCount(), 0);
        const std::vector<std::pair<const char*, int>> columns{
            {"ID", 50}, {"Misc name", 100}, {"Text", 400}};
        // Has to hold before the loop, which asks the model and the header for columns 0 to 2.
        ASSERT_EQ(view->model()->columnCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const auto& [heading, width] = columns[static_cast<std::size_t>(i)];
            EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal).toString(), heading);
            EXPECT_EQ(view->horizontalHeader()->sectionSize(i), width) << heading;
        }

        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), objectNameOf(ExitButtonId));
    });
}

// Seven controls take the focus, and the eighth name has to be Exit again, which shows that Tab
// goes round. The focus is read before each key, so the first name is the one the window started
// with.
TEST_F(MainWindowTest, TabVisitsTheControlsInLayoutOrder) {
    run([&](QWidget* window) {
        static_cast<void>(window);
        const std::vector<int> order{1006, 1000, 1001, 1002, 1003, 1004, 1005, 1006};
        QStringList seen;
        for (std::size_t step = 0; step < order.size(); ++step) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            seen << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QStringList expected;
        for (int id : order)
            expected << objectNameOf(id);
        // Compared as whole lists, so a failure shows the full path of the focus and not just the
        // first wrong step.
        EXPECT_EQ(seen, expected);
    });
}

// The key is pressed on the list, not on the button, and still runs Exit. The texts are read after
// run has returned: code 0 goes with entries whose texts now read as empty.
TEST_F(MainWindowTest, EnterOnTheListRunsExitAndReleasesTheTexts) {
    writeFileBytes(path("small.tlk"), talkTableBytes({{"", "Hi"}, {"name", "Hello"}}));
    const int code = run([&](QWidget* window) {
        openAndSettle(window, path("small.tlk"));
        ASSERT_EQ(table->entryCount(), 2u);
        entryView(window)->setFocus();
        QTest::keyClick(entryView(window), Qt::Key_Return);
    });
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(table->entryText(0), "");
    EXPECT_STREQ(table->entryText(1), "");
}

// The counterpart of the Exit test: these two ways give IdCancel, and the entry still has its text
// after the window is gone.
TEST_F(MainWindowTest, EscAndTheCloseBoxEndWithTheCancelCodeAndReleaseNothing) {
    writeFileBytes(path("small.tlk"), talkTableBytes({{"", "Hi"}}));
    for (CloseWay way : {CloseWay::EscapeKey, CloseWay::CloseBox}) {
        SCOPED_TRACE(nameOf(way));
        useFileSystem(nullptr);
        const int code = run([&](QWidget* window) {
            openAndSettle(window, path("small.tlk"));
            entryView(window)->setFocus();
            closeBy(window, way);
            // Ended by the key or the close box itself, not by the harness afterwards.
            EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }, 2000));
        });
        EXPECT_EQ(code, shell::IdCancel);
        // An ASSERT, because the next line reads entry 0 and needs it to exist.
        ASSERT_EQ(table->entryCount(), 1u);
        EXPECT_STREQ(table->entryText(0), "Hi");
    }
}

TEST_F(MainWindowTest, WindowMenuEndsWithASeparatorAndAboutWhichOpensTheAboutBox) {
    run([&](QWidget* window) {
        bool aboutShown = false;
        // Nothing runs here yet. The handler waits for the menu that Alt+Space opens further down,
        // and itself sets up the one for the About box before pressing the access key.
        whenPopupMenu([&](QMenu* menu) {
            const QList<QAction*> actions = menu->actions();
            // Three is the least that leaves an ordinary item above the separator and About, and
            // it keeps the index size() - 2 valid. With ten actions, number 8 is the separator and
            // number 9 About.
            ASSERT_GE(actions.size(), 3);
            EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
            EXPECT_EQ(actions.back()->text(), "&About...");
            whenActive(isLayout(app::AboutLayout), [&](QWidget* about) {
                aboutShown = true;
                clickButton(about, shell::IdOk);
            });
            // The item's access key, as a person would choose it.
            QTest::keyClick(menu, Qt::Key_A);
        });
        QTest::keyClick(window, Qt::Key_Space, Qt::AltModifier);
        EXPECT_TRUE(waitFor([&] { return aboutShown; }, 5000));
        // The menu has to be gone as well, with the main window still running under its old title:
        // About is no way out of the editor.
        EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
        EXPECT_TRUE(dialog->isRunning());
        EXPECT_EQ(window->windowTitle(), FirstTitle);
    });
}

// The access key of a menu item's text ("Find &next\tF3": n), or 0 when it has none; "&&" is
// an "&" shown as it is.
QChar accessKeyOf(const QString& text) {
    // Cuts off the shortcut after the tab, so "Find &next\tF3" is searched as "Find &next".
    const QString shown = text.section(QLatin1Char('\t'), 0, 0);
    // Stops one short of the end, so shown[i + 1] exists and a lone "&" at the very end counts as
    // no key.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        if (shown[i] != QLatin1Char('&'))
            continue;
        // Lower case makes "&Close" and "&copy" clash, as both would answer to the same key.
        if (shown[i + 1] != QLatin1Char('&'))
            return shown[i + 1].toLower();
        // Skips the second "&" of a pair. Without this, "&&1 R&un" would give "1"; with it the
        // search goes on to the "&" before "u".
        ++i;
    }
    return {};
}

// Every item of `menu` and of its submenus, as "menu: item" for each access key that another
// item of the same menu has too.
QStringList sharedAccessKeys(const QMenu& menu) {
    QStringList shared;
    // Made anew in each call, so a submenu has its own keys and may use one that its parent menu
    // uses too.
    std::map<QChar, QString> taken;
    for (const QAction* item : menu.actions()) {
        if (item->isSeparator())
            continue;
        if (const QChar key = accessKeyOf(item->text()); !key.isNull()) {
            // On a clash emplace keeps the first item, so a third item with the same key is
            // reported against the first one, not the second.
            const auto [place, isNew] = taken.emplace(key, item->text());
            if (!isNew)
                shared << (menu.title().isEmpty() ? QStringLiteral("window menu") : menu.title()) +
                              ": " + place->second + " / " + item->text();
        }
        // The item that opens a submenu has taken part in this menu's check above; its own items
        // are checked in the recursive call.
        if (const QMenu* submenu = item->menu())
            shared << sharedAccessKeys(*submenu);
    }
    return shared;
}

// With every item it can hold (the settings kept, so the recent files' submenu, a recovery
// folder, so Recover, and a file in the recent files), no two items of one menu share a key.
TEST_F(MainWindowTest, NoTwoItemsOfOneMenuOfTheWindowMenuShareAnAccessKey) {
    // Tries the helper first: if it found no keys at all, the search for clashes below would pass
    // without having compared anything.
    EXPECT_EQ(accessKeyOf("Find &next\tF3"), QLatin1Char('n'));
    EXPECT_EQ(accessKeyOf("&&1 R&un && stop"), QLatin1Char('u'));
    EXPECT_TRUE(accessKeyOf("Recover...").isNull());

    const std::string file = path("small.tlk");
    writeFileBytes(file, talkTableBytes({{"", "Hi"}}));
    // The dialog is handed the bare pointer from settings.store, so this object has to stay alive
    // for the whole run.
    shell::qt::QtSettingsStore::Opened settings =
        shell::qt::QtSettingsStore::open(path("config/parleybook.conf"));
    ASSERT_NE(settings.store, nullptr) << settings.problem;
    dialog->useSettings(settings.store.get());
    dialog->setRecoveryFolder(path("recovery"));
    run([&](QWidget* window) {
        dialog->openFile(file);
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(file); }));
        QMenu* menu = windowMenu(window);
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (const QAction* item : menu->actions())
            texts << item->text();
        // Shows that the menu really is filled before the clash check, which an almost empty menu
        // would pass as well.
        for (const char* expected : {"&Close", "Re&do", "&Recent files", "&About..."})
            EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
        EXPECT_EQ(sharedAccessKeys(*menu), QStringList());
        clickButton(window, ExitButtonId);
    });
}

// The numbers 16 to 31 differ only in their low four bits, and the command has to open the box
// whatever those bits are.
TEST_F(MainWindowTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
    run([&](QWidget* window) {
        const CloseWay ways[] = {CloseWay::EnterKey, CloseWay::OkButton, CloseWay::EscapeKey,
                                 CloseWay::CloseBox};
        for (unsigned command = 16; command <= 31; ++command) {
            SCOPED_TRACE(command);
            bool shown = false;
            // Takes the ways in turn: 16 is closed with Enter, 17 with OK, 18 with Esc, 19 with
            // the close box, 20 with Enter again. Over the sixteen commands each way comes up four
            // times.
            const CloseWay way = ways[command % 4];
            whenActive(isLayout(app::AboutLayout), [&](QWidget* about) {
                shown = true;
                closeBy(about, way);
            });
            dialog->handleSystemCommand({command});
            // Read without waiting: handleSystemCommand is expected to come back only after the
            // box was shown and closed.
            EXPECT_TRUE(shown) << nameOf(way);
            EXPECT_TRUE(dialog->isRunning());
            EXPECT_EQ(window->windowTitle(), FirstTitle);
        }

        // Neighbours that only share bits with 16 get the default handling: nothing opens.
        for (unsigned command : {0u, 15u, 32u, 48u}) {
            SCOPED_TRACE(command);
            // Lives until the end of the loop body, so it also covers the short wait below, in
            // which a box opened late would appear. 48 is 32 + 16, so it has the bit of 16 set and
            // still must open nothing.
            NoModalGuard guard(window);
            dialog->handleSystemCommand({command});
            QTest::qWait(30);
            EXPECT_TRUE(dialog->isRunning());
        }
    });
}

TEST(AboutBox, ShowsGameProductAndCreditsUnderItsCaption) {
    app::AboutDialog about;
    runDialog(about, [](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Parleybook");
        QStringList labels;
        for (const QLabel* label : window->findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains("Duskmarch")) << labels.join(", ").toStdString();
        EXPECT_TRUE(labels.contains("Parleybook 1.1")) << labels.join(", ").toStdString();
        // Two of the four labels are checked word for word above; the other two only have to hold
        // some visible text.
        EXPECT_EQ(labels.size(), 4);
        for (const QString& text : labels)
            EXPECT_FALSE(text.trimmed().isEmpty());
        auto* ok = control<QPushButton>(window, shell::IdOk);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_TRUE(ok->isDefault());
    });
}

TEST(AboutBox, EveryWayOutClosesItWithTheBaseCodes) {
    // Enter gives the code of OK, which is the default button, and the close box gives that of
    // Esc.
    const std::vector<std::pair<CloseWay, int>> cases{{CloseWay::EnterKey, shell::IdOk},
                                                      {CloseWay::OkButton, shell::IdOk},
                                                      {CloseWay::EscapeKey, shell::IdCancel},
                                                      {CloseWay::CloseBox, shell::IdCancel}};
    for (const auto& [way, expected] : cases) {
        SCOPED_TRACE(nameOf(way));
        // A new dialog for each way, so no state or end code is carried over from the pass before.
        app::AboutDialog about;
        bool closed = false;
        const int code = runDialog(about, [&](QWidget* window) {
            closeBy(window, way);
            // Ended by the key or click itself, not by the harness closing it afterwards.
            closed = waitFor([&] { return !window->isVisible(); }, 2000);
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(code, expected);
    }
}

} // namespace
} // namespace parley::testing
