/*
 * Plays the window system so that dialogs run in a test without a screen. FakeShell::run starts
 * the main dialog; its window is made by createDialogWindow, and exec leads into runWindow, where
 * the test's body acts on it. Dialogs opened meanwhile take the same path but are driven by
 * answers queued beforehand. FakeWindow turns clicks, typing, keys and timers into calls of the
 * dialog's handlers and keeps what the dialog sets as plain data, while RecordingListControl holds
 * the rows and logs the changes asked of it. Message boxes and file dialogs use queued answers
 * too.
 */
#include "tests/support/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace parley::testing {

using shell::Dialog;
using shell::ListColumns;

// ---- RecordingListControl ----

void RecordingListControl::insertColumn(int index, std::string_view heading, int widthPixels) {
    // The index is logged as given, before clamping: with 2 columns, a request for 9 logs 9 and
    // appends at 2.
    log.push_back("insertColumn " + std::to_string(index) + " " + std::string(heading));
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, columnCount()));
    columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(at),
                    {std::string(heading), widthPixels});
}

void RecordingListControl::deleteColumn(int index) {
    log.push_back("deleteColumn " + std::to_string(index));
    if (index < 0 || index >= columnCount())
        return;
    columns_.erase(columns_.begin() + index);
    // Bits below the index stay and the higher ones move down by one. Deleting column 1 from a
    // fromSource of 0b1101 gives a below of 1, keeps bit 0 and turns bits 2 and 3 into 1 and 2, so
    // 0b0111.
    const auto below = static_cast<unsigned>((1U << index) - 1);
    for (Row& row : rows_) {
        for (int column = index; column + 1 < MaxColumns; ++column)
            row.held[static_cast<std::size_t>(column)] =
                std::move(row.held[static_cast<std::size_t>(column + 1)]);
        // Nothing moves into the last slot, and an optional that was moved from still counts as
        // filled, so it is emptied here.
        row.held[MaxColumns - 1].reset();
        row.fromSource =
            static_cast<ListColumns>((row.fromSource & below) | ((row.fromSource >> 1) & ~below));
    }
}

