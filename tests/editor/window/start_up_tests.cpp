// The program's start-up: the main window is the application's while it runs, and every way
// out ends the start-up with false.

#include "app/talk_table_app.h"
#include "editor/main_dialog.h"
#include "shell/windowing.h"
#include "tests/editor/window/main_window_fixture.h"
#include "tests/editor/window/window_test_support.h"
#include "tests/support/gui_harness.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace parley::testing {
namespace {

// Each way out is tried on the same application object, so every round also shows that the
// start-up can be repeated after the previous one ended.
TEST(StartUp, RunsTheMainWindowAsTheApplicationsAndAnswersFalseHoweverItEnds) {
    auto* app = dynamic_cast<app::TalkTableApp*>(shell::Application::instance());
    ASSERT_NE(app, nullptr) << "the program-wide application object is missing";

    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> ways{
        {"Exit",
         [](QWidget* window) {
             QTest::mouseClick(control(window, editor::ExitButtonId), Qt::LeftButton);
         }},
        {"Esc",
         [](QWidget* window) {
             // The key goes to the widget that has the focus, as a real key press would, and to
             // the window itself when nothing is focused.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                             Qt::Key_Escape);
         }},
        {"close box", [](QWidget* window) { window->windowHandle()->close(); }}};

    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        bool ran = false;
        // The handler is registered before startUp() because that call returns only once the
        // window has ended, and the handler is what ends it. `end = end` makes a copy by name,
        // since C++17 does not let a lambda capture a structured binding by default.
        whenActive(isLayout(editor::MainLayout), [&, end = end](QWidget* window) {
            ran = true;
            shell::Dialog* main = app->mainWindow();
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(dialogWidget(*main), window);
            EXPECT_EQ(window->windowTitle(), "Duskmarch Parleybook V1.1");
            end(window);
        });
        EXPECT_FALSE(app->startUp());
        // Without this flag a start-up that never showed the window would also answer false and
        // pass, as the checks inside the handler would not have run.
        EXPECT_TRUE(ran);
        EXPECT_EQ(app->mainWindow(), nullptr);
        EXPECT_TRUE(noTopLevelWidgetsLeft());
    }
}

