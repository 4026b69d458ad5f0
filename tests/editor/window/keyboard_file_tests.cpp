// Ctrl+O, Ctrl+S and Ctrl+Shift+S do what their buttons do, with real files and titles; Find
// looks at a loaded text only as far as the list shows it.

#include "tests/editor/window/main_window_fixture.h"

#include "editor/find_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace parley::testing {
namespace {

using editor::EntryListId;

// A text with a zero byte inside, as a file can hold: the list shows "sword" alone.
const std::vector<FixtureEntry> Entries{
    {"Smith", std::string("sword\0gate", 10)},
    {"Guard", "the gate"},
    {"", "x"},
};

class KeyboardFileTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        first = path("first.tlk");
        writeFileBytes(first, talkTableBytes(Entries));
    }

    // A key pressed with the focus on a control of the main window.
    static void press(QWidget* window, int focused, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        pressKey(window, control(window, focused), key, modifiers);
    }

    std::string first;
};

// What one way of starting a file command left behind.
struct FileRun {
    QStringList titles;
    std::string path;
    bool saveDialog = false;
};

TEST_F(KeyboardFileTest, FileKeysDoWhatTheirButtonsDo) {
    // Open, then Save as to a second file, then Save: by keys with the focus on various
    // controls, and by the buttons, from fresh windows on the same files.
    const auto session = [&](bool byKeys, const std::string& second) {
        std::vector<FileRun> runs;
        run([&](QWidget* window) {
            for (int step = 0; step < 3; ++step) {
                FileRun result;
                TitleLog log(window);
                if (step < 2) {
                    whenActive(isFileDialog(), [&, step](QWidget* fileDialog) {
                        result.saveDialog = qobject_cast<QFileDialog*>(fileDialog)->acceptMode() ==
                                            QFileDialog::AcceptSave;
                        answerFileDialog(fileDialog, q(step == 0 ? first : second));
                    });
                }
                const int button = step == 0   ? editor::OpenButtonId
                                   : step == 1 ? editor::SaveAsButtonId
                                               : editor::SaveButtonId;
                if (!byKeys) {
                    clickButton(window, button);
                } else if (step == 0) {
                    press(window, EntryListId, Qt::Key_O, Qt::ControlModifier);
                } else if (step == 1) {
                    press(window, editor::ExitButtonId, Qt::Key_S,
                          Qt::ControlModifier | Qt::ShiftModifier);
                } else {
                    NoModalGuard guard(window);
                    press(window, editor::DeleteButtonId, Qt::Key_S, Qt::ControlModifier);
                }
                const std::string now = dialog->currentPath();
                EXPECT_TRUE(
                    waitFor([&] { return window->windowTitle() == normalTitleFor(now); }, 5000));
                result.titles = log.titles();
                result.path = now;
                runs.push_back(result);
            }
            EXPECT_EQ(rowCount(window), 3);
        });
        return runs;
    };
    const std::vector<FileRun> keys = session(true, path("by-keys.tlk"));
    const std::vector<FileRun> buttons = session(false, path("by-buttons.tlk"));
    ASSERT_EQ(keys.size(), 3u);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(keys[0].titles, QStringList({q("Loading " + first + "..."), normalTitleFor(first)}));
    EXPECT_FALSE(keys[0].saveDialog);
    EXPECT_TRUE(keys[1].saveDialog);
    const std::string second = path("by-keys.tlk");
    EXPECT_EQ(keys[1].path, second);
    EXPECT_EQ(keys[2].titles, QStringList({q("Saving " + second + "..."), q(second + " saved."),
                                           normalTitleFor(second)}));
    EXPECT_EQ(readFileBytes(second), readFileBytes(path("by-buttons.tlk")));
    EXPECT_EQ(readFileBytes(second), talkTableBytes(Entries));
    for (std::size_t step = 0; step < 3; ++step) {
        EXPECT_EQ(keys[step].saveDialog, buttons[step].saveDialog) << step;
        // The same titles, but for the file's name.
        QStringList byButtons = buttons[step].titles;
        byButtons.replaceInStrings(q(path("by-buttons.tlk")), q(second));
        EXPECT_EQ(keys[step].titles, byButtons) << step;
    }
}

TEST_F(KeyboardFileTest, FindLooksAtALoadedTextOnlyUpToItsFirstZeroByte) {
    run([&](QWidget* window) {
        openAndSettle(window, first);
        whenActive(isLayout(editor::FindLayout), [](QWidget* prompt) {
            auto* box = control<QLineEdit>(prompt, editor::FindTextBoxId);
            ASSERT_NE(box, nullptr);
            QTest::keyClicks(box, "gate");
            QTest::keyClick(box, Qt::Key_Return);
        });
        press(window, EntryListId, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(dialog->entryList().selectedRow(), 1u);
        // Round the table and back to the one entry that shows it.
        NoModalGuard guard(window);
        press(window, EntryListId, Qt::Key_F3, Qt::NoModifier);
        EXPECT_EQ(dialog->entryList().selectedRow(), 1u);
    });
}

} // namespace
} // namespace parley::testing