std::string RecordingListControl::cellNote(int row, int column) const {
    // The note is asked of the source even for a cell whose text is held here, since fromSource
    // concerns only the text.
    if (source_ == nullptr || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return std::string(source_->cellNote(row, column));
}

void RecordingListControl::setCellSource(const shell::ListCellSource* source) {
    log.emplace_back(source != nullptr ? "setCellSource" : "setCellSource none");
    // Only the pointer is kept and cells are read through it later, so the source must outlive its
    // use here.
    source_ = source;
}

void RecordingListControl::deleteAllRows() {
    log.emplace_back("deleteAllRows");
    rows_.clear();
    selected_ = -1;
}

int RecordingListControl::insertRow(int index, std::string_view firstCell) {
    const int at = std::clamp(index, 0, rowCount());
    log.push_back("insertRow " + std::to_string(at));
    Row row;
    row.held[0] = std::string(firstCell);
    rows_.insert(rows_.begin() + at, std::move(row));
    // The selection follows its row, not its number: with row 2 selected, inserting at 2 makes it
    // 3. With nothing selected, -1 is below every position and stays.
    if (selected_ >= at)
        ++selected_;
    return at;
}

int RecordingListControl::insertSourceRows(int index, int count, ListColumns columns) {
    const int at = std::clamp(index, 0, rowCount());
    log.push_back("insertSourceRows " + std::to_string(at) + " " + std::to_string(count));
    // A negative count must not reach the cast below, which would make it a huge size.
    if (count <= 0)
        return at;
    Row row;
    row.fromSource = columns;
    rows_.insert(rows_.begin() + at, static_cast<std::size_t>(count), row);
    if (selected_ >= at)
        selected_ += count;
    return at;
}

void RecordingListControl::setCellText(int row, int column, std::string_view text) {
    log.push_back("setCellText " + std::to_string(row) + " " + std::to_string(column));
    // The bound is MaxColumns, the slots a row has, and not the columns inserted so far.
    if (row < 0 || row >= rowCount() || column < 0 || column >= MaxColumns)
        return;
    Row& cells = rows_[static_cast<std::size_t>(row)];
    cells.held[static_cast<std::size_t>(column)] = std::string(text);
    // The given text takes the cell over from the source; with the bit still set, cellText would
    // go on asking the source.
    cells.fromSource = static_cast<ListColumns>(cells.fromSource & ~(1U << column));
}

void RecordingListControl::showSourceCells(int row, ListColumns columns) {
    log.push_back("showSourceCells " + std::to_string(row));
    if (row < 0 || row >= rowCount())
        return;
    Row& cells = rows_[static_cast<std::size_t>(row)];
    // Marks are added to those already there, and cells outside the mask keep the text they hold.
    cells.fromSource = static_cast<ListColumns>(cells.fromSource | columns);
    for (int column = 0; column < MaxColumns; ++column)
        if ((columns & (1U << column)) != 0)
            cells.held[static_cast<std::size_t>(column)].reset();
}

void RecordingListControl::deleteRow(int index) {
    log.push_back("deleteRow " + std::to_string(index));
    if (index < 0 || index >= rowCount())
        return;
    rows_.erase(rows_.begin() + index);
    // Deleting the selected row leaves nothing selected rather than passing the selection to a
    // neighbour; one further down moves up with its row.
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
}

void RecordingListControl::selectRow(int row) {
    log.push_back("selectRow " + std::to_string(row));
    if (row >= 0 && row < rowCount())
        selected_ = row;
}

// At most one row is selected, so a search from -1 finds it and the next one ends: with row 4
// selected, -1 gives 4 and 4 gives -1.
int RecordingListControl::nextSelectedRow(int from) const {
    return selected_ > from ? selected_ : -1;
}

std::string RecordingListControl::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= MaxColumns)
        return {};
    const Row& cells = rows_[static_cast<std::size_t>(row)];
    // Source cells are fetched on every call, with the row's present number, so they follow
    // changes in the source. Without a source they read as empty.
    if ((cells.fromSource & (1U << column)) != 0)
        return source_ != nullptr ? std::string(source_->cellText(row, column)) : std::string();
    return cells.held[static_cast<std::size_t>(column)].value_or(std::string());
}

std::string RecordingListControl::columnHeading(int column) const {
    return column >= 0 && column < columnCount()
               ? columns_[static_cast<std::size_t>(column)].heading
               : std::string();
}

void RecordingListControl::setColumnWidth(int column, int widthPixels) {
    log.push_back("setColumnWidth " + std::to_string(column) + " " + std::to_string(widthPixels));
    // The whole entry is replaced, so the heading is carried over; the final true is what
    // columnWidthSetByHand looks for.
    if (column >= 0 && column < columnCount())
        columns_[static_cast<std::size_t>(column)] = {
            columns_[static_cast<std::size_t>(column)].heading, widthPixels, true};
}

std::optional<int> RecordingListControl::columnWidthSetByHand(int column) const {
    if (column < 0 || column >= columnCount() || !columns_[static_cast<std::size_t>(column)].byHand)
        return std::nullopt;
    return columns_[static_cast<std::size_t>(column)].width;
}

int RecordingListControl::columnWidth(int column) const {
    return column >= 0 && column < columnCount() ? columns_[static_cast<std::size_t>(column)].width
                                                 : 0;
}

// Empty cells keep their separators, so "a", "" and "c" give "a||c". Held and source cells both
// appear, as the text comes from cellText.
std::vector<std::string> RecordingListControl::rowTexts() const {
    std::vector<std::string> texts;
    for (int row = 0; row < rowCount(); ++row) {
        std::string text;
        for (int column = 0; column < columnCount(); ++column)
            text += (column > 0 ? "|" : "") + cellText(row, column);
        texts.push_back(std::move(text));
    }
    return texts;
}

