/*
 * Keeps track of the one application object and passes main window requests on to Windowing, which
 * holds the reference.
 */
#include "shell/application.h"

#include "shell/windowing.h"

namespace parley::shell {
namespace {

Application* theInstance = nullptr;

} // namespace

Application::Application() noexcept {
    theInstance = this;
}

Application::~Application() {
    // Only the registered object clears the pointer, so destroying an earlier one leaves a later
    // one in place.
    if (theInstance == this)
        theInstance = nullptr;
}

Application* Application::instance() noexcept {
    return theInstance;
}

Dialog* Application::mainWindow() const noexcept {
    return Windowing::mainDialog();
}

void Application::setMainWindow(Dialog* dialog) noexcept {
    Windowing::setMainDialog(dialog);
}

bool Application::onCommand(unsigned) {
    return false;
}

void Application::onRunEnding(RunEnding) {}

bool enable3dControls() noexcept {
    return true;
}

} // namespace parley::shell
