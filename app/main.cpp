#include "app/command_line.h"
#include "app/no_display.h"
#include "app/settings_location.h"
#include "app/talk_table_app.h"
#include "app/toolkit_start.h"
#include "shell/application.h"
#include "shell/qt/qt_settings_store.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/file_size_signal.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using parley::app::CommandLine;

std::vector<std::string_view> argumentsOf(int argc, char** argv) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

// Help, version and usage errors end the program before the toolkit starts: the exit status.
int answerOnTheTerminal(const CommandLine& commandLine) {
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(parley::app::usageText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("%.*s\n", static_cast<int>(parley::app::VersionText.size()),
                    parley::app::VersionText.data());
        return 0;
    case CommandLine::Action::BadUsage:
        std::fprintf(stderr, "parleybook: %s\n\n%s", commandLine.error.c_str(),
                     parley::app::usageText().c_str());
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// What to say should the toolkit find no display. -platform wins over QT_QPA_PLATFORM, as in
// the toolkit.
std::string noDisplayLine(const CommandLine& commandLine) {
    parley::app::DisplayRequest request;
    request.platform =
        commandLine.platform ? *commandLine.platform : environment("QT_QPA_PLATFORM");
    request.display = environment("DISPLAY");
    request.waylandDisplay = environment("WAYLAND_DISPLAY");
    return parley::app::noDisplayText(request);
}

} // namespace

int main(int argc, char** argv) {
    // A file-size limit fails a save with EFBIG, reported like any other failure, instead of
    // ending the program with the table in it.
    parley::talktable::ignoreFileSizeSignal();

    // Read before the toolkit starts: only a command line that asks for the editor needs a
    // display.
    const CommandLine commandLine = parley::app::parseCommandLine(argumentsOf(argc, argv));
    if (commandLine.action != CommandLine::Action::Run)
        return answerOnTheTerminal(commandLine);

    parley::app::ToolkitStart toolkitStart(noDisplayLine(commandLine));
    // The toolkit takes its own options out of argv; the command line read above passed them by.
    QApplication app(argc, argv);
    toolkitStart.started();
    // The desktop entry the windows belong to: on Wayland, the icon and name the shell shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("parleybook"));

    // Each modal run is its own event loop; no window closing may end the process early.
    QApplication::setQuitOnLastWindowClosed(false);
    parley::shell::qt::QtWindowing windowing;
    parley::shell::Windowing::install(&windowing);
    // The settings, unless --no-settings: a file that cannot be used is told of once, and the
    // run then neither reads nor writes it.
    std::unique_ptr<parley::shell::qt::QtSettingsStore> settings;
    std::string settingsProblem;
    if (!commandLine.noSettings)
        if (const std::optional<std::string> path = parley::app::settingsFilePath(
                environment("XDG_CONFIG_HOME"), environment("HOME"))) {
            parley::shell::qt::QtSettingsStore::Opened opened =
                parley::shell::qt::QtSettingsStore::open(*path);
            settings = std::move(opened.store);
            settingsProblem = std::move(opened.problem);
        }
    parley::shell::Application* application = parley::shell::Application::instance();
    if (auto* talkTableApp = dynamic_cast<parley::app::TalkTableApp*>(application)) {
        talkTableApp->setCommandLine(commandLine);
        talkTableApp->useSettings(settings.get(), settingsProblem);
    }
    if (application != nullptr)
        (void)application->startUp();
    parley::shell::Windowing::install(nullptr);
    return application != nullptr ? 0 : 1;
}