// ---- FakeWindow ----

FakeWindow::FakeWindow(FakeShell& shell, Dialog& dialog, const resources::DialogLayout& layout)
    : shell_(shell), dialog_(dialog), layout_(layout), title_(layout.caption) {
    for (const resources::ControlLayout& control : layout.controls) {
        // A list gets a recording control instead of a text. A control with NoControlId cannot be
        // told apart by its number, so its text is not kept.
        if (control.kind == resources::ControlKind::ListView)
            lists_[control.id] = std::make_unique<RecordingListControl>();
        else if (control.id != resources::NoControlId && !control.text.empty())
            texts_[control.id] = std::string(control.text);
        if ((control.style & resources::Visible) == 0)
            hidden_.insert(control.id);
    }
}

void FakeWindow::click(int controlId) {
    dialog_.handleCommand(controlId, shell::Notification::Clicked);
}

void FakeWindow::doubleClick(int controlId) {
    dialog_.handleCommand(controlId, shell::Notification::DoubleClicked);
}

// The text is stored before the dialog is told, so its handler already reads the new one through
// controlText. Only controls in watched_ report the change, and setControlText, the program's own
// way in, reports none.
void FakeWindow::type(int controlId, std::string_view text) {
    texts_[controlId] = std::string(text);
    if (watched_.contains(controlId))
        dialog_.handleCommand(controlId, shell::Notification::Changed);
}

void FakeWindow::cancel() {
    dialog_.handleCancel();
}

// Menu items are tried before shortcuts. An item's key is what follows the tab in its text and
// must match exactly: "&Find\tCtrl+F" answers to "Ctrl+F". Greyed and hidden items are passed
// over, so a shortcut with the same keys can still answer.
bool FakeWindow::pressKey(std::string_view keys) {
    for (const auto& [command, item] : menu_) {
        const std::size_t tab = item.text.find('\t');
        if (item.enabled && item.shown && tab != std::string::npos &&
            item.text.substr(tab + 1) == keys) {
            // The dialog's handler may change the menu, so the loop must not go on after this
            // call.
            chooseMenuItem(command);
            return true;
        }
    }
    const auto shortcut = shortcuts_.find(keys);
    if (shortcut == shortcuts_.end())
        return false;
    click(shortcut->second);
    return true;
}

void FakeWindow::chooseMenuItem(unsigned command) {
    if (auto item = menu_.find(command); item != menu_.end()) {
        EXPECT_TRUE(item->second.enabled) << "a greyed item was chosen: " << item->second.text;
        EXPECT_TRUE(item->second.shown) << "a hidden item was chosen: " << item->second.text;
        if (!item->second.enabled)
            return;
        // The mark flips before the dialog hears of the command, so the menu shows the new state
        // while the handler runs. An item with MenuCheck::None has no mark to flip.
        if (item->second.check == shell::MenuCheck::Checked)
            item->second.check = shell::MenuCheck::Unchecked;
        else if (item->second.check == shell::MenuCheck::Unchecked)
            item->second.check = shell::MenuCheck::Checked;
    }
    // A command without an item in the menu is sent as well.
    dialog_.handleSystemCommand({command});
}

// Time plays no part: a started timer fires when the test asks, and stays started, so it can fire
// again.
bool FakeWindow::fireTimer(int timerId) {
    if (!timers_.contains(timerId))
        return false;
    dialog_.handleTimer({timerId});
    return true;
}

RecordingListControl* FakeWindow::list(int id) {
    const auto found = lists_.find(id);
    return found != lists_.end() ? found->second.get() : nullptr;
}

const FakeWindow::MenuItem* FakeWindow::menuItem(unsigned command) const {
    const auto found = menu_.find(command);
    return found != menu_.end() ? &found->second : nullptr;
}

unsigned FakeWindow::timerDelay(int timerId) const {
    const auto found = timers_.find(timerId);
    return found != timers_.end() ? found->second : 0;
}

void FakeWindow::focusFirstControl() {
    shell_.calls.emplace_back("focus");
}

