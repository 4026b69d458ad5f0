#include "app/talk_table_app.h"

#include "app/about_dialog.h"
#include "editor/main_dialog.h"
#include "editor/recovery_store.h"
#include "shell/settings_store.h"
#include "shell/windowing.h"

#include <memory>

namespace parley::app {

TalkTableApp::~TalkTableApp() = default;

bool TalkTableApp::startUp() {
    static_cast<void>(shell::enable3dControls());
    auto mainDialog = std::make_unique<editor::MainDialog>(table_);
    mainDialog->useSettings(settings_);
    mainDialog->setSettingsProblem(settingsProblem_);
    mainDialog->setCodePageDetector(&editor::detectConfidentCodePage);
    if (commandLine_.codePageGiven)
        mainDialog->setRunCodePage(commandLine_.codePage);
    else
        mainDialog->setCodePage(commandLine_.codePage);
    // Unsaved work is kept aside for the next start, however this run ends.
    mainDialog->setRecoveryFolder(editor::defaultRecoveryFolder());
    if (commandLine_.file)
        mainDialog->setStartFile(*commandLine_.file);
    if (commandLine_.original)
        mainDialog->setStartOriginal(*commandLine_.original, commandLine_.originalCodePage);
    setMainWindow(mainDialog.get());
    // Every way the run ends (Exit, Esc, the close box, a run that failed) ends the program.
    static_cast<void>(mainDialog->runModal());
    // Whatever the settings still hold unwritten, however the run ended.
    if (settings_ != nullptr)
        static_cast<void>(settings_->flush());
    mainDialog.reset();
    setMainWindow(nullptr);
    return false;
}

bool TalkTableApp::onCommand(unsigned command) {
    if (command == shell::HelpCommand) {
        shell::Windowing::current().defaultHelp();
        return true;
    }
    return Application::onCommand(command);
}

void TalkTableApp::showAboutBox() {
    AboutDialog about;
    static_cast<void>(about.runModal());
}

void TalkTableApp::onRunEnding(shell::RunEnding why) {
    if (auto* window = dynamic_cast<editor::MainDialog*>(mainWindow()))
        window->keepUnsavedWork(why == shell::RunEnding::Signal);
    // A signal ends the process without its destructors, and the session's end may well do
    // so: the settings not yet written (the recent files of the last Open) go now.
    if (settings_ != nullptr)
        static_cast<void>(settings_->flush());
}

namespace {

// The program's one application object; main() starts it.
TalkTableApp theTalkTableApp;

} // namespace

} // namespace parley::app
