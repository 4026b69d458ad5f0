// Open, Save as and Save through the real buttons and file dialogs, with the title as the
// status line: the file dialogs' own ways, real timers and real files. What the commands
// ask, keep and show otherwise is proven on the toolkit-free shell (tests/editor/commands).

#include "tests/editor/window/main_window_fixture.h"

#include "tests/talktable/faulty_file_system.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <cerrno>
#include <string>
#include <vector>

namespace parley::testing {
namespace {

using editor::OpenButtonId;
using editor::SaveAsButtonId;
using editor::SaveButtonId;
using editor::TitlePrefix;

// Checks that a message box is the editor's error box (caption "Error", exclamation, OK
// only), hands its text to `check` and presses OK.
// Answers the question of a Save over a file that another program changed since it was
// opened or saved; `then` runs before the answer (to schedule what follows it).
void answerChangedOnDisk(const std::string& file, int answer, bool& asked,
                         const std::function<void()>& then = {}) {
    // The handler runs after this function has returned, so it holds its own copies of the file,
    // the answer and `then`. Only `asked` is a reference: the caller's variable must still exist
    // when the box comes up.
    whenActive(isMessageBox(), [=, &asked](QWidget* box) {
        asked = true;
        EXPECT_EQ(box->windowTitle(), "File changed on disk");
        EXPECT_EQ(messageBoxText(box),
                  q(file + " was changed by another program since it was opened. Save over it?"));
        if (then)
            then();
        answerMessageBox(box, answer);
    });
}

std::function<void(QWidget*)> expectErrorBox(std::function<void(const QString&)> check) {
    // The returned handler owns `check`, but whatever `check` captured by reference must live
    // until the box has been answered.
    return [check = std::move(check)](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Error");
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            EXPECT_EQ(message->icon(), QMessageBox::Warning);
            EXPECT_EQ(message->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        } else {
            // Records the failure and goes on, so that the box is still answered below and does
            // not keep the command waiting.
            ADD_FAILURE() << "not a QMessageBox";
        }
        check(messageBoxText(box));
        answerMessageBox(box, shell::AnswerOk);
    };
}

void cancelFileDialog(QWidget* fileDialog) {
    qobject_cast<QDialog*>(fileDialog)->reject();
}

using FileCommandsTest = SmallTableTest;

TEST_F(FileCommandsTest, OpenShowsLoadingThenTheNormalTitleAndEveryEntry) {
    run([&](QWidget* window) {
        // Created before the command, so that the Loading title set during it is logged as well.
        TitleLog log(window);
        openFile(window, small);
        // The list is complete by the time the command returns, in the Loading state.
        EXPECT_EQ(rowTexts(window), SmallRows);
        EXPECT_EQ(dialog->currentPath(), small);
        // The normal title comes only later, from the event loop, so it has to be waited for; the
        // rows and the path above are checked without waiting.
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(small); }));
        EXPECT_EQ(log.titles(),
                  QStringList({q("Loading " + small + "..."), normalTitleFor(small)}));
    });
}

// Save writes back over the file it opened, without a word while nobody else touched it; a
// file changed by another program is asked about first: No writes nothing, Yes writes.
TEST_F(FileCommandsTest, SaveAfterOpenWritesBackOverTheSameFile) {
    run([&](QWidget* window) {
        openAndSettle(window, small);
        TitleLog log(window);
        {
            // The guard covers this Save alone. Its scope ends before the later ones, which are
            // expected to bring up a question.
            NoModalGuard guard(window);
            clickButton(window, SaveButtonId);
        }
        EXPECT_EQ(readFileBytes(small), talkTableBytes(SmallTable));
        EXPECT_EQ(log.titles(), QStringList({q("Saving " + small + "..."), q(small + " saved.")}));

        // These bytes differ from what the table would write, so the file itself tells whether a
        // Save reached it.
        writeFileBytes(small, "changed by someone else");
        log.clear();
        bool asked = false;
        // The answer is scheduled before the click, because the click returns only once the
        // question has been dealt with.
        answerChangedOnDisk(small, shell::AnswerNo, asked);
        clickButton(window, SaveButtonId);
        EXPECT_TRUE(asked);
        EXPECT_EQ(readFileBytes(small), "changed by someone else");
        // No must stop the command before its first title: neither Saving nor saved may appear.
        EXPECT_TRUE(log.titles().isEmpty()) << log.titles().join(" / ").toStdString();

        // Still true from the question answered No; without the reset, a missing second question
        // would go unnoticed.
        asked = false;
        answerChangedOnDisk(small, shell::AnswerYes, asked);
        clickButton(window, SaveButtonId);
        EXPECT_TRUE(asked);
        EXPECT_EQ(readFileBytes(small), talkTableBytes(SmallTable));
        EXPECT_EQ(log.titles(), QStringList({q("Saving " + small + "..."), q(small + " saved.")}));
    });
}

