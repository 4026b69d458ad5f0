// The program's start-up: the main window is the application's while it runs, and every way
// out ends the start-up with false.

#include "app/talk_table_app.h"
#include "editor/main_dialog.h"
#include "shell/windowing.h"
#include "tests/support/gui_harness.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace parley::testing {
namespace {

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
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                             Qt::Key_Escape);
         }},
        {"close box", [](QWidget* window) { window->windowHandle()->close(); }}};

    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        bool ran = false;
        whenActive(isLayout(editor::MainLayout), [&, end = end](QWidget* window) {
            ran = true;
            shell::Dialog* main = app->mainWindow();
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(dialogWidget(*main), window);
            EXPECT_EQ(window->windowTitle(), "Duskmarch Parleybook V1.1");
            end(window);
        });
        EXPECT_FALSE(app->startUp());
        EXPECT_TRUE(ran);
        EXPECT_EQ(app->mainWindow(), nullptr);
        EXPECT_TRUE(noTopLevelWidgetsLeft());
    }
}

// Counts the help requests that reach the windowing layer.
class HelpCounter : public shell::Windowing {
public:
    int helps = 0;
    std::unique_ptr<shell::DialogWindow> createDialogWindow(shell::Dialog&,
                                                            const resources::DialogLayout&,
                                                            shell::DialogWindow*) override {
        return nullptr;
    }
    void defaultHelp() override { ++helps; }
};

TEST(StartUp, TheHelpCommandGoesToTheDefaultHelpAndNothingElseIsHandled) {
    shell::Application* app = shell::Application::instance();
    ASSERT_NE(app, nullptr);
    shell::Windowing& real = shell::Windowing::current();
    HelpCounter counter;
    shell::Windowing::install(&counter);
    const bool help = app->onCommand(shell::HelpCommand);
    const bool other = app->onCommand(shell::HelpCommand + 1);
    shell::Windowing::install(&real);
    EXPECT_TRUE(help);
    EXPECT_FALSE(other);
    EXPECT_EQ(counter.helps, 1);
}

} // namespace
} // namespace parley::testing
