// Recovery copies in the running main window, offscreen: when a copy exists, what the way
// out and Open do with it, and what the questions offer.

#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "editor/recovery_dialog.h"
#include "editor/recovery_identity.h"
#include "editor/recovery_record.h"
#include "editor/recovery_store.h"
#include "editor/recovery_texts.h"
#include "talktable/file_system.h"
#include "tests/editor/window/main_window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <filesystem>

namespace parley::testing {
namespace {

using editor::RecoverCaption;

// Follows recovery copies through the running main window: when they are written and removed, what
// they record, and how they are offered again. SetUp gives the dialog a recovery folder and writes
// two tables; the tests then make the table unsaved with deleteLast and watch the folder by
// counting its record files. answerNext has to be called before the step that raises a message
// box, and leaves the box's caption and text in captions and texts. Tests that loop over several
// cases remove the state folder between passes, since a copy left over would change the next
// count. Copies of an earlier run are made by writing straight into the folder through a separate
// store.
class RecoveryWindowTest : public MainWindowTest {
protected:
    // The base class goes first, because path and dialog used below come from it. The folder is
    // only named here, not created.
    void SetUp() override {
        MainWindowTest::SetUp();
        folder = path("state") + "/parleybook/recovery";
        dialog->setRecoveryFolder(folder);
        first = path("first.tlk");
        second = path("second.tlk");
        writeFileBytes(first, threeEntries);
        writeFileBytes(second, talkTableBytes({{"other", "Table"}}));
    }

    // Record files in the folder.
    [[nodiscard]] int records() const {
        // The directory iterator gets an error code, so a folder that does not exist yet counts as
        // 0 instead of throwing. Other files in the folder are passed over.
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".json")
                ++count;
        return count;
    }

    // The record of the one copy in the folder.
    [[nodiscard]] std::optional<editor::RecoveryRecord> onlyRecord() const {
        // Empty if the folder has no record. With several records the last one visited would win,
        // in no fixed order, so tests first make sure that there is exactly one.
        std::optional<editor::RecoveryRecord> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".json") {
                std::string why;
                found = editor::parseRecordJson(readFileBytes(entry.path().string()), why);
            }
        return found;
    }

    // Delete of the last entry, answering the prompt with 1.
    void deleteLast(QWidget* window) {
        // The prompt's handler is set up before the click that opens the prompt. The 1 is how many
        // entries to take off the end: threeEntries becomes twoEntries, and a second call leaves
        // only "a".
        whenActive(isLayout(editor::EntryNumberLayout), [](QWidget* prompt) {
            auto* field = control<QLineEdit>(prompt, editor::EntryNumberBoxId);
            ASSERT_NE(field, nullptr);
            field->setText("1");
            clickButton(prompt, editor::EntryNumberOkId);
        });
        clickButton(window, editor::DeleteButtonId);
    }

    // Answers the next message box, keeping its caption and text.
    void answerNext(int answer) {
        // Only prepares the answer and returns at once. The box is read before it is answered, as
        // it is gone afterwards.
        whenActive(isMessageBox(), [this, answer](QWidget* box) {
            captions << box->windowTitle();
            texts << messageBoxText(box);
            // Cancel is given with the Esc key, as a user would; the other answers go through the
            // box's buttons.
            if (answer == shell::AnswerCancel)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                answerMessageBox(box, answer);
            // A box over a window that was never active yet: offscreen no window manager hands
            // the activation back, so the test does.
            if (dialog && dialog->isRunning())
                if (QWidget* main = dialogWidget(*dialog))
                    main->activateWindow();
        });
    }

