// A fresh editor process for bench_editor_fresh: it starts as the program does (the program's
// application object, its entry table built by static initialisation, then start-up), and is
// then driven by its mode:
//   startup         prints "ready" when the main window first paints, and ends there
//   empty           runs Open and cancels the file dialog; prints its memory
//   open FILE...    opens each file in turn; prints the first Open's time (the file dialog's
//                   answer to the normal title with the list painted) and the memory after
//                   the last
//   delete FILE     opens FILE, then deletes every entry (answered Yes); prints its memory
//   delete-forgotten FILE
//                   the same, then lets the history go (as the next Open does) before it
//                   prints: what the table itself gives back, without the Delete's undo step
// Memory lines: rss_kib (resident now) and peak_kib (the most resident so far).

#include "app/talk_table_app.h"
#include "bench/support/editor_drive.h"
#include "editor/main_dialog.h"
#include "shell/application.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using parley::editor::MainDialog;
namespace bench = parley::bench;

// Ends the process at the first paint of any window, once it has said so.
class FirstWindowPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget != nullptr && widget->isWindow()) {
            static const char ready[] = "ready\n";
            (void)::write(STDOUT_FILENO, ready, sizeof ready - 1);
            ::_exit(0);
        }
        return false;
    }
};

void printMemory() {
    std::printf("rss_kib %ld\npeak_kib %ld\n", bench::statusKiB("VmRSS:"),
                bench::statusKiB("VmHWM:"));
}

int drive(const std::string& mode, const std::vector<std::string>& files) {
    MainDialog* dialog = nullptr;
    if (!bench::waitUntil([&] {
            dialog =
                dynamic_cast<MainDialog*>(parley::shell::Application::instance()->mainWindow());
            return dialog != nullptr && bench::windowOf(*dialog) != nullptr &&
                   QApplication::activeWindow() == bench::windowOf(*dialog);
        }))
        return 1;
    int status = 0;
    if (mode == "empty") {
        status = bench::cancelledOpen(*dialog) ? 0 : 1;
    } else if (mode == "open" && !files.empty()) {
        for (std::size_t i = 0; i < files.size() && status == 0; ++i) {
            const double ms = bench::timedOpen(*dialog, files[i]);
            if (ms < 0)
                status = 1;
            else if (i == 0)
                std::printf("open_ms %.3f\n", ms);
        }
    } else if ((mode == "delete" || mode == "delete-forgotten") && files.size() == 1) {
        if (bench::timedOpen(*dialog, files[0]) < 0)
            return 1;
        auto* program =
            dynamic_cast<parley::app::TalkTableApp*>(parley::shell::Application::instance());
        if (program == nullptr)
            return 1;
        const parley::talktable::EntryTable& table = program->entryTable();
        const bench::Answerer answerer(table.entryCount());
        const std::string normal = dialog->normalTitle();
        dialog->deleteCommand();
        if (!bench::waitUntil([&] { return dialog->title() == normal; }) || table.entryCount() != 0)
            status = 1;
        if (mode == "delete-forgotten")
            dialog->forgetHistory();
    } else {
        status = 2;
    }
    if (status == 0)
        printMemory();
    std::fflush(stdout);
    dialog->endDialog(0);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    const std::vector<std::string> files(argv + 2, argv + argc);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    parley::shell::qt::QtWindowing windowing;
    parley::shell::Windowing::install(&windowing);
    parley::shell::Application* application = parley::shell::Application::instance();
    if (application == nullptr)
        return 1;
    FirstWindowPaint firstPaint;
    int status = 0;
    if (mode == "startup")
        app.installEventFilter(&firstPaint);
    else
        QTimer::singleShot(0, [&] { status = drive(mode, files); });
    (void)application->startUp();
    parley::shell::Windowing::install(nullptr);
    return status;
}
