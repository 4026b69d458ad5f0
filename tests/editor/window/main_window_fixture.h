#pragma once

#include "editor/main_dialog.h"
#include "shell/application.h"
#include "talktable/entry_table.h"
#include "tests/editor/window/window_test_support.h"
#include "tests/support/gui_harness.h"

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parley::testing {

inline constexpr const char* FirstTitle = "Duskmarch Parleybook V1.1";

// The title the main window shows with `file` open and nothing under way.
[[nodiscard]] inline QString normalTitleFor(const std::string& file) {
    return QString::fromStdString(std::string(editor::TitlePrefix) + file);
}

// A main window on a table of its own, made the application's main window so that the
// dialogs it opens are owned by it as in the program.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        useFileSystem(nullptr);
    }

    void TearDown() override {
        if (shell::Application* app = shell::Application::instance())
            app->setMainWindow(nullptr);
        dialog.reset();
        EXPECT_TRUE(noTopLevelWidgetsLeft());
    }

    // A fresh main window whose file commands go through `files` (nullptr: the real ones).
    void useFileSystem(talktable::FileSystem* files) {
        if (shell::Application* app = shell::Application::instance())
            app->setMainWindow(nullptr);
        dialog = std::make_unique<editor::MainDialog>(*table, files);
        if (shell::Application* app = shell::Application::instance())
            app->setMainWindow(dialog.get());
    }

    // Runs the main window with `body` and answers its end code.
    int run(const std::function<void(QWidget*)>& body) { return runDialog(*dialog, body); }

    [[nodiscard]] std::string path(const char* name) const {
        return dir.filePath(QString::fromUtf8(name)).toStdString();
    }

    // Presses "Open..." and answers its file dialog with `file`.
    void openFile(QWidget* window, const std::string& file) {
        whenActive(isFileDialog(), [file](QWidget* fileDialog) {
            answerFileDialog(fileDialog, QString::fromStdString(file));
        });
        clickButton(window, editor::OpenButtonId);
    }

    // Opens `file` and waits for the normal title that follows a successful load.
    void openAndSettle(QWidget* window, const std::string& file) {
        openFile(window, file);
        const QString normal = normalTitleFor(file);
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normal; }, 5000))
            << window->windowTitle().toStdString();
    }

    std::unique_ptr<talktable::EntryTable> table = std::make_unique<talktable::EntryTable>();
    QTemporaryDir dir;
    std::unique_ptr<editor::MainDialog> dialog;
};

// A small table of four entries (an empty one and a named one among them) and the rows that
// show it.
inline const std::vector<FixtureEntry> SmallTable{
    {"", "Hi"}, {"greeting", "Hello there"}, {"", ""}, {"last", "The end"}};
inline const QStringList SmallRows{"0||Hi", "1|greeting|Hello there", "2||", "3|last|The end"};

// The main window with the small table's file, `small`, written before each test.
class SmallTableTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        small = path("small.tlk");
        writeFileBytes(small, talkTableBytes(SmallTable));
    }

    std::string small;
};

} // namespace parley::testing