    // A copy left by a run that ended: the bytes of a table, and a record of `file`.
    void leaveCopyOfEndedRun(const std::string& bytes, std::optional<std::string> file) {
        // A second store on the same folder with a run identity of its own, so the dialog meets
        // the copy as one from another run. Without a file the record describes an unnamed table
        // and has no fingerprint.
        editor::RecoveryStore ended(talktable::posixFileSystem(), folder, {999999, "dead"});
        std::string problem;
        ASSERT_TRUE(ended.open(problem)) << problem;
        editor::RecoveryRecord record;
        // The file was on disk at its last Open or Save.
        if (file)
            record.identity = editor::FileFingerprint{12, 1, 2, 3, 4};
        record.file = std::move(file);
        // A fixed time in the past, so that a copy made during the test is the newer of the two.
        record.time = 1766757780;
        // Shows up again as "4 changes" in the list of copies.
        record.steps = 4;
        ASSERT_TRUE(ended.write(1, bytes, record, problem)) << problem;
    }

    // Whole files as bytes, so a saved file can be compared exactly. They are set when the fixture
    // is constructed and so are ready when SetUp writes the first file. twoEntries is what one
    // deleteLast followed by Save has to produce.
    const std::string threeEntries = talkTableBytes({{"a", "One"}, {"b", "Two"}, {"c", "Three"}});
    const std::string twoEntries = talkTableBytes({{"a", "One"}, {"b", "Two"}});
    std::string folder;
    std::string first;
    std::string second;
    // Filled by answerNext in the order of the boxes. Tests that loop clear both lists, so a size
    // of 1 speaks for that pass alone.
    QStringList captions;
    QStringList texts;
};

// Goes through the life of a copy twice, ending it once with Undo and once with Save. Its
// appearance is waited for, while its removal is checked at once, since both commands have to
// remove it before they return.
TEST_F(RecoveryWindowTest, ACopyIsKeptWhileTheTableIsUnsavedOnly) {
    run([&](QWidget* window) {
        openAndSettle(window, first);
        EXPECT_EQ(records(), 0);
        deleteLast(window);
        // Within the copy's delay, not at once.
        EXPECT_EQ(records(), 0);
        EXPECT_TRUE(waitFor([&] { return records() == 1; }, 4000));
        // Undo back to the saved state: the copy goes.
        dialog->undoCommand();
        EXPECT_EQ(records(), 0);
        deleteLast(window);
        EXPECT_TRUE(waitFor([&] { return records() == 1; }, 4000));
        clickButton(window, editor::SaveButtonId);
        EXPECT_EQ(records(), 0);
        EXPECT_EQ(readFileBytes(first), twoEntries);
        clickButton(window, editor::ExitButtonId);
    });
    EXPECT_EQ(records(), 0);
}

// Each way out is taken right after the Delete, when the delayed copy is not yet due, so leaving
// the window itself has to write it. The file on disk must still hold all three entries.
TEST_F(RecoveryWindowTest, TheWayOutKeepsACopyAndNeverWritesTheFile) {
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> ways{
        {"Exit", [](QWidget* window) { clickButton(window, editor::ExitButtonId); }},
        {"Esc",
         [](QWidget* window) {
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                             Qt::Key_Escape);
         }},
        {"close box", [](QWidget* window) { window->windowHandle()->close(); }},
        {"end of session", [this](QWidget* window) {
             // Has to write the copy immediately, as the count is checked with no wait. The Exit
             // that follows must not add a second one.
             dialog->keepUnsavedWork(false);
             EXPECT_EQ(records(), 1);
             clickButton(window, editor::ExitButtonId);
         }}};
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        // Clears what the way before left, so the count of 1 at the end belongs to this pass; the
        // table file is written anew for the same reason.
        std::filesystem::remove_all(path("state"));
        writeFileBytes(first, threeEntries);
        useFileSystem(nullptr);
        // Given again after useFileSystem, so the pass does not rely on the folder set in SetUp.
        dialog->setRecoveryFolder(folder);
        // The copy "end = end" is needed because C++17 does not let a lambda capture a structured
        // binding directly.
        run([&, end = end](QWidget* window) {
            openAndSettle(window, first);
            deleteLast(window);
            end(window);
        });
        EXPECT_EQ(records(), 1);
        EXPECT_EQ(readFileBytes(first), threeEntries);
    }
}