TEST_F(FileCommandsTest, BothFileDialogsOfferTalkTablesFirstAndAddTheExtension) {
    run([&](QWidget* window) {
        for (const int button : {OpenButtonId, SaveAsButtonId}) {
            SCOPED_TRACE(button);
            bool asked = false;
            whenActive(isFileDialog(), [&](QWidget* widget) {
                asked = true;
                auto* fileDialog = qobject_cast<QFileDialog*>(widget);
                EXPECT_EQ(fileDialog->acceptMode(), button == OpenButtonId
                                                        ? QFileDialog::AcceptOpen
                                                        : QFileDialog::AcceptSave);
                EXPECT_EQ(fileDialog->defaultSuffix(), "tlk");
                EXPECT_EQ(fileTypesShown(widget),
                          QStringList({"Duskmarch TLK Files (*.tlk)", "All Files (*.*)"}));
                EXPECT_EQ(fileDialog->selectedNameFilter(), "Duskmarch TLK Files (*.tlk)");
                // Cancelling leaves the window without a file, so the second button is tried from
                // the same state as the first.
                cancelFileDialog(widget);
            });
            clickButton(window, button);
            EXPECT_TRUE(asked);
        }
    });
}

TEST_F(FileCommandsTest, TheFileDialogsStartInTheCurrentFilesFolderAndSaveAsOffersItsName) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const std::string inSub = path("sub/small.tlk");
    writeFileBytes(inSub, talkTableBytes(SmallTable));
    const std::string goneFolder = path("gone/lost.tlk"); // refused, but it becomes current
    // The folder both dialogs are expected to fall back to when the current file gives them none
    // that exists.
    const QString here = QDir::currentPath();

    struct Case {
        const char* what;
        std::string current; // opened before (empty: nothing)
        QString openFolder, saveFolder, saveName;
    };
    const std::vector<Case> cases{
        {"no current file", "", here, here, ""},
        {"a file in a sub-folder", inSub, q(path("sub")), q(path("sub")), "small.tlk"},
        {"a current file whose folder does not exist", goneFolder, here, here, "lost.tlk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useFileSystem(nullptr);
        run([&](QWidget* window) {
            if (!c.current.empty()) {
                whenActive(isFileDialog(), [&](QWidget* fileDialog) {
                    // Only the path in the missing folder brings up an error box. Its answer has
                    // to be scheduled before the path is given, since the box follows from that.
                    if (c.current == goneFolder)
                        whenActive(isMessageBox(),
                                   [](QWidget* box) { answerMessageBox(box, shell::AnswerOk); });
                    answerFileDialog(fileDialog, q(c.current));
                });
                clickButton(window, OpenButtonId);
                // Holds for the refused file too: its path becomes current although nothing was
                // opened. The expected folders and names below rest on this.
                ASSERT_EQ(dialog->currentPath(), c.current);
            }
            for (const int button : {OpenButtonId, SaveAsButtonId}) {
                SCOPED_TRACE(button);
                QString folder, name;
                whenActive(isFileDialog(), [&](QWidget* widget) {
                    folder = qobject_cast<QFileDialog*>(widget)->directory().absolutePath();
                    auto* edit = widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    // A missing name box must not read as an empty name, because empty is just
                    // what the Open dialog is expected to show.
                    name = edit != nullptr ? edit->text() : QStringLiteral("<no name box>");
                    cancelFileDialog(widget);
                });
                clickButton(window, button);
                EXPECT_EQ(folder, button == OpenButtonId ? c.openFolder : c.saveFolder);
                // Open never offers a name, while Save as offers that of the current file even
                // when its folder is gone, as with "lost.tlk".
                EXPECT_EQ(name, button == OpenButtonId ? QString() : c.saveName);
            }
        });
    }
}