// Three files go through the same start-up: one that opens, one that exists but is refused for its
// content, and one that is not there. Each case runs a complete start-up, from setting the command
// line to the Exit button.
TEST(StartUp, AFileOnTheCommandLineOpensAsOpenDoesOnceTheWindowShows) {
    auto* app = dynamic_cast<app::TalkTableApp*>(shell::Application::instance());
    ASSERT_NE(app, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string good = dir.filePath("good.tlk").toStdString();
    writeFileBytes(good, talkTableBytes({{"name", "Hello"}, {"", "World"}}));
    const std::string refused = dir.filePath("refused.tlk").toStdString();
    // The signature is the right one, but plain text stands where the numeric header fields
    // belong, so the file can be read and still is no valid table.
    writeFileBytes(refused, "TLK V3.0 with a header cut short");
    const std::string missing = dir.filePath("missing.tlk").toStdString();

    struct Case {
        std::string file;
        QString message;       // empty: none; else part of the error box's text
        QString titleAfter;    // once the start-up's open is done
        std::string pathAfter; // the current file then
        QStringList rows;
    };
    // The two failures differ in what they leave: after the refused file the current path is
    // empty, after the missing one it is the path that was asked for. Both keep the plain title
    // and an empty list. In the good case the second entry has no name, which gives the empty
    // middle cell of "1||World".
    const std::vector<Case> cases{
        {good, "", normalTitleFor(good), good, {"0|name|Hello", "1||World"}},
        {refused, "not a valid talk table", "Duskmarch Parleybook V1.1", "", {}},
        {missing, "Cannot open file", "Duskmarch Parleybook V1.1", missing, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        app::CommandLine commandLine;
        commandLine.file = c.file;
        app->setCommandLine(commandLine);
        // A refusal shows over the main window as soon as it is on screen; the window is
        // looked at once the message is answered.
        QString told;
        // The box handler is registered only when a message is expected. It then waits together
        // with the main window's handler below, and the box has to be answered first.
        if (!c.message.isEmpty())
            whenActive(isMessageBox(), [&](QWidget* box) {
                EXPECT_EQ(box->windowTitle(), "Error");
                shell::Dialog* main = app->mainWindow();
                EXPECT_TRUE(main != nullptr && box->parentWidget() == dialogWidget(*main))
                    << "owned by the main window";
                // The text is copied out before the answer closes the box, because the main
                // window's handler compares it later.
                told = messageBoxText(box);
                answerMessageBox(box, shell::AnswerOk);
                // The box came up before the main window was first activated; offscreen no
                // window manager hands the activation back, so the test does.
                if (main != nullptr)
                    dialogWidget(*main)->activateWindow();
            });
        bool ran = false;
        whenActive(isLayout(editor::MainLayout), [&](QWidget* window) {
            ran = true;
            auto* main = dynamic_cast<editor::MainDialog*>(app->mainWindow());
            ASSERT_NE(main, nullptr);
            // The open may still be going on when the window becomes active, so the title is
            // waited for before the path and the rows are read.
            EXPECT_TRUE(waitFor([&] { return window->windowTitle() == c.titleAfter; }))
                << window->windowTitle().toStdString();
            // This comparison is needed beside the next one: every string contains the empty
            // string, so an unexpected message in the good case would pass the contains() check
            // alone.
            EXPECT_EQ(told.isEmpty(), c.message.isEmpty());
            EXPECT_TRUE(told.contains(c.message)) << told.toStdString();
            EXPECT_EQ(main->currentPath(), c.pathAfter);
            EXPECT_EQ(rowTexts(window), c.rows);
            clickButton(window, editor::ExitButtonId);
        });
        EXPECT_FALSE(app->startUp());
        EXPECT_TRUE(ran);
        EXPECT_TRUE(noTopLevelWidgetsLeft());
    }
    // The application object is shared by the tests of this program, so the command line is
    // emptied again to keep a later start-up from opening this file.
    app->setCommandLine({});
}

TEST(StartUp, TheEncodingOnTheCommandLineIsTheRunsFromTheStart) {
    auto* app = dynamic_cast<app::TalkTableApp*>(shell::Application::instance());
    ASSERT_NE(app, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("cyrillic.tlk").toStdString();
    // These three bytes are the Cyrillic word checked below when read as Windows-1251. In
    // Windows-1252 they would be accented Latin letters, so the cell's text shows which code page
    // was used.
    writeFileBytes(file, talkTableBytes({{"", "\xCC\xE8\xF0"}}));
    app::CommandLine commandLine;
    commandLine.file = file;
    commandLine.codePage = talktable::CodePage::Windows1251;
    commandLine.codePageGiven = true; // as --encoding gives it
    app->setCommandLine(commandLine);
    bool ran = false;
    whenActive(isLayout(editor::MainLayout), [&](QWidget* window) {
        ran = true;
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(file); }));
        EXPECT_EQ(cellText(window, 0, 2), QString::fromUtf8("\u041C\u0438\u0440"));
        // The checked items of all submenus are collected, so the comparison with a list of one
        // also proves that no second choice is checked beside the one from the command line.
        QStringList checked;
        for (QAction* item : windowMenu(window)->actions())
            if (QMenu* submenu = item->menu())
                for (QAction* choice : submenu->actions())
                    if (choice->isChecked())
                        checked << choice->text();
        EXPECT_EQ(checked, QStringList({"C&yrillic (Windows-1251) - from --encoding"}));
        clickButton(window, editor::ExitButtonId);
    });
    EXPECT_FALSE(app->startUp());
    EXPECT_TRUE(ran);
    app->setCommandLine({});
}

// Counts the help requests that reach the windowing layer.
class HelpCounter : public shell::Windowing {
public:
    int helps = 0;
    std::unique_ptr<shell::DialogWindow> createDialogWindow(shell::Dialog&,
                                                            const resources::DialogLayout&,
                                                            shell::DialogWindow*) override {
        // No window can be created while the counter is installed; the test using it only sends
        // commands.
        return nullptr;
    }
    void defaultHelp() override { ++helps; }
};

TEST(StartUp, TheHelpCommandGoesToTheDefaultHelpAndNothingElseIsHandled) {
    shell::Application* app = shell::Application::instance();
    ASSERT_NE(app, nullptr);
    // The current windowing is remembered first, since the counter is a local object and must not
    // stay installed after the test returns.
    shell::Windowing& real = shell::Windowing::current();
    HelpCounter counter;
    shell::Windowing::install(&counter);
    // Both answers are kept in variables and checked only after the real windowing is back. The
    // second command is one above the help command, and the final count of one shows that it did
    // not reach the help either.
    const bool help = app->onCommand(shell::HelpCommand);
    const bool other = app->onCommand(shell::HelpCommand + 1);
    shell::Windowing::install(&real);
    EXPECT_TRUE(help);
    EXPECT_FALSE(other);
    EXPECT_EQ(counter.helps, 1);
}

} // namespace
} // namespace parley::testing