// The record holds the file as its last Open or Save left it, even when the table became
// unsaved only after another program had changed the file: such a copy is one of another file.
TEST_F(RecoveryWindowTest, TheCopyRecordsTheFileAsTheOpenOrSaveLeftItNotAsItIsLater) {
    const std::string changed = talkTableBytes({{"x", "Changed"}, {"y", "by another program"}});
    run([&](QWidget* window) {
        openAndSettle(window, first);
        // Changes the file between the Open and the first edit, so the file as opened and the file
        // at the time of the copy are two different things.
        writeFileBytes(first, changed);
        deleteLast(window);
        ASSERT_TRUE(waitFor([&] { return records() == 1; }, 4000));
        std::optional<editor::RecoveryRecord> record = onlyRecord();
        // Checks the record and then its identity, as both are optional and both are read below.
        ASSERT_TRUE(record && record->identity);
        // The hash and size have to be those of the three entries that were opened, not those of
        // the changed file now on disk.
        EXPECT_EQ(record->identity->hash, editor::contentHash(threeEntries));
        EXPECT_EQ(record->identity->size, threeEntries.size());
        EXPECT_EQ(editor::compareWithDisk(talktable::posixFileSystem(), first, record->identity),
                  editor::FileOnDisk::Changed);

        answerNext(shell::AnswerYes); // "... was changed by another program ... Save over it?"
        clickButton(window, editor::SaveButtonId);
        EXPECT_EQ(captions, QStringList({"File changed on disk"}));
        EXPECT_EQ(readFileBytes(first), twoEntries);
        EXPECT_EQ(records(), 0);
        // The same again after a Save: the fingerprint has to have moved on to the two entries
        // just saved, though the file was changed once more before the edit.
        writeFileBytes(first, changed);
        deleteLast(window);
        ASSERT_TRUE(waitFor([&] { return records() == 1; }, 4000));
        record = onlyRecord();
        ASSERT_TRUE(record && record->identity);
        EXPECT_EQ(record->identity->hash, editor::contentHash(twoEntries));
        EXPECT_EQ(record->identity->size, twoEntries.size());
        EXPECT_EQ(editor::compareWithDisk(talktable::posixFileSystem(), first, record->identity),
                  editor::FileOnDisk::Changed);
        // Put back as the Save left it: the same bytes, so the same file for the copy.
        writeFileBytes(first, twoEntries);
        EXPECT_EQ(editor::compareWithDisk(talktable::posixFileSystem(), first, record->identity),
                  editor::FileOnDisk::AsRecorded);
        clickButton(window, editor::ExitButtonId);
    });
}

TEST_F(RecoveryWindowTest, OpenAndADropKeepTheReplacedTableAndOfferItWhenTheFileOpensAgain) {
    // Both ways have the same signature, so the body below runs unchanged for Open and for a drop.
    // The drop is handed to the dialog as an event, without dragging anything on the screen.
    const std::vector<std::pair<const char*, std::function<void(QWidget*, const std::string&)>>>
        ways{{"Open", [this](QWidget* window, const std::string& file) { openFile(window, file); }},
             {"drop", [this](QWidget*, const std::string& file) {
                  dialog->handleDropFiles(shell::DropFilesEvent{{{true, file}}});
              }}};
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(path("state"));
        writeFileBytes(first, threeEntries);
        captions.clear();
        texts.clear();
        useFileSystem(nullptr);
        dialog->setRecoveryFolder(folder);
        run([&, open = open](QWidget* window) {
            openAndSettle(window, first);
            deleteLast(window);
            open(window, second);
            // No answer is prepared for this step: the unsaved table is replaced without a
            // question, and the one record then in the folder is its copy.
            EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(second); }));
            EXPECT_EQ(records(), 1);
            // Prepared before the first file is opened again, as the question comes up during that
            // Open.
            answerNext(shell::AnswerYes);
            open(window, first);
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(captions[0], q(std::string(RecoverCaption)));
            EXPECT_TRUE(texts[0].startsWith(q("Unsaved changes to " + first + " were kept on ")))
                << texts[0].toStdString();
            // Two rows are the restored table; the file itself still has three, which is also why
            // the document counts as unsaved below.
            EXPECT_EQ(rowTexts(window), QStringList({"0|a|One", "1|b|Two"}));
            EXPECT_EQ(dialog->currentPath(), first);
            EXPECT_TRUE(dialog->document().unsaved());
            // The restored table has its own copy; the one brought back is gone.
            EXPECT_EQ(records(), 1);
            // Save brings the file up to the restored table, and with nothing unsaved left the
            // copy goes.
            clickButton(window, editor::SaveButtonId);
            EXPECT_EQ(readFileBytes(first), twoEntries);
            EXPECT_EQ(records(), 0);
            clickButton(window, editor::ExitButtonId);
        });
    }
}

