#pragma once

// The main window on the toolkit-free shell and an in-memory file system: the editor's
// commands, their nested dialogs answered in advance, and the table, the rows and the files
// read back directly.

#include "editor/entry_edit_dialog.h"
#include "editor/entry_list.h"
#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "talktable/entry_table.h"
#include "tests/support/fake_shell.h"
#include "tests/talktable/memory_file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace parley::editor::test {

using testing::FakeWindow;
using testing::RecordingListControl;

// What a nested dialog showed when it was answered.
struct Shown {
    bool opened = false;
    std::string title;
    std::string field; // the number field, or the editor's text box
    std::string name;  // the editor's misc name box
};

// The record of a blank entry: byte 0 is 7, every other byte 0.
[[nodiscard]] talktable::EntryRecord blankRecord();

// Public, so that tables of cases can drive the commands through it.
class EditorTest : public ::testing::Test {
public:
    testing::FakeShell shell;
    testing::MemoryFileSystem files;
    talktable::EntryTable table;
    MainDialog window{table, &files};

    // Runs the main window with body on an empty table without steps, as the window's first
    // run has it; answers its end code.
    int run(const std::function<void(FakeWindow&)>& body) {
        table.removeAllEntries();
        window.forgetHistory();
        return shell.run(window, body);
    }

    // Open through its file dialog, answered with path.
    void open(FakeWindow& main, const std::string& path) {
        shell.answerFileDialog(path);
        main.click(OpenButtonId);
    }

    [[nodiscard]] static RecordingListControl& rows(FakeWindow& main) {
        return *main.list(EntryListId);
    }

    // count entries "name<i>" / "text<i>", and the list rebuilt to show them (while it runs).
    void fill(std::uint32_t count);

    // The next entry editor: the boxes get name and text (nullopt: left as shown; a line
    // break as CR LF, as the interface gives it), then it is left through `button`
    // (EntryEditOkId, EntryEditCancelId; 0: Esc or the close box). shown, when given, gets
    // what it showed.
    void answerEditor(std::optional<std::string> name, std::optional<std::string> text,
                      int button = EntryEditOkId, Shown* shown = nullptr,
                      std::function<void(FakeWindow&)> meanwhile = {}) {
        shell.answerDialog(EntryEditLayout, [=](FakeWindow& editor) {
            see(editor, EntryTextBoxId, shown);
            if (shown != nullptr)
                shown->name = editor.controlText(MiscNameBoxId);
            if (meanwhile)
                meanwhile(editor);
            if (name)
                editor.setControlText(MiscNameBoxId, *name);
            if (text)
                editor.setControlText(EntryTextBoxId, *text);
            leave(editor, button);
        });
    }
    // The next number prompt: typed replaces the field, then it is left through `button`
    // (EntryNumberOkId; 0: Esc).
    void answerNumber(std::optional<std::string> typed, int button = EntryNumberOkId,
                      Shown* shown = nullptr) {
        shell.answerDialog(EntryNumberLayout, [=](FakeWindow& prompt) {
            see(prompt, EntryNumberBoxId, shown);
            if (typed)
                prompt.setControlText(EntryNumberBoxId, *typed);
            leave(prompt, button);
        });
    }

    // Row i shows entry i: its number, misc name and text up to the first zero byte.
    void expectListMatchesTable(FakeWindow& main) const;

private:
    static void see(FakeWindow& dialog, int field, Shown* shown) {
        if (shown == nullptr)
            return;
        shown->opened = true;
        shown->title = dialog.title();
        shown->field = dialog.controlText(field);
    }
    static void leave(FakeWindow& dialog, int button) {
        if (button == 0)
            dialog.cancel();
        else
            dialog.click(button);
    }
};

} // namespace parley::editor::test
