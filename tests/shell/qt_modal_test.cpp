// Message boxes, the timer and the file dialogs: modal windows nested in a running dialog.
#include "tests/shell/test_dialog.h"
#include "tests/support/gui_harness.h"

#include "shell/qt/file_filter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>

namespace parley::shell {
namespace {

using testdialogs::RecordingDialog;
using testing::answerFileDialog;
using testing::answerMessageBox;
using testing::clickButton;
using testing::control;
using testing::isFileDialog;
using testing::isMessageBox;
using testing::runDialog;
using testing::whenActive;

// The layout from which these tests build the dialog that owns the modal window.
constexpr int MainLayout = 102;
// The button the tests click to open the modal window; the onButton handlers do its work and
// ignore the id passed to them.
constexpr int OpenButton = 1001;
// Pairs of a shown name and its patterns, divided by bars and closed by a double bar. It yields
// two types; the closing bars add none.
constexpr std::string_view Filter = "Duskmarch TLK Files (*.tlk)|*.tlk|All Files (*.*)|*.*||";

// One box and one way to answer it. Since 0, -1 and -2 in `press` stand for keys and the close
// box, an answer's own value must be none of these.
struct BoxCase {
    unsigned style;
    int press; // the answer whose button is pressed; 0: Esc; -1: Return (the default button);
               // -2: the close box
    int expected;
};

// Each case opens the box from a button of a running dialog, answers it from a callback, and
// compares what messageBox returned with the expected answer.
TEST(QtMessageBox, AnswersWithTheButtonPressed) {
    // Esc without MessageEscapeCancels gives the answer that declines: Ok where there is nothing
    // else, No beside Yes. With the flag, Esc and the close box give Cancel, which differs from a
    // pressed No. Return follows the default button, Yes unless MessageDefaultSecond moves it to
    // No.
    const BoxCase cases[] = {
        {MessageExclamationOk, AnswerOk, AnswerOk},
        {MessageExclamationOk, 0, AnswerOk},
        {MessageExclamationYesNo, AnswerYes, AnswerYes},
        {MessageExclamationYesNo, AnswerNo, AnswerNo},
        {MessageExclamationYesNo, 0, AnswerNo},
        {MessageExclamationYesNo, -1, AnswerYes},
        {MessageExclamationYesNo | MessageDefaultSecond, -1, AnswerNo},
        {MessageExclamationYesNo | MessageDefaultSecond, AnswerYes, AnswerYes},
        {MessageExclamationYesNo | MessageDefaultSecond, 0, AnswerNo},
        {MessageExclamationYesNo | MessageEscapeCancels, 0, AnswerCancel},
        {MessageExclamationYesNo | MessageEscapeCancels, -2, AnswerCancel},
        {MessageExclamationYesNo | MessageEscapeCancels, AnswerNo, AnswerNo},
        {MessageExclamationYesNo | MessageEscapeCancels, -1, AnswerYes},
    };
    for (const BoxCase& c : cases) {
        RecordingDialog dialog(MainLayout);
        // Stands for no answer yet, so a box that never opened is told apart from each expected
        // answer.
        int answer = -1;
        dialog.onButton = [&](RecordingDialog& d, int) {
            answer = d.messageBox("Cannot open file", "Error", c.style);
        };
        runDialog(dialog, [&](QWidget* window) {
            // Set up before the click, because messageBox returns only when the box has been
            // answered; a callback set up after the click would come too late.
            whenActive(isMessageBox(), [&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                EXPECT_EQ(message->parentWidget(), window)
                    << "owned by the window it was called on";
                EXPECT_EQ(message->icon(), QMessageBox::Warning);
                EXPECT_EQ(testing::messageBoxText(box), QStringLiteral("Cannot open file"));
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
                // MessageExclamationOk is compared whole, as the one style here without a Yes and
                // a No. The other flags change the default or Esc, not these two buttons.
                const QMessageBox::StandardButtons expectedButtons =
                    c.style == MessageExclamationOk ? QMessageBox::Ok
                                                    : (QMessageBox::Yes | QMessageBox::No);
                if ((c.style & MessageEscapeCancels) != 0) {
                    // Its Cancel is Esc's and the close box's alone, never shown.
                    EXPECT_EQ(message->standardButtons(), expectedButtons | QMessageBox::Cancel);
                    // The button has to exist for the box to have a Cancel answer, but a person
                    // sees just Yes and No.
                    EXPECT_FALSE(message->button(QMessageBox::Cancel)->isVisible());
                } else {
                    EXPECT_EQ(message->standardButtons(), expectedButtons);
                }
                if (c.press == 0)
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (c.press == -1)
                    QTest::keyClick(box, Qt::Key_Return);
                else if (c.press == -2)
                    box->close();
                else
                    answerMessageBox(box, c.press);
            });
            clickButton(window, OpenButton);
        });
        EXPECT_EQ(answer, c.expected) << "style " << c.style << ", pressed " << c.press;
    }
    // Checked once after all the cases: every box and dialog must be gone, also those closed by
    // Esc or the close box.
    EXPECT_TRUE(testing::noTopLevelWidgetsLeft());
}

// Passes a path with tags and an ampersand as the details and reads back what a person would see,
// so characters lost to markup show up as a difference.
TEST(QtMessageBox, ShowsTheDetailsBeneathTheTextAsTheyAre) {
    // A path may hold what rich text would take for markup.
    const struct {
        // Empty details must leave the informative text empty.
        const char* details;
        const char* shown; // nullptr: no informative text
    } cases[] = {{"", nullptr},
                 {"/tmp/<b>a&b</b>.tlk: No such file or directory",
                  "/tmp/<b>a&b</b>.tlk: No such file or directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.details);
        RecordingDialog dialog(MainLayout);
        dialog.onButton = [&](RecordingDialog& d, int) {
            static_cast<void>(
                d.messageBox("Cannot open file", "Error", MessageExclamationOk, c.details));
        };
        runDialog(dialog, [&](QWidget* window) {
            whenActive(isMessageBox(), [&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                EXPECT_EQ(testing::messageBoxText(box), QStringLiteral("Cannot open file"));
                // What shows beneath the text, as a person reads it.
                QTextDocument shown;
                // Reads the text as rich text and takes the plain text out. Had the details gone
                // in unescaped, the tags would vanish and the path would read "/tmp/a&b.tlk".
                shown.setHtml(message->informativeText());
                EXPECT_EQ(shown.toPlainText(),
                          c.shown != nullptr ? QString::fromUtf8(c.shown) : QString());
                answerMessageBox(box, AnswerOk);
            });
            clickButton(window, OpenButton);
        });
    }
    EXPECT_TRUE(testing::noTopLevelWidgetsLeft());
}

// The box runs its own event loop inside the button handler, and the outer dialog's timer has to
// keep firing there.
TEST(QtTimer, FiresWhileANestedModalRuns) {
    RecordingDialog dialog(MainLayout);
    std::size_t timersDuringBox = 0;
    // The timer starts before the box and stops once it is answered, so the events counted in the
    // callback arrived while messageBox was still running.
    dialog.onButton = [](RecordingDialog& d, int) {
        d.startTimer(0, 20);
        d.messageBox("Saving...", "Parleybook", MessageExclamationOk);
        d.stopTimer(0);
    };
    runDialog(dialog, [&](QWidget* window) {
        whenActive(isMessageBox(), [&](QWidget* box) {
            // Two events, not one, show that the timer repeats. The wait ends as soon as both are
            // in, or after 3 seconds.
            testing::waitFor([&] { return dialog.timers.size() >= 2; }, 3000);
            timersDuringBox = dialog.timers.size();
            answerMessageBox(box, AnswerOk);
        });
        clickButton(window, OpenButton);
        const std::size_t afterStop = dialog.timers.size();
        // Five periods of 20 ms, time enough for a timer still running to add to the count.
        QTest::qWait(100);
        EXPECT_EQ(dialog.timers.size(), afterStop) << "a stopped timer sends nothing";
    });
    EXPECT_GE(timersDuringBox, 2u);
    for (const int id : dialog.timers)
        EXPECT_EQ(id, 0);
}

// The timer starts at about 0 ms and again at about 150 ms, each time for 300 ms. The event is due
// at about 450 ms; one at about 300 ms would belong to the first start.
TEST(QtTimer, StartingAgainReplacesThePendingPeriod) {
    RecordingDialog dialog(MainLayout);
    QElapsedTimer clock;
    qint64 restartedAt = 0;
    std::vector<qint64> firedAt;
    // Notes the time and stops the timer, which would otherwise go on repeating and add times of
    // its own.
    dialog.onTimerEvent = [&](RecordingDialog& d, int) {
        firedAt.push_back(clock.elapsed());
        d.stopTimer(0);
    };
    runDialog(dialog, [&](QWidget*) {
        clock.start();
        dialog.startTimer(0, 300);
        QTest::qWait(150);
        // Read just before the restart, so the new period cannot have begun earlier than this.
        restartedAt = clock.elapsed();
        dialog.startTimer(0, 300);
        testing::waitFor([&] { return !firedAt.empty(); }, 3000);
        // Longer than a whole period, so a second event left over from either start would be
        // recorded too.
        QTest::qWait(400);
    });
    // Ends the test when the count is wrong, since firedAt[0] is read next.
    ASSERT_EQ(firedAt.size(), 1u) << "one timer event: the restart replaced the first period";
    // The 5 ms allow for a timer that fires slightly early. They are far less than the 150 ms
    // between the two starts, so the two periods cannot be mixed up.
    EXPECT_GE(firedAt[0], restartedAt + 300 - 5) << "it fired on the first period, not the second";
}

// The names as the type box shows them, in the filter's order.
QStringList shownNames(const std::vector<qt::FileType>& types) {
    QStringList names;
    for (const qt::FileType& type : types)
        names.append(type.shown);
    return names;
}

// The strings Qt matches files by. They differ from the shown names where "*.*" has become "*".
QStringList nameFilters(const std::vector<qt::FileType>& types) {
    QStringList filters;
    for (const qt::FileType& type : types)
        filters.append(type.nameFilter);
    return filters;
}

// Covers a filter with the closing double bar and one without it, then inputs that hold no
// complete pair.
TEST(QtFileFilter, PairsBecomeTypesShownAsGivenAndMatchedWithStarForStarDotStar) {
    const std::vector<qt::FileType> types = qt::qtFileTypes(Filter);
    EXPECT_EQ(shownNames(types), (QStringList{QStringLiteral("Duskmarch TLK Files (*.tlk)"),
                                              QStringLiteral("All Files (*.*)")}));
    // In Qt's wildcards "*.*" asks for a dot in the name, so a file called "notes" would be left
    // out; "*" takes it in. The first name already ends in its patterns and does not get them
    // twice.
    EXPECT_EQ(nameFilters(types), (QStringList{QStringLiteral("Duskmarch TLK Files (*.tlk)"),
                                               QStringLiteral("All Files (*)")}));
    // Semicolons between patterns become the spaces Qt expects, and a name without patterns of its
    // own gets them appended: "Texts" with "*.txt;*.TXT" becomes "Texts (*.txt *.TXT)".
    const std::vector<qt::FileType> plain = qt::qtFileTypes("Texts|*.txt;*.TXT|Plain|*.*");
    EXPECT_EQ(shownNames(plain), (QStringList{QStringLiteral("Texts"), QStringLiteral("Plain")}));
    EXPECT_EQ(nameFilters(plain),
              (QStringList{QStringLiteral("Texts (*.txt *.TXT)"), QStringLiteral("Plain (*)")}));
    EXPECT_TRUE(qt::qtFileTypes("||").empty());
    EXPECT_TRUE(qt::qtFileTypes("").empty());
    EXPECT_TRUE(qt::qtFileTypes("Half|").empty()) << "a name without patterns is dropped";
}

// Gives each test a temporary folder of its own and a way to run one file dialog in it. What the
// dialog looked like while open is kept in the fields for the test to check afterwards.
class QtFileDialog : public ::testing::Test {
protected:
    // Runs after every test of the fixture, so a dialog left open is reported under the test that
    // left it.
    void TearDown() override { EXPECT_TRUE(testing::noTopLevelWidgetsLeft()); }

    // Runs the file dialog from a button of the main layout and answers it with `typed`
    // (nothing: cancel). extra answers a further modal (the overwrite question).
    std::optional<std::string> choose(FileDialogMode mode, const QString& typed,
                                      std::function<void(QWidget*)> extra = {}) {
        RecordingDialog dialog(MainLayout);
        // Stays empty unless fileDialog returns a path, which is how a cancelled dialog reaches
        // the test.
        std::optional<std::string> chosen;
        dialog.onButton = [&](RecordingDialog& d, int) {
            chosen = d.fileDialog(mode, "tlk", Filter);
        };
        runDialog(dialog, [&](QWidget* window) {
            whenActive(isFileDialog(), [&](QWidget* w) {
                auto* fileDialog = qobject_cast<QFileDialog*>(w);
                // These are read while the dialog is open and before it is answered, since the
                // test looks at them after choose has returned.
                filters = fileDialog->nameFilters();
                selectedFilter = fileDialog->selectedNameFilter();
                shown = testing::fileTypesShown(w);
                native = !fileDialog->testOption(QFileDialog::DontUseNativeDialog);
                ownedByWindow = fileDialog->parentWidget() == window;
                // Moves the dialog into the temporary folder before a name is typed, so a bare
                // name such as "old.tlk" is taken to be there.
                fileDialog->setDirectory(folder.path());
                if (inside)
                    inside(fileDialog);
                // Set up before the answer is typed: the overwrite question comes up while the
                // file dialog is being accepted.
                if (extra)
                    whenActive(isMessageBox(), extra);
                // An empty name means cancel, so a test cannot use choose to accept an empty name.
                if (typed.isEmpty())
                    qobject_cast<QDialog*>(w)->reject();
                else
                    answerFileDialog(w, typed);
            });
            clickButton(window, OpenButton);
        });
        return chosen;
    }

    // The full path that a bare UTF-8 name should come back as, in the same form as the dialog's
    // answer.
    std::string inFolder(const char* name) const {
        return QDir(folder.path()).absoluteFilePath(QString::fromUtf8(name)).toStdString();
    }

    // A new folder for every test; QTemporaryDir removes it with its files when the fixture goes.
    QTemporaryDir folder;
    QStringList filters;
    QString selectedFilter;
    QStringList shown;
    // Runs in the open dialog, before it is answered.
    std::function<void(QFileDialog*)> inside;
    // This and ownedByWindow start at the opposite of what the test expects, so a dialog that was
    // never reached cannot pass.
    bool native = true;
    bool ownedByWindow = false;
};

// Opening does not insist that the file exists: the path comes back, and it is for the caller to
// find the file missing.
TEST_F(QtFileDialog, OpenAnswersTheFullPathOfAFileThatNeedNotExist) {
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(choose(FileDialogMode::Open, QStringLiteral("missing.tlk")), inFolder("missing.tlk"));
    EXPECT_EQ(filters, nameFilters(qt::qtFileTypes(Filter)));
    // value(0) gives an empty string for an empty list instead of failing on the index, so a
    // missing filter shows as a plain mismatch.
    EXPECT_EQ(selectedFilter, filters.value(0));
    EXPECT_FALSE(native);
    EXPECT_TRUE(ownedByWindow);
}

// The names the dialog lists in its current folder, sorted, once they are there.
QStringList listedOnceLoaded(QFileDialog* dialog, const QStringList& expected) {
    // Qt's own dialog names its widgets; "listView" is found by that name, which works because the
    // dialog is not the desktop's native one.
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (view == nullptr || view->model() == nullptr) {
        ADD_FAILURE() << "no file list";
        return {};
    }
    const auto listed = [view] {
        QStringList names;
        // The file model is a tree of folders, so rows are counted beneath the view's root, the
        // folder being shown.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names.append(view->model()->index(row, 0, root).data().toString());
        // Sorted, so that the comparison does not depend on the order the view uses.
        names.sort();
        return names;
    };
    // The model fills its folder in the background, hence the wait. When the time runs out, the
    // names present are returned all the same, and the caller's comparison then shows what
    // differs.
    testing::waitFor([&] { return listed() == expected; }, 3000);
    return listed();
}

// Choosing the second type as a person does: the type box takes the Down key.
void chooseSecondType(QFileDialog* dialog) {
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    // One press of Down reaches the second type only from the first.
    ASSERT_EQ(types->currentIndex(), 0);
    types->setFocus();
    // A key makes the box report a choice by the user, which setCurrentIndex called from code does
    // not do in full: it leaves out the activated signal.
    QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(types->currentIndex(), 1);
}

// The type box shows the filter's own names; under "All Files (*.*)" a file without an
// extension is listed too, and in the save dialog the typed name keeps its extension.
TEST_F(QtFileDialog, TheCatchAllTypeShowsStarDotStarAndMatchesEveryFile) {
    // One file of the first type, one with another extension and one with none. Each stream is a
    // temporary, so the file is written and closed before the next begins.
    for (const char* name : {"a.tlk", "b.txt", "notes"})
        std::ofstream(inFolder(name)) << "x";
    const QStringList expectedTypes{QStringLiteral("Duskmarch TLK Files (*.tlk)"),
                                    QStringLiteral("All Files (*.*)")};
    for (const FileDialogMode mode : {FileDialogMode::Open, FileDialogMode::Save}) {
        SCOPED_TRACE(mode == FileDialogMode::Open ? "open" : "save");
        QStringList underFirst;
        QStringList underSecond;
        QString nameAfterSwitch;
        // Set anew in each pass because it fills that pass's local variables; choose calls it once
        // the dialog stands in the folder and before it is answered.
        inside = [&](QFileDialog* dialog) {
            underFirst = listedOnceLoaded(dialog, {QStringLiteral("a.tlk")});
            auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameBox, nullptr);
            // A name with the first type's extension, typed before the type changes, so that a
            // switch which rewrites extensions would show.
            nameBox->setText(QStringLiteral("kept.tlk"));
            chooseSecondType(dialog);
            nameAfterSwitch = nameBox->text();
            underSecond =
                listedOnceLoaded(dialog, {QStringLiteral("a.tlk"), QStringLiteral("b.txt"),
                                          QStringLiteral("notes")});
        };
        // No kept.tlk exists in the folder, so saving asks no overwrite question and no further
        // answer is needed.
        EXPECT_EQ(choose(mode, QStringLiteral("kept.tlk")), inFolder("kept.tlk"));
        EXPECT_EQ(shown, expectedTypes);
        EXPECT_EQ(underFirst, QStringList{QStringLiteral("a.tlk")});
        EXPECT_EQ(underSecond, (QStringList{QStringLiteral("a.tlk"), QStringLiteral("b.txt"),
                                            QStringLiteral("notes")}));
        EXPECT_EQ(nameAfterSwitch, QStringLiteral("kept.tlk"));
    }
}

// choose passes "tlk" as the default extension. "dialogue" becomes "dialogue.tlk", while
// "dialogue.bak" has an extension and stays as it is.
TEST_F(QtFileDialog, ATypedNameWithoutExtensionGetsTheDefaultOne) {
    EXPECT_EQ(choose(FileDialogMode::Save, QStringLiteral("dialogue")), inFolder("dialogue.tlk"));
    EXPECT_EQ(choose(FileDialogMode::Save, QStringLiteral("dialogue.bak")),
              inFolder("dialogue.bak"));
    EXPECT_EQ(choose(FileDialogMode::Open, QStringLiteral("caf\u00E9")),
              inFolder("caf\xC3\xA9.tlk"))
        << "paths come back as the file system's bytes";
}

TEST_F(QtFileDialog, SaveAsksBeforeReplacingAFile) {
    // The file has to be there already, or there would be nothing to ask about.
    std::ofstream(inFolder("old.tlk")) << "x";
    bool asked = false;
    EXPECT_EQ(choose(FileDialogMode::Save, QStringLiteral("old.tlk"),
                     [&](QWidget* box) {
                         // Recorded apart from the path, because the same path would come back if
                         // no question had been asked.
                         asked = true;
                         answerMessageBox(box, AnswerYes);
                     }),
              inFolder("old.tlk"));
    EXPECT_TRUE(asked);
}

TEST_F(QtFileDialog, PathsLongerThan255BytesComeBackWhole) {
    QString deep = folder.path();
    // Six folders of 60 letters each: every name is short enough for a file system, while together
    // with their slashes they add 366 characters to the path.
    for (int i = 0; i < 6; ++i)
        deep += QStringLiteral("/") + QString(60, QChar(u'a' + i));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString typed = deep + QStringLiteral("/table.tlk");
    // Confirms that the path really is beyond 255 before the dialog is tried with it.
    ASSERT_GT(typed.size(), 300);
    // The typed path is absolute, so it is taken as it stands and not looked for under the
    // dialog's folder.
    EXPECT_EQ(choose(FileDialogMode::Open, typed), typed.toStdString());
}

// An empty name makes choose reject the dialog, and that has to give no value at all rather than
// an empty path.
TEST_F(QtFileDialog, CancelAnswersNothing) {
    EXPECT_EQ(choose(FileDialogMode::Open, QString()), std::nullopt);
}

// Passes two folders to the dialog and reads its history while it is open, for opening and for
// saving.
TEST(QtFileDialogHistory, OffersTheFoldersGivenToGoBackTo) {
    QTemporaryDir one;
    QTemporaryDir two;
    ASSERT_TRUE(one.isValid() && two.isValid());
    for (const FileDialogMode mode : {FileDialogMode::Open, FileDialogMode::Save}) {
        RecordingDialog dialog(MainLayout);
        QStringList history;
        dialog.onButton = [&](RecordingDialog& d, int) {
            // The answer is dropped on purpose: the dialog is rejected, and only its history
            // matters here.
            static_cast<void>(
                d.fileDialog(mode, "tlk", Filter,
                             {{}, {}, {one.path().toStdString(), two.path().toStdString()}}));
        };
        runDialog(dialog, [&](QWidget* window) {
            whenActive(isFileDialog(), [&](QWidget* w) {
                // Copied out before reject, so that it can be checked after the dialog has closed.
                history = qobject_cast<QFileDialog*>(w)->history();
                qobject_cast<QDialog*>(w)->reject();
            });
            clickButton(window, OpenButton);
        });
        // Looks for each folder by itself, so further entries in the history or another order do
        // no harm; on failure the whole history is printed.
        EXPECT_TRUE(history.contains(one.path())) << history.join(", ").toStdString();
        EXPECT_TRUE(history.contains(two.path())) << history.join(", ").toStdString();
    }
}

} // namespace
} // namespace parley::shell