TEST_F(FileCommandsTest, SaveAsAcceptedWithTheOfferedNameWritesTheCurrentFileAfterAsking) {
    run([&](QWidget* window) {
        openAndSettle(window, small);
        // Makes the file differ from the table, so that the last check can only hold if Save as
        // really wrote it.
        writeFileBytes(small, "overwritten on disk");
        bool askedToOverwrite = false;
        whenActive(isFileDialog(), [&](QWidget* fileDialog) {
            // The question about overwriting comes up while the file dialog is being accepted, so
            // its answer is scheduled from in here, ahead of accept().
            whenActive(isMessageBox(), [&](QWidget* box) {
                askedToOverwrite = true;
                answerMessageBox(box, shell::AnswerYes);
            });
            // Accepts without typing anything, so the name used is the one the dialog offered.
            qobject_cast<QDialog*>(fileDialog)->accept();
        });
        clickButton(window, SaveAsButtonId);
        EXPECT_TRUE(askedToOverwrite);
        EXPECT_EQ(dialog->currentPath(), small);
        EXPECT_EQ(readFileBytes(small), talkTableBytes(SmallTable));
    });
}

TEST_F(FileCommandsTest, SaveAsShowsSavingThenSavedForTwoSecondsThenTheNormalTitle) {
    run([&](QWidget* window) {
        openAndSettle(window, small);
        const std::string other = path("other.tlk");
        TitleLog log(window);
        whenActive(isFileDialog(),
                   [&](QWidget* fileDialog) { answerFileDialog(fileDialog, q(other)); });
        clickButton(window, SaveAsButtonId);
        EXPECT_EQ(dialog->currentPath(), other);
        EXPECT_EQ(readFileBytes(other), talkTableBytes(SmallTable));

        ASSERT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(other); }, 7000));
        ASSERT_EQ(log.titles(), QStringList({q("Saving " + other + "..."), q(other + " saved."),
                                             normalTitleFor(other)}));
        // Change 1 is the saved title and change 2 the normal one, so the difference is how long
        // "saved." stood. The upper limit is wide to allow for a slow machine.
        const qint64 shown = log.changes()[2].atMs - log.changes()[1].atMs;
        EXPECT_GE(shown, 1800); // a coarse two-second timer may come a little early
        EXPECT_LE(shown, 6000);

        // A later Save goes to the new file: the question names it.
        writeFileBytes(other, "stale");
        bool asked = false;
        answerChangedOnDisk(other, shell::AnswerYes, asked);
        clickButton(window, SaveButtonId);
        EXPECT_TRUE(asked);
        EXPECT_EQ(readFileBytes(other), talkTableBytes(SmallTable));
        // The file opened first must keep its bytes: after Save as, both writes went to the other
        // file.
        EXPECT_EQ(readFileBytes(small), talkTableBytes(SmallTable));
    });
}

TEST_F(FileCommandsTest, TwoSavesWithinTwoSecondsKeepSavedUntilTwoSecondsAfterTheSecond) {
    run([&](QWidget* window) {
        openAndSettle(window, small);
        NoModalGuard guard(window);
        TitleLog log(window);
        clickButton(window, SaveButtonId);
        // Well inside the two seconds of the first Save, so its timer is still pending when the
        // second Save starts.
        QTest::qWait(800);
        clickButton(window, SaveButtonId);
        ASSERT_EQ(log.changes().size(), 4u) << log.titles().join(" / ").toStdString();
        // The four changes are Saving, saved, Saving, saved, so indexes 1 and 3 are the moments at
        // which each "saved." appeared.
        const qint64 firstSaved = log.changes()[1].atMs;
        const qint64 secondSaved = log.changes()[3].atMs;
        // With a gap this long the first timer is nearly due and could fire around the second
        // Save, which would blur what is measured below.
        if (secondSaved - firstSaved > 1700)
            GTEST_SKIP() << "the machine took too long between the two saves to tell the timers "
                            "apart";

        ASSERT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(small); }, 7000));
        const QString saved = q(small + " saved.");
        const QString saving = q("Saving " + small + "...");
        ASSERT_EQ(log.titles(), QStringList({saving, saved, saving, saved, normalTitleFor(small)}));
        // Counted from the second "saved.". A first timer left running would restore the title
        // about 1200 ms after it (2000 less the 800 waited), below the 1800 required here.
        const qint64 restoredAfter = log.changes()[4].atMs - secondSaved;
        EXPECT_GE(restoredAfter, 1800);
        EXPECT_LE(restoredAfter, 6000);
    });
}

