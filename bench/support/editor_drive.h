#pragma once

// Driving the real main window in a benchmark: answering its file dialog and nested prompts,
// waiting for its paints and titles, reading the process's memory.

#include "bench/support/event_wait.h"
#include "editor/entry_edit_dialog.h"
#include "editor/entry_number_dialog.h"
#include "editor/main_dialog.h"
#include "shell/qt/qt_dialog_window.h"
#include "tests/support/paint_counter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace parley::bench {

inline constexpr int GiveUpMs = 60000;

// A line of /proc/self/status in KiB ("VmRSS:" now, "VmHWM:" the peak), or -1.
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = field;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// The window's control with the layout's id `id`, or null.
inline QWidget* control(QWidget* window, int id) {
    return window->findChild<QWidget*>(QStringLiteral("control-%1").arg(id));
}

inline QWidget* windowOf(const editor::MainDialog& dialog) {
    return shell::qt::dialogWidget(dialog);
}

inline QAbstractItemView* listOf(QWidget* window) {
    return window->findChild<QAbstractItemView*>(
        QStringLiteral("control-%1").arg(editor::EntryListId));
}

// Handles events until `done` holds; false when it never did.
inline bool waitUntil(const std::function<bool()>& done) {
    return processUntil(done, GiveUpMs, QEventLoop::WaitForMoreEvents, 5);
}

// Counts the paints of one widget: the tests' own counter.
using PaintWatch = testing::PaintCounter;

// Answers the next open-file dialog with `path` (nullopt: cancels it). Calls `accepted` right
// before it lets the dialog go, which is where an Open's own work begins: as Return does.
inline void answerNextFileDialog(std::optional<std::string> path, std::function<void()> accepted) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, path, accepted] {
        auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (fileDialog == nullptr || QApplication::activeWindow() != fileDialog)
            return;
        poll->stop();
        poll->deleteLater();
        auto* dialog = static_cast<QDialog*>(fileDialog);
        if (!path) {
            dialog->reject();
            return;
        }
        if (auto* name = fileDialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(*path));
        accepted();
        dialog->accept();
    });
    poll->start();
}

// Runs Open on `path`; answers the milliseconds from the dialog's answer to the normal title
// with the list painted after the load, or a negative value on failure.
inline double timedOpen(editor::MainDialog& dialog, const std::string& path) {
    QWidget* window = windowOf(dialog);
    QAbstractItemView* list = listOf(window);
    PaintWatch watch(list->viewport());
    QElapsedTimer clock;
    answerNextFileDialog(path, [&clock] { clock.start(); });
    dialog.openCommand();
    const int paintsAfterLoad = watch.paints;
    const QString normal = QString::fromStdString(dialog.normalTitle());
    if (!clock.isValid() || dialog.currentPath() != path)
        return -1.0;
    if (!waitUntil(
            [&] { return window->windowTitle() == normal && watch.paints > paintsAfterLoad; }))
        return -1.0;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Runs Open and cancels its dialog, then waits for the list to paint: the empty editor, with
// the file dialog's own memory counted as after a real Open.
inline bool cancelledOpen(editor::MainDialog& dialog) {
    QAbstractItemView* list = listOf(windowOf(dialog));
    answerNextFileDialog(std::nullopt, [] {});
    dialog.openCommand();
    PaintWatch watch(list->viewport());
    list->viewport()->update();
    return waitUntil([&] { return watch.paints > 0; });
}

// While it lives, answers each nested dialog as soon as it runs: the number prompt with
// `number`, the entry editor with OK, the question with Yes.
class Answerer {
public:
    explicit Answerer(std::uint32_t number) : number_(QString::number(number)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }

private:
    static void click(QWidget* window, int id) {
        if (auto* button = qobject_cast<QAbstractButton*>(control(window, id)))
            button->click();
    }
    static QString layoutName(int layoutId) { return QStringLiteral("layout-%1").arg(layoutId); }

    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
        } else if (modal->objectName() == layoutName(editor::EntryNumberLayout)) {
            if (auto* field = qobject_cast<QLineEdit*>(control(modal, editor::EntryNumberBoxId)))
                field->setText(number_);
            click(modal, editor::EntryNumberOkId);
        } else if (modal->objectName() == layoutName(editor::EntryEditLayout)) {
            click(modal, editor::EntryEditOkId);
        }
    }

    QString number_;
    QTimer timer_;
};

} // namespace parley::bench
