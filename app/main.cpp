#include "shell/application.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/file_size_signal.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A file-size limit fails a save with EFBIG, reported like any other failure, instead of
    // ending the program with the table in it.
    parley::talktable::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // Each modal run is its own event loop; no window closing may end the process early.
    QApplication::setQuitOnLastWindowClosed(false);
    parley::shell::qt::QtWindowing windowing;
    parley::shell::Windowing::install(&windowing);
    parley::shell::Application* application = parley::shell::Application::instance();
    if (application != nullptr)
        (void)application->startUp();
    parley::shell::Windowing::install(nullptr);
    return application != nullptr ? 0 : 1;
}