TEST_F(FileCommandsTest, AFailedSaveSaysWhyNeverSaysSavedAndLeavesTheFileAsItWas) {
    // Once armed, one step of the save fails: the write, the flush or the replace.
    using Call = FaultyFileSystem::Call;
    struct Case {
        Call call;
        int error;
        const char* why;
    };
    const Case cases[] = {{Call::Write, ENOSPC, "No space left on device"},
                          {Call::Fsync, EIO, "Input/output error"},
                          {Call::Rename, EACCES, "Permission denied"}};
    for (const auto& [call, error, why] : cases) {
        SCOPED_TRACE(why);
        FaultyFileSystem files;
        useFileSystem(&files);
        // The file on disk differs from the table, so any write to it would show.
        const std::string onDisk = talkTableBytes({{"old", "what the disk holds"}});
        run([&](QWidget* window) {
            openAndSettle(window, small);
            writeFileBytes(small, onDisk);
            // Armed only after the file has been opened, so that the loading goes through and the
            // fault strikes the Save.
            files.failOn(call, error);
            TitleLog log(window);
            bool told = false;
            bool asked = false;
            // The file changed since Open: Yes to the question, then the failure's reason.
            answerChangedOnDisk(small, shell::AnswerYes, asked, [&, why = why] {
                // Scheduled from within the first question, before its answer, so that this
                // handler is ready for the error box and cannot take the question for it.
                whenActive(isMessageBox(), expectErrorBox([&, why](const QString& text) {
                               told = true;
                               EXPECT_TRUE(text.contains(q(small))) << text.toStdString();
                               EXPECT_TRUE(text.contains("could not be written"))
                                   << text.toStdString();
                               EXPECT_TRUE(text.contains(why)) << text.toStdString();
                           }));
            });
            clickButton(window, SaveButtonId);
            EXPECT_TRUE(asked);
            EXPECT_TRUE(told);
            // After Saving the title goes straight back to normal; a "saved." in between would
            // show up as a third entry.
            EXPECT_EQ(log.titles(),
                      QStringList({q("Saving " + small + "..."), normalTitleFor(small)}));
            EXPECT_EQ(readFileBytes(small), onDisk);
            // Hidden files are listed too, so a temporary file left behind by the failed write,
            // flush or rename would be found.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList({"small.tlk"}));
        });
    }
}

// Save as to a file in a folder that does not exist, and Save to a file whose folder has gone:
// "Cannot open file", no title change, no timer, and the path stays for the next Save.
TEST_F(FileCommandsTest, ASaveTargetThatCannotBeOpenedSaysSoAndKeepsThePath) {
    const std::string folder = path("sub");
    const std::string target = folder + "/target.tlk";
    for (const int button : {SaveAsButtonId, SaveButtonId}) {
        SCOPED_TRACE(button == SaveAsButtonId ? "Save as" : "Save");
        useFileSystem(nullptr);
        ASSERT_TRUE(QDir().mkpath(q(folder)));
        writeFileBytes(target, talkTableBytes(SmallTable));
        run([&](QWidget* window) {
            // Save needs the target to be the current file already. Save as starts from another
            // file and gets the target through its dialog.
            openAndSettle(window, button == SaveButtonId ? target : small);
            // Removed only after the file has been opened, so that it is the save, not the open,
            // which meets the missing folder.
            ASSERT_TRUE(QDir(q(folder)).removeRecursively());
            const QString titleBefore = window->windowTitle();
            TitleLog log(window);
            bool told = false;
            const auto errorBox = expectErrorBox([&](const QString& text) {
                told = true;
                EXPECT_EQ(text, "Cannot open file");
            });
            if (button == SaveAsButtonId) {
                whenActive(isFileDialog(), [&](QWidget* fileDialog) {
                    // Scheduled before the file name is answered, because the error follows once
                    // the dialog has accepted it. Save has no such dialog, so its handler is
                    // scheduled directly.
                    whenActive(isMessageBox(), errorBox);
                    answerFileDialog(fileDialog, q(target));
                });
            } else {
                whenActive(isMessageBox(), errorBox);
            }
            clickButton(window, button);
            EXPECT_TRUE(told);
            // A timer started by the failed save would change the title later, after the short
            // wait below has ended, so it is looked for directly.
            EXPECT_EQ(pendingTimers(window), 0);
            QTest::qWait(50);
            EXPECT_TRUE(log.titles().isEmpty()) << log.titles().join(" / ").toStdString();
            EXPECT_EQ(window->windowTitle(), titleBefore);
            // For Save as this is a change: the chosen target replaces the small file as the
            // current one even though writing it failed.
            EXPECT_EQ(dialog->currentPath(), target);
            EXPECT_FALSE(fileExists(target));

            // With the folder back, Save writes to the kept path without asking.
            ASSERT_TRUE(QDir().mkpath(q(folder)));
            NoModalGuard guard(window);
            clickButton(window, SaveButtonId);
            // The target does not exist at this point, and Save must create it without a question;
            // the guard above stands until the end of the run.
            EXPECT_EQ(readFileBytes(target), talkTableBytes(SmallTable));
            EXPECT_EQ(log.titles(),
                      QStringList({q("Saving " + target + "..."), q(target + " saved.")}));
        });
    }
}

