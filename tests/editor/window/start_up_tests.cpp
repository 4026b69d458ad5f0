// The program's start-up: the main window is the application's while it runs, and every way
// out ends the start-up with false.

#include "editor/main_dialog.h"
#include "shell/talk_table_app.h"
#include "tests/support/gui_harness.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace parley::testing {
namespace {

TEST(StartUp, RunsTheMainWindowAsTheApplicationsAndAnswersFalseHoweverItEnds) {
    auto* app = dynamic_cast<shell::TalkTableApp*>(shell::Application::instance());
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

} // namespace
} // namespace parley::testing
