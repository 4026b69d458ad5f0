#include "tests/support/gui_harness.h"

#include "shell/dialog.h"
#include "shell/events.h"
#include "shell/qt/dialog_widget.h"
#include "shell/qt/qt_dialog_window.h"
#include "shell/qt/qt_windowing.h"
#include "shell/qt/window_menu.h"
#include "shell/windowing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace parley::testing {
namespace {

using Clock = std::chrono::steady_clock;

QDialog* asDialog(QWidget* widget) {
    return qobject_cast<QDialog*>(widget);
}

// The polls of whenActive(), whenPopupMenu() and runDialog() that have not answered yet.
std::vector<QPointer<QTimer>>& pendingWatches() {
    static std::vector<QPointer<QTimer>> watches;
    return watches;
}

void forgetWatch(QTimer* poll) {
    auto& watches = pendingWatches();
    std::erase_if(watches, [poll](const QPointer<QTimer>& p) { return p.isNull() || p == poll; });
    poll->stop();
    poll->deleteLater();
}

// A watch must not outlive its test: it would answer, or fail, in the next one. One still
// waiting when its test ends means the window never came and its answer's checks never ran.
void cancelPendingWatches() {
    for (const QPointer<QTimer>& poll : std::exchange(pendingWatches(), {})) {
        if (poll.isNull())
            continue;
        ADD_FAILURE() << "the test ended before a window it waited for became active; "
                         "its answer never ran";
        forgetWatch(poll);
    }
}

// Ends a modal window on a failure path: a dialog with done(ClosedByHarness), anything else
// by hiding it.
void closeModal(QWidget* modal) {
    if (QDialog* d = asDialog(modal))
        d->done(ClosedByHarness);
    else
        modal->hide();
}

// The window a watch may answer now, or nullptr: the active modal window once it is visible
// and the active window, or the open popup once it is visible.
using ReadyWindow = QWidget* (*)();

QWidget* readyModal() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isVisible() && QApplication::activeWindow() == modal
               ? modal
               : nullptr;
}

QWidget* readyPopup() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup != nullptr && popup->isVisible() ? popup : nullptr;
}

// Polls `ready` until it gives a window that `match` accepts, then runs `answer` on it. Past
// timeoutMs: ADD_FAILURE, naming `what`, and close every modal window. Pending until then.
QTimer* startWatch(ReadyWindow ready, const char* what, std::function<bool(QWidget*)> match,
                   std::function<void(QWidget*)> answer, int timeoutMs) {
    auto* poll = new QTimer();
    poll->setInterval(10);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QObject::connect(
        poll, &QTimer::timeout, poll,
        [poll, ready, what, deadline, timeoutMs, match = std::move(match),
         answer = std::move(answer)] {
            QWidget* window = ready();
            if (window != nullptr && match(window)) {
                forgetWatch(poll);
                answer(window);
                return;
            }
            if (Clock::now() > deadline) {
                forgetWatch(poll);
                QWidget* modal = QApplication::activeModalWidget();
                ADD_FAILURE() << "the expected " << what << " did not become active within "
                              << timeoutMs << " ms (active modal: "
                              << (modal ? modal->objectName().toStdString() : std::string("none"))
                              << ")";
                closeAllModals();
            }
        });
    pendingWatches().emplace_back(poll);
    poll->start();
    return poll;
}

// Ends the process when one test runs past its deadline with the event loop blocked, where
// no timer can fire any more. The deadline is set by a GoogleTest listener per test.
class HardWatchdog final : public ::testing::EmptyTestEventListener {
public:
    explicit HardWatchdog(int limitSeconds) : limit_(limitSeconds), thread_([this] { watch(); }) {}

    ~HardWatchdog() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard lock(mutex_);
        deadline_ = Clock::now() + std::chrono::seconds(limit_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
    }

