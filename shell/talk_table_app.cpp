#include "shell/talk_table_app.h"

#include "editor/main_dialog.h"
#include "shell/windowing.h"

#include <memory>

namespace parley::shell {

TalkTableApp::~TalkTableApp() = default;

bool TalkTableApp::startUp() {
    static_cast<void>(enable3dControls());
    auto mainDialog = std::make_unique<editor::MainDialog>(table_);
    setMainWindow(mainDialog.get());
    // Every way the run ends (Exit, Esc, the close box, a run that failed) ends the program.
    static_cast<void>(mainDialog->runModal());
    mainDialog.reset();
    setMainWindow(nullptr);
    return false;
}

bool TalkTableApp::onCommand(unsigned command) {
    if (command == HelpCommand) {
        Windowing::current().defaultHelp();
        return true;
    }
    return Application::onCommand(command);
}

namespace {

// The program's one application object; the windowing layer's main() starts it.
TalkTableApp theTalkTableApp;

} // namespace

} // namespace parley::shell
