#pragma once

// Shared by the entry editor, number prompt and command tests: ways to leave a dialog through
// its real widgets, answers for the nested dialogs, and a main window over a table filled in
// code.

#include "editor/main_dialog.h"
#include "shell/application.h"
#include "talktable/entry_record.h"
#include "talktable/entry_table.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAbstractItemView;
class QLineEdit;
class QPlainTextEdit;

namespace parley::editor::test {

// The ways out of a dialog a person has.
enum class Leave { OkButton, EnterKey, CancelButton, EscapeKey, CloseBox };

[[nodiscard]] const char* leaveName(Leave how);

// Leaves a running dialog window that way (Enter from its focused control).
void leave(QWidget* dialog, Leave how);
// Clicks, or double-clicks, a row of the main window's list, scrolled into view first.
void clickRow(QWidget* mainWindow, int row);
void doubleClickRow(QWidget* mainWindow, int row);

[[nodiscard]] QPlainTextEdit* textBox(QWidget* editor);
[[nodiscard]] QLineEdit* nameBox(QWidget* editor);
[[nodiscard]] QLineEdit* numberBox(QWidget* prompt);
[[nodiscard]] QAbstractItemView* listView(QWidget* mainWindow);

// The record of a blank entry: byte 0 is 7, every other byte 0.
[[nodiscard]] talktable::EntryRecord blankRecord();

// The box texts as the program's bytes (Windows-1252, line breaks as the toolkit holds them).
[[nodiscard]] std::string boxBytes(const QString& text);
[[nodiscard]] QString boxText(std::string_view bytes);

// What a nested dialog showed when it was answered.
struct Seen {
    bool opened = false;
    std::string title;
    std::string field;   // number field, or the editor's text box
    std::string name;    // the editor's misc name box
    std::string text;    // a message box's text
    bool okOnly = false; // a message box with the one button OK
};

// Schedules the answer to the next number prompt: `typed` replaces the field first.
void answerNumberPrompt(Seen& seen, std::optional<QString> typed, Leave how = Leave::OkButton);
// Schedules the answer to the next entry editor: `edit` may change its boxes first.
void answerEditor(
    Seen& seen, Leave how, const std::function<void(QWidget*)>& edit = [](QWidget*) {});
// Schedules the answer to the next message box.
void answerMessage(Seen& seen, int answer);

// Records and closes every modal window other than `allowed` ones while it lives, so that a
// dialog that must not appear fails the test instead of hanging it.
class UnexpectedModals {
public:
    explicit UnexpectedModals(
        QWidget* mainWindow,
        std::function<bool(QWidget*)> allowed = [](QWidget*) { return false; });
    ~UnexpectedModals();
    UnexpectedModals(const UnexpectedModals&) = delete;
    UnexpectedModals& operator=(const UnexpectedModals&) = delete;

    [[nodiscard]] const QStringList& seen() const noexcept { return seen_; }

private:
    QWidget* mainWindow_;
    std::function<bool(QWidget*)> allowed_;
    QTimer timer_;
    QStringList seen_;
};

// A main window over a table of its own. Fill the table inside run(), then rebuild the list.
class MainWindowTest : public ::testing::Test {
protected:
    talktable::EntryTable table;
    MainDialog mainDialog{table};

    void TearDown() override;

    // Runs the main window on an emptied table with body, then ends it.
    void run(const std::function<void(QWidget*)>& body);
    // count entries "name<i>" / "text<i>", and the list rebuilt to show them.
    void fill(std::uint32_t count);
    [[nodiscard]] int rowCount();
    [[nodiscard]] std::string cell(int row, int column);
    // Rows and entries agree: row i shows i, the misc name and the text of entry i.
    void expectListMatchesTable();
};

// The program's application object, so that the main window owns the prompts it opens, as
// in the program: closing one gives the main window the focus back.
class OwningApplication final : public shell::Application {
public:
    bool startUp() override { return false; }
};

// A main window test with the main window set as the application's, as the program has it.
class OwnedMainWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(shell::Application::instance(), &application);
        application.setMainWindow(&mainDialog);
    }
    void TearDown() override {
        application.setMainWindow(nullptr);
        MainWindowTest::TearDown();
    }

    OwningApplication application;
};

} // namespace parley::editor::test