    // Listeners hear of a test's end in reverse order: this runs before the result is printed.
    void OnTestEnd(const ::testing::TestInfo&) override {
        cancelPendingWatches();
        std::lock_guard lock(mutex_);
        deadline_ = Clock::time_point::max();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            if (!stopping_ && Clock::now() > deadline_) {
                std::fprintf(stderr, "\nhard watchdog: %s ran longer than %d s; ending the run\n",
                             name_.c_str(), limit_);
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    int limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Clock::time_point deadline_ = Clock::time_point::max();
    std::string name_;
    std::thread thread_;
};

// After every test, no top-level widget may be left behind: the leak checker does not see
// widgets that Qt still owns. A leftover fails the whole run, naming the test.
class LeftoverWidgetCheck final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (noTopLevelWidgetsLeft())
            return;
        std::fprintf(stderr, "top-level widgets left behind by %s.%s\n", info.test_suite_name(),
                     info.name());
        failed_ = true;
    }

    [[nodiscard]] bool failed() const noexcept { return failed_; }

private:
    bool failed_ = false;
};

} // namespace

int runGuiTests(int argc, char** argv, int hardLimitSeconds) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    shell::qt::QtWindowing windowing;
    shell::Windowing::install(&windowing);

    // The harness's own tests shorten the limit to see the watchdog end a blocked test.
    bool limitGiven = false;
    const int limitOverride =
        qEnvironmentVariableIntValue("PARLEY_HARD_WATCHDOG_SECONDS", &limitGiven);
    if (limitGiven && limitOverride > 0)
        hardLimitSeconds = limitOverride;
    auto* watchdog = new HardWatchdog(hardLimitSeconds);
    ::testing::UnitTest::GetInstance()->listeners().Append(watchdog); // owned by GoogleTest
    LeftoverWidgetCheck leftovers;
    ::testing::UnitTest::GetInstance()->listeners().Append(&leftovers);
    int result = RUN_ALL_TESTS();
    ::testing::UnitTest::GetInstance()->listeners().Release(&leftovers);
    delete ::testing::UnitTest::GetInstance()->listeners().Release(watchdog);
    if (leftovers.failed() && result == 0)
        result = 1;
    shell::Windowing::install(nullptr);
    return result;
}

QWidget* control(QWidget* window, int id) {
    if (window == nullptr)
        return nullptr;
    return window->findChild<QWidget*>(QStringLiteral("control-%1").arg(id));
}

void clickButton(QWidget* window, int id) {
    auto* button = control<QPushButton>(window, id);
    ASSERT_NE(button, nullptr) << "no push button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void activate(QWidget* window) {
    ASSERT_NE(window, nullptr);
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    ASSERT_TRUE(waitFor([window] { return QApplication::activeWindow() == window; }, 2000))
        << "the window did not become active";
}

void pressKey(QWidget* window, QWidget* focused, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    ASSERT_NE(focused, nullptr);
    activate(window);
    focused->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([focused] { return QApplication::focusWidget() == focused; }, 2000))
        << "the control did not take the focus";
    QTest::keyClick(focused, key, modifiers);
}

QMenu* windowMenu(QWidget* window) {
    if (window == nullptr)
        return nullptr;
    return window->findChild<QMenu*>(QString::fromLatin1(shell::qt::WindowMenu::ObjectName));
}

std::function<bool(QWidget*)> isLayout(int layoutId) {
    const QString name = QStringLiteral("layout-%1").arg(layoutId);
    return [name](QWidget* w) { return w != nullptr && w->objectName() == name; };
}

std::function<bool(QWidget*)> isMessageBox() {
    return [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; };
}

std::function<bool(QWidget*)> isFileDialog() {
    return [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; };
}

void whenActive(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> answer,
                int timeoutMs) {
    (void)startWatch(readyModal, "modal window", std::move(match), std::move(answer), timeoutMs);
}

void whenPopupMenu(std::function<void(QMenu*)> answer, int timeoutMs) {
    (void)startWatch(
        readyPopup, "popup menu", [](QWidget* w) { return qobject_cast<QMenu*>(w) != nullptr; },
        [answer = std::move(answer)](QWidget* w) { answer(qobject_cast<QMenu*>(w)); }, timeoutMs);
}

