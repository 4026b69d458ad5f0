/*
 * Drives the main window and its nested dialogs through real mouse and key events and compares the
 * list with the table behind it. A test calls run(), which empties the table, opens the window and
 * hands it to the test's body; there the body fills the table, schedules answers and triggers a
 * command. Answers come before the trigger, since a modal dialog can hold up the code that opened
 * it. Each answer records what the dialog showed in a Seen, makes its changes and then leaves the
 * dialog, so the Seen must outlive the handler.
 */
#include "tests/editor/entries/entries_fixture.h"

#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "tests/support/gui_harness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <utility>

namespace parley::editor::test {

using parley::testing::clickButton;
using parley::testing::control;

const char* leaveName(Leave how) {
    switch (how) {
    case Leave::OkButton:
        return "OkButton";
    case Leave::EnterKey:
        return "EnterKey";
    case Leave::CancelButton:
        return "CancelButton";
    case Leave::EscapeKey:
        return "EscapeKey";
    case Leave::CloseBox:
        return "CloseBox";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new way out lacks its name.
    return "?";
}

namespace {

// leave() presses OK by one id in the editor and in the number prompt alike.
static_assert(EntryEditOkId == EntryNumberOkId);

// Scrolling comes first because visualRect() is measured in viewport coordinates and gives no
// usable place for a row out of view. The point lies in column 0, and the mouse events must go to
// the viewport to match it.
QPoint rowCentre(QAbstractItemView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

// Falls back to the dialog when the focus is nowhere or in another window, so that a key press
// never lands outside the dialog being left.
QWidget* focusedIn(QWidget* dialog) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && dialog->isAncestorOf(focused) ? focused : dialog;
}

} // namespace

void clickRow(QWidget* mainWindow, int row) {
    QAbstractItemView* view = listView(mainWindow);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(view, row));
}

void doubleClickRow(QWidget* mainWindow, int row) {
    QAbstractItemView* view = listView(mainWindow);
    ASSERT_NE(view, nullptr);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowCentre(view, row));
}

void leave(QWidget* dialog, Leave how) {
    ASSERT_NE(dialog, nullptr);
    switch (how) {
    case Leave::OkButton:
        clickButton(dialog, EntryEditOkId);
        return;
    case Leave::EnterKey:
        // What Enter does depends on the focus: in the editor's text box it adds a line break,
        // from the name box it presses OK. Callers set the focus first.
        QTest::keyClick(focusedIn(dialog), Qt::Key_Return);
        return;
    case Leave::CancelButton:
        clickButton(dialog, EntryEditCancelId);
        return;
    case Leave::EscapeKey:
        QTest::keyClick(focusedIn(dialog), Qt::Key_Escape);
        return;
    // A widget that has no native window yet returns a null windowHandle(); closing the widget
    // itself covers that case.
    case Leave::CloseBox:
        // What the window manager does for the close box: a close request to the window.
        if (QWindow* window = dialog->windowHandle())
            window->close();
        else
            dialog->close();
        return;
    }
}

QPlainTextEdit* textBox(QWidget* editor) {
    return control<QPlainTextEdit>(editor, EntryTextBoxId);
}
QLineEdit* nameBox(QWidget* editor) {
    return control<QLineEdit>(editor, MiscNameBoxId);
}
QLineEdit* numberBox(QWidget* prompt) {
    return control<QLineEdit>(prompt, EntryNumberBoxId);
}
QAbstractItemView* listView(QWidget* mainWindow) {
    return control<QAbstractItemView>(mainWindow, EntryListId);
}

// Only byte 0 is set, so this relies on a default-made EntryRecord holding zeros everywhere else.
talktable::EntryRecord blankRecord() {
    talktable::EntryRecord record;
    record.bytes[0] = 7;
    return record;
}