// A dialog cancelled while the timer of a Save is pending neither restarts nor stops it.
TEST_F(FileCommandsTest, APendingTitleTimerStillFiresAfterACancelledDialog) {
    run([&](QWidget* window) {
        openAndSettle(window, small);
        TitleLog log(window);
        {
            // Limited to the Save, since the file dialogs opened below are expected.
            NoModalGuard guard(window);
            clickButton(window, SaveButtonId);
        }
        ASSERT_EQ(log.changes().size(), 2u);
        const qint64 savedAt = log.changes()[1].atMs;
        // Separates the Save from the cancelled dialogs: an untouched timer fires about 2000 ms
        // after the Save, a restarted one not before about 3000.
        QTest::qWait(1000);
        qint64 firstCancelledAt = 0;
        for (const int button : {OpenButtonId, SaveAsButtonId}) {
            whenActive(isFileDialog(), cancelFileDialog);
            clickButton(window, button);
            // Keeps the time of the first cancellation only. Measured from the earlier of the two,
            // a restart by either dialog would come at least two seconds later.
            if (firstCancelledAt == 0)
                firstCancelledAt = log.nowMs();
        }
        ASSERT_EQ(log.changes().size(), 2u) << log.titles().join(" / ").toStdString();
        // By now the timer of the Save would be almost due, leaving too little room between it and
        // a restarted one.
        if (log.nowMs() - savedAt > 1700)
            GTEST_SKIP() << "the machine took too long to tell a restarted timer apart";

        ASSERT_TRUE(waitFor([&] { return log.changes().size() == 3; }, 7000));
        EXPECT_EQ(log.titles()[2], normalTitleFor(small));
        const qint64 restoredAt = log.changes()[2].atMs;
        EXPECT_GE(restoredAt - savedAt, 1800);
        // A timer restarted by a cancelled dialog would come two seconds after it.
        EXPECT_LT(restoredAt - firstCancelledAt, 1800);
    });
}

TEST_F(FileCommandsTest, PathsLongerThan255CharactersWorkInSaveAsOpenAndTheTitles) {
    QString folder = dir.path();
    // Six nested folders of 50 characters add 306 with their slashes, so the whole path passes 255
    // while each single name stays far below that length.
    for (int i = 0; i < 6; ++i)
        folder += "/" + QString(50, QChar('a' + i));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string longPath = (folder + "/long.tlk").toStdString();
    // Confirms the premise before the window is used: with a shorter path the checks below would
    // prove nothing.
    ASSERT_GT(longPath.size(), 300u);

    run([&](QWidget* window) {
        openAndSettle(window, small);
        TitleLog log(window);
        whenActive(isFileDialog(),
                   [&](QWidget* fileDialog) { answerFileDialog(fileDialog, q(longPath)); });
        clickButton(window, SaveAsButtonId);
        EXPECT_EQ(readFileBytes(longPath), talkTableBytes(SmallTable));
        EXPECT_EQ(log.titles(),
                  QStringList({q("Saving " + longPath + "..."), q(longPath + " saved.")}));

        // Reads back what Save as has just written, so the long path goes through opening and the
        // Loading title as well.
        openFile(window, longPath);
        EXPECT_EQ(dialog->currentPath(), longPath);
        EXPECT_TRUE(waitFor([&] { return window->windowTitle() == normalTitleFor(longPath); }));
        EXPECT_EQ(rowTexts(window), SmallRows);
    });
}

} // namespace
} // namespace parley::testing
