#include "shell/application.h"

namespace parley::shell {
namespace {

Application* theInstance = nullptr;

} // namespace

Application::Application() noexcept {
    theInstance = this;
}

Application::~Application() {
    if (theInstance == this)
        theInstance = nullptr;
}

Application* Application::instance() noexcept {
    return theInstance;
}

bool Application::onCommand(unsigned) {
    return false;
}

bool enable3dControls() noexcept {
    return true;
}

} // namespace parley::shell