int runDialog(shell::Dialog& dialog, const std::function<void(QWidget*)>& body, int timeoutMs) {
    QTimer softWatchdog;
    softWatchdog.setSingleShot(true);
    QObject::connect(&softWatchdog, &QTimer::timeout, [timeoutMs] {
        ADD_FAILURE() << "soft watchdog: the dialog still ran after " << timeoutMs << " ms";
        closeAllModals();
    });
    softWatchdog.start(timeoutMs);

    bool bodyRan = false;
    const QPointer<QTimer> watch = startWatch(
        readyModal, "modal window", [&dialog](QWidget* w) { return w == dialogWidget(dialog); },
        [&dialog, &body, &bodyRan](QWidget* w) {
            const QPointer<QWidget> window = w;
            bodyRan = true;
            body(w);
            if (window.isNull() || !window->isVisible())
                return;
            // Whatever the body left open above the dialog goes first, innermost first.
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (modal == window)
                    break;
                ADD_FAILURE() << "a window was still open above the dialog after the test body";
                closeModal(modal);
            }
            // The dialog's own cancel path, as Esc would; a dialog that refuses is ended.
            if (!window.isNull() && window->isVisible())
                dialog.handleCancel();
            if (!window.isNull() && window->isVisible())
                if (QDialog* d = asDialog(window))
                    d->done(shell::IdCancel);
        },
        timeoutMs);

    const int code = dialog.runModal();
    softWatchdog.stop();
    if (!watch.isNull())
        forgetWatch(watch);
    if (!bodyRan)
        ADD_FAILURE() << "the dialog ended before it became active; the test body did not run";
    return code;
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    return QTest::qWaitFor(pred, timeoutMs);
}

void answerFileDialog(QWidget* fileDialog, const QString& path) {
    auto* edit = fileDialog != nullptr
                     ? fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                     : nullptr;
    if (edit == nullptr) {
        ADD_FAILURE() << "answerFileDialog: no file name box";
        closeAllModals();
        return;
    }
    edit->setText(path);
    // accept() is protected on QFileDialog; through QDialog it runs the file dialog's own.
    asDialog(fileDialog)->accept();
}

QStringList fileTypesShown(QWidget* fileDialog) {
    auto* types = fileDialog != nullptr
                      ? fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))
                      : nullptr;
    if (types == nullptr) {
        ADD_FAILURE() << "fileTypesShown: no file type box";
        return {};
    }
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown.append(types->itemText(i));
    return shown;
}

void answerMessageBox(QWidget* messageBox, int answer) {
    auto* box = qobject_cast<QMessageBox*>(messageBox);
    if (box == nullptr) {
        ADD_FAILURE() << "answerMessageBox: not a message box";
        closeAllModals();
        return;
    }
    QMessageBox::StandardButton which = QMessageBox::NoButton;
    switch (answer) {
    case shell::AnswerOk:
        which = QMessageBox::Ok;
        break;
    case shell::AnswerYes:
        which = QMessageBox::Yes;
        break;
    case shell::AnswerNo:
        which = QMessageBox::No;
        break;
    default:
        break;
    }
    QAbstractButton* button = which != QMessageBox::NoButton ? box->button(which) : nullptr;
    if (button == nullptr) {
        ADD_FAILURE() << "answerMessageBox: the box has no button for answer " << answer;
        box->done(ClosedByHarness);
        return;
    }
    button->click();
}

QString messageBoxText(QWidget* messageBox) {
    auto* box = qobject_cast<QMessageBox*>(messageBox);
    return box != nullptr ? box->text() : QString();
}

void closeAllModals() {
    // Bounded: a window that refuses to go must not keep this loop alive.
    for (int i = 0; i < 64; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        closeModal(modal);
    }
}

bool noTopLevelWidgetsLeft() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    bool none = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        std::fprintf(stderr, "top-level widget left: %s \"%s\"%s\n", w->metaObject()->className(),
                     qPrintable(w->objectName()), w->isVisible() ? " (visible)" : "");
        none = false;
    }
    return none;
}

} // namespace parley::testing