TEST_F(RecoveryWindowTest, StartUpOffersTheCopiesOfAnEndedRun) {
    // Never written to disk, so the copy names a file that is missing; the question has to mention
    // it, and no answer may create the file.
    const std::string gone = path("gone.tlk");
    for (const int answer : {shell::AnswerNo, shell::AnswerYes, shell::AnswerCancel}) {
        SCOPED_TRACE(answer == shell::AnswerYes ? "Yes" : answer == shell::AnswerNo ? "No" : "Esc");
        captions.clear();
        texts.clear();
        // The copy is in the folder before the dialog is told of it and before the window runs, as
        // it would be after an earlier run.
        leaveCopyOfEndedRun(twoEntries, gone);
        useFileSystem(nullptr);
        dialog->setRecoveryFolder(folder);
        // Has to be ready before run, since the question appears while the window starts.
        answerNext(answer);
        run([&](QWidget* window) {
            EXPECT_TRUE(waitFor([&] { return !texts.isEmpty(); }));
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts[0].startsWith("Parleybook ended on ")) << texts[0].toStdString();
            EXPECT_TRUE(
                texts[0].contains(q(" with unsaved changes to " + gone + ". Restore them?")));
            // The file is not on disk any more: the second line says so.
            EXPECT_TRUE(texts[0].contains("\nThe file is no longer on disk"));
            // Only Yes fills the table and gives it the file's path, although no such file exists.
            if (answer == shell::AnswerYes) {
                EXPECT_EQ(rowTexts(window), QStringList({"0|a|One", "1|b|Two"}));
                EXPECT_EQ(dialog->currentPath(), gone);
                EXPECT_EQ(records(), 1); // the table's own copy now
            } else {
                EXPECT_EQ(rowTexts(window), QStringList());
                // No removes the copy; Esc decides nothing and leaves it for the next offer.
                EXPECT_EQ(records(), answer == shell::AnswerNo ? 0 : 1);
            }
            clickButton(window, editor::ExitButtonId);
        });
        EXPECT_FALSE(fileExists(gone));
        // After Yes and Esc a copy is still in the folder; left there, the next pass would find
        // two.
        std::filesystem::remove_all(path("state"));
    }
}

TEST_F(RecoveryWindowTest, ADamagedCopyIsSetAsideWithOneMessageAndEditingGoesOn) {
    // The copy is made whole first; then its record is overwritten with JSON that breaks off
    // before the closing brace and so cannot be parsed.
    leaveCopyOfEndedRun(twoEntries, std::nullopt);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".json")
            writeFileBytes(entry.path().string(), "{\"format\": \"parleybook-recovery-1\"");
    answerNext(shell::AnswerOk);
    run([&](QWidget* window) {
        EXPECT_TRUE(waitFor([&] { return !texts.isEmpty(); }));
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains("is damaged")) << texts[0].toStdString();
        // The damaged record no longer counts among the folder's .json files, so it is not met
        // again as a copy, and opening a table works as usual.
        EXPECT_EQ(records(), 0);
        openAndSettle(window, first);
        EXPECT_EQ(rowTexts(window).size(), 3);
        clickButton(window, editor::ExitButtonId);
    });
}