int FakeWindow::exec() {
    shell_.calls.emplace_back("exec");
    return shell_.runWindow(*this);
}

// Only marks the window; runWindow looks at the mark between its steps and returns the code.
void FakeWindow::end(int code) {
    shell_.calls.push_back("end " + std::to_string(code));
    ended_ = true;
    code_ = code;
}

std::string FakeWindow::controlText(int id) const {
    const auto found = texts_.find(id);
    return found != texts_.end() ? found->second : std::string();
}

void FakeWindow::setControlText(int id, std::string_view text) {
    texts_[id] = std::string(text);
}

void FakeWindow::setTitle(std::string_view title) {
    title_ = title;
    // Holds the titles set later, in order, but not the caption the window starts with.
    titles_.push_back(title_);
}

void FakeWindow::showControl(int id, bool show) {
    // A list's log shows when it was hidden, among its own operations.
    if (RecordingListControl* shown = list(id))
        shown->log.emplace_back(show ? "show" : "hide");
    if (show)
        hidden_.erase(id);
    else
        hidden_.insert(id);
}

int FakeWindow::messageBox(std::string_view text, std::string_view caption, unsigned style,
                           std::string_view informativeText) {
    // Keeps the window's title as it is at this moment, since the dialog may change it afterwards.
    MessageSeen seen{std::string(text), std::string(caption), style, title_,
                     std::string(informativeText)};
    shell_.messages.push_back(seen);
    return shell_.nextMessageAnswer(seen);
}

void FakeWindow::startTimer(int timerId, unsigned milliseconds) {
    timers_[timerId] = milliseconds;
}

std::optional<std::string> FakeWindow::fileDialog(shell::FileDialogMode mode, std::string_view,
                                                  std::string_view, shell::FileDialogStart start) {
    shell_.fileDialogs.push_back(
        {mode, std::string(start.folder), std::string(start.fileName), start.history});
    return shell_.nextFileAnswer();
}

void FakeWindow::setControlChecked(int id, bool checked) {
    if (checked)
        checked_.insert(id);
    else
        checked_.erase(id);
}

void FakeWindow::addShortcut(std::string_view keys, int controlId) {
    shortcuts_.emplace(std::string(keys), controlId);
}

bool FakeWindow::hasSystemMenu() const {
    return (layout_.style & resources::SystemMenu) != 0;
}

void FakeWindow::appendSystemMenuItem(unsigned submenu, std::string_view text, unsigned command,
                                      shell::MenuCheck check) {
    // Items are keyed by command alone, so adding a command again, even in another submenu,
    // replaces the earlier item.
    menu_[command] = {std::string(text), submenu, true, check};
}

void FakeWindow::setSystemMenuItemEnabled(unsigned command, bool enabled) {
    if (auto item = menu_.find(command); item != menu_.end())
        item->second.enabled = enabled;
}

void FakeWindow::setSystemMenuItemChecked(unsigned command, bool checked) {
    if (auto item = menu_.find(command);
        item != menu_.end() && item->second.check != shell::MenuCheck::None)
        item->second.check = checked ? shell::MenuCheck::Checked : shell::MenuCheck::Unchecked;
}

void FakeWindow::setSystemMenuItemText(unsigned command, std::string_view text) {
    if (auto item = menu_.find(command); item != menu_.end())
        item->second.text = text;
}

void FakeWindow::setSystemMenuItemShown(unsigned command, bool shown) {
    if (auto item = menu_.find(command); item != menu_.end())
        item->second.shown = shown;
}

bool FakeWindow::setTextCodePage(unsigned windowsCodePage) {
    // 1251 is taken, for example, while 932 is refused and leaves the earlier code page in place.
    if (windowsCodePage < 1250 || windowsCodePage > 1258)
        return false;
    codePage_ = windowsCodePage;
    return true;
}

