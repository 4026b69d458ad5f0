#include "shell/application.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"

#include <QApplication>

int main(int argc, char** argv) {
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