TEST_F(RecoveryWindowTest, AFolderThatCannotBeMadeSaysSoOnceAndEditingGoesOn) {
    // A folder below a file cannot be made.
    writeFileBytes(path("state"), "a file, not a folder");
    useFileSystem(nullptr);
    dialog->setRecoveryFolder(folder);
    run([&](QWidget* window) {
        openAndSettle(window, first);
        // Prepared only after the file is open, because the message is expected with the first
        // copy that has to be written, not at the start.
        answerNext(shell::AnswerOk);
        deleteLast(window);
        EXPECT_TRUE(waitFor([&] { return !texts.isEmpty(); }));
        deleteLast(window);
        QTest::qWait(100);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith("Recovery copies cannot be kept: the folder "))
            << texts[0].toStdString();
        EXPECT_EQ(rowTexts(window), QStringList({"0|a|One"}));
        clickButton(window, editor::SaveButtonId);
        // Both Deletes took effect in spite of the message, and Save writes the one entry that is
        // left.
        EXPECT_EQ(readFileBytes(first), talkTableBytes({{"a", "One"}}));
        clickButton(window, editor::ExitButtonId);
    });
}

// Tries the command twice: with no copies, where it only shows a message, and with two, where the
// chooser opens and its first row is restored.
TEST_F(RecoveryWindowTest, TheWindowMenuListsTheCopiesToBringOneBack) {
    run([&](QWidget* window) {
        QAction* item = nullptr;
        for (QAction* action : windowMenu(window)->actions())
            if (action->text() == q(std::string(editor::RecoverMenuText)))
                item = action;
        ASSERT_NE(item, nullptr);
        answerNext(shell::AnswerOk);
        dialog->recoverCommand();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0], q(std::string(editor::NoCopiesText)));

        // A copy of this run (the table Open replaced) and one of a run that ended.
        leaveCopyOfEndedRun(twoEntries, std::nullopt);
        openAndSettle(window, first);
        deleteLast(window);
        // Opening another file over the unsaved table is what turns that table into a copy of this
        // run.
        openAndSettle(window, second);
        QStringList shown;
        whenActive(isLayout(editor::RecoverLayout), [&](QWidget* chooser) {
            EXPECT_EQ(chooser->windowTitle(), q(std::string(RecoverCaption)));
            auto* list = control<QAbstractItemView>(chooser, editor::RecoverListId);
            ASSERT_NE(list, nullptr);
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                // Joins the three cells of a row with bars, so the file can be checked at the
                // start and the number of changes at the end, without fixing the date in between.
                QStringList cells;
                for (int column = 0; column < 3; ++column)
                    cells << model->data(model->index(row, column)).toString();
                shown << cells.join("|");
            }
            // The newest copy is already chosen when the list opens, so Restore without any
            // selecting brings that one back.
            EXPECT_EQ(list->currentIndex().row(), 0);
            clickButton(chooser, editor::RecoverRestoreId);
        });
        // Comes back after the chooser has closed and the copy is restored, so the rows and the
        // table can be checked without waiting.
        dialog->recoverCommand();
        // Newest first: this run's, then the ended run's from 2025.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].startsWith(q(first + "|"))) << shown[0].toStdString();
        // One Delete was made before the table was replaced, so the singular is expected here and
        // the plural for the other copy with its four steps.
        EXPECT_TRUE(shown[0].endsWith("|1 change")) << shown[0].toStdString();
        EXPECT_TRUE(shown[1].startsWith("an unnamed table|")) << shown[1].toStdString();
        EXPECT_TRUE(shown[1].endsWith("|4 changes")) << shown[1].toStdString();
        // The first table without its last entry, under its own path: the copy of this run, not
        // the unnamed one, though both hold the same two entries.
        EXPECT_EQ(rowTexts(window), QStringList({"0|a|One", "1|b|Two"}));
        EXPECT_EQ(dialog->currentPath(), first);
        clickButton(window, editor::ExitButtonId);
    });
}

} // namespace
} // namespace parley::testing