void FakeWindow::defaultSystemCommand(unsigned command) {
    shell_.calls.push_back("default system " + std::to_string(command));
    // Closing reaches the dialog as a cancel; other commands are only logged.
    if (command == shell::SystemCommandClose)
        dialog_.handleCancel();
}

// ---- FakeShell ----

namespace {
// The end code of a run the fake ended itself: no dialog of the program ends with it.
constexpr int EndedByFake = -1;
} // namespace

FakeShell::FakeShell() {
    shell::Windowing::install(this);
}

FakeShell::~FakeShell() {
    // A leftover answer means that an expected box or dialog never came, so it fails the test. The
    // pointer is withdrawn last, so that it does not outlive this object.
    EXPECT_TRUE(allAnswered()) << messageAnswers_.size() << " message, " << fileAnswers_.size()
                               << " file and " << dialogAnswers_.size()
                               << " dialog answers were never used";
    shell::Windowing::install(nullptr);
}

bool FakeShell::allAnswered() const noexcept {
    return messageAnswers_.empty() && fileAnswers_.empty() && dialogAnswers_.empty();
}

int FakeShell::run(Dialog& main, const std::function<void(FakeWindow&)>& body) {
    mainBody_ = body;
    // Must come before runModal, because runWindow recognises the main window by it.
    shell::Windowing::setMainDialog(&main);
    const int code = main.runModal();
    shell::Windowing::setMainDialog(nullptr);
    mainBody_ = nullptr;
    return code;
}

std::unique_ptr<shell::DialogWindow>
FakeShell::createDialogWindow(Dialog& dialog, const resources::DialogLayout& layout,
                              shell::DialogWindow*) {
    calls.push_back("create " + std::to_string(layout.id));
    return std::make_unique<FakeWindow>(*this, dialog, layout);
}

int FakeShell::runWindow(FakeWindow& window) {
    const bool isMain = &window.dialog() == shell::Windowing::mainDialog() && main_ == nullptr;
    if (isMain)
        main_ = &window;
    // The dialog may end itself in this call, so ended() is checked before a body or an answer
    // runs.
    window.dialog().handleShown();
    if (isMain) {
        if (!window.ended() && mainBody_)
            mainBody_(window);
        // The body may leave the main window open without failing the test; any other dialog must
        // be ended by its answer.
        if (!window.ended())
            window.dialog().endDialog(EndedByFake);
        main_ = nullptr;
        return window.code();
    }

    // Recorded even for a dialog that ended itself while being shown, which then uses up no
    // answer.
    dialogsRun.push_back(window.layoutId());
    if (window.ended())
        return window.code();
    // Only the front answer counts, so dialogs must come in the order queued. An unexpected one
    // fails the test and is cancelled, and the queue stays as it is.
    if (dialogAnswers_.empty() || dialogAnswers_.front().layoutId != window.layoutId()) {
        ADD_FAILURE() << "dialog " << window.layoutId() << " was not expected here";
        window.cancel();
    } else {
        const DialogAnswer answer = std::move(dialogAnswers_.front().answer);
        // Taken off the queue before it runs, because the answer may open another dialog, which
        // must find its own answer in front.
        dialogAnswers_.pop_front();
        answer(window);
    }
    if (!window.ended()) {
        ADD_FAILURE() << "dialog " << window.layoutId() << " still runs after its answer";
        window.dialog().endDialog(EndedByFake);
    }
    return window.code();
}

int FakeShell::nextMessageAnswer(const MessageSeen& seen) {
    if (messageAnswers_.empty()) {
        ADD_FAILURE() << "message box \"" << seen.caption << "\" was not expected: " << seen.text;
        // The failure is already noted; this answer only lets the program go on, with No to a
        // yes/no question and Ok otherwise.
        return seen.style == shell::MessageExclamationYesNo ? shell::AnswerNo : shell::AnswerOk;
    }
    const int answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

std::optional<std::string> FakeShell::nextFileAnswer() {
    if (fileAnswers_.empty()) {
        ADD_FAILURE() << "a file dialog was not expected";
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return answer;
}

} // namespace parley::testing