// Latin-1 gives one byte for each character, so lengths in the box and lengths in bytes can be
// compared directly.
std::string boxBytes(const QString& text) {
    return text.toLatin1().toStdString();
}
// The length is passed along, so the view needs no closing zero and a zero byte inside it does not
// end the text.
QString boxText(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The handler runs later: it owns its copy of `typed` but holds `seen` by reference.
void answerNumberPrompt(Seen& seen, std::optional<QString> typed, Leave how) {
    parley::testing::whenActive(parley::testing::isLayout(EntryNumberLayout),
                                [&seen, typed = std::move(typed), how](QWidget* prompt) {
                                    seen.opened = true;
                                    seen.title = prompt->windowTitle().toStdString();
                                    QLineEdit* field = numberBox(prompt);
                                    ASSERT_NE(field, nullptr);
                                    seen.field = boxBytes(field->text());
                                    // No value leaves the preset in place, while an empty string
                                    // still clears the field.
                                    if (typed) {
                                        field->selectAll();
                                        // Backspace removes the selected preset, and the new
                                        // digits go in as key presses, so the field treats them
                                        // like a person's typing.
                                        QTest::keyClick(field, Qt::Key_Backspace);
                                        QTest::keyClicks(field, *typed);
                                    }
                                    leave(prompt, how);
                                });
}

// `edit` is captured by copy because the argument, often a temporary lambda, is gone when the
// handler runs.
void answerEditor(Seen& seen, Leave how, const std::function<void(QWidget*)>& edit) {
    parley::testing::whenActive(parley::testing::isLayout(EntryEditLayout),
                                [&seen, how, edit](QWidget* editor) {
                                    seen.opened = true;
                                    seen.title = editor->windowTitle().toStdString();
                                    ASSERT_NE(textBox(editor), nullptr);
                                    ASSERT_NE(nameBox(editor), nullptr);
                                    // Both boxes are read before edit() changes them, so Seen
                                    // holds what the editor opened with.
                                    seen.field = boxBytes(textBox(editor)->toPlainText());
                                    seen.name = boxBytes(nameBox(editor)->text());
                                    edit(editor);
                                    leave(editor, how);
                                });
}

void answerMessage(Seen& seen, int answer) {
    parley::testing::whenActive(parley::testing::isMessageBox(), [&seen, answer](QWidget* box) {
        seen.opened = true;
        seen.title = box->windowTitle().toStdString();
        seen.text = parley::testing::messageBoxText(box).toStdString();
        // okOnly stays false for a box that is no QMessageBox or that offers more than OK.
        if (auto* messageBox = qobject_cast<QMessageBox*>(box))
            seen.okOnly = messageBox->standardButtons() == QMessageBox::Ok;
        // Answering closes the box, so it has to come after everything has been read from it.
        parley::testing::answerMessageBox(box, answer);
    });
}

UnexpectedModals::UnexpectedModals(QWidget* mainWindow, std::function<bool(QWidget*)> allowed)
    : mainWindow_(mainWindow), allowed_(std::move(allowed)) {
    timer_.setInterval(5);
    // The handler keeps a pointer to this object, which is why the class can't be copied; the
    // timer is a member and so can't outlive it.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The timer goes on ticking inside a modal dialog's own event loop, so a dialog that
        // blocks the test is still found. The main window runs as a dialog itself and has to be
        // passed over.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == mainWindow_ || !modal->isVisible() || allowed_(modal))
            return;
        seen_ << (modal->objectName().isEmpty() ? QString(modal->metaObject()->className())
                                                : modal->objectName());
        // A message box without an escape button ignores a close request, so it gets an answer
        // instead.
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            parley::testing::answerMessageBox(box, parley::shell::AnswerNo);
        else
            modal->close();
    });
    timer_.start();
}

UnexpectedModals::~UnexpectedModals() {
    timer_.stop();
}

void MainWindowTest::TearDown() {
    EXPECT_TRUE(parley::testing::noTopLevelWidgetsLeft());
}

void MainWindowTest::run(const std::function<void(QWidget*)>& body) {
    // Each run starts from an empty table, as the window's first run does.
    table.removeAllEntries();
    parley::testing::runDialog(mainDialog, [&](QWidget* window) {
        body(window);
        // A failed ASSERT returns only from the body, so this line still ends the window and the
        // test doesn't hang.
        mainDialog.endDialog(0);
    });
}

void MainWindowTest::fill(std::uint32_t count) {
    // Counting starts at the present size, so i is the number of the entry just appended, and a
    // table that already has `count` entries gains none.
    for (std::uint32_t i = table.entryCount(); i < count; ++i) {
        table.appendBlankEntry();
        table.setMiscName(i, "name" + std::to_string(i));
        table.setEntryText(i, "text" + std::to_string(i));
    }
    mainDialog.entryList().rebuild();
}

int MainWindowTest::rowCount() {
    shell::ListControl* list = mainDialog.listControl(EntryListId);
    // No table has -1 entries, so a missing list fails the comparison instead of passing as an
    // empty one.
    return list != nullptr ? list->rowCount() : -1;
}

std::string MainWindowTest::cell(int row, int column) {
    shell::ListControl* list = mainDialog.listControl(EntryListId);
    return list != nullptr ? list->cellText(row, column) : std::string("<no list>");
}

void MainWindowTest::expectListMatchesTable() {
    // Checked first, so the loop asks for no row past the end. ASSERT stops at the first mismatch,
    // which keeps one shifted row from causing a failure for each row after it.
    ASSERT_EQ(rowCount(), static_cast<int>(table.entryCount()));
    for (std::uint32_t i = 0; i < table.entryCount(); ++i) {
        const int row = static_cast<int>(i);
        ASSERT_EQ(cell(row, 0), std::to_string(i));
        ASSERT_EQ(cell(row, 1), table.miscNameText(i)) << "row " << i;
        ASSERT_EQ(cell(row, 2), table.entryText(i)) << "row " << i;
    }
}

} // namespace parley::editor::test
