#include "app/command_line.h"
#include "app/talk_table_app.h"
#include "shell/application.h"
#include "shell/qt/qt_windowing.h"
#include "shell/windowing.h"
#include "talktable/file_size_signal.h"

#include <QApplication>

#include <cstdio>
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

// Help, version and usage errors end the program before any window: the exit status.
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

} // namespace

int main(int argc, char** argv) {
    // A file-size limit fails a save with EFBIG, reported like any other failure, instead of
    // ending the program with the table in it.
    parley::talktable::ignoreFileSizeSignal();

    // --help and --version need no display: answered before the toolkit starts when nothing
    // before them is unknown to the program (a toolkit option is, until the toolkit took it).
    if (const CommandLine early = parley::app::parseCommandLine(argumentsOf(argc, argv));
        early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return answerOnTheTerminal(early);

    QApplication app(argc, argv);
    // The toolkit has taken its own options out of argv; the rest is the program's.
    const CommandLine commandLine = parley::app::parseCommandLine(argumentsOf(argc, argv));
    if (commandLine.action != CommandLine::Action::Run)
        return answerOnTheTerminal(commandLine);

    // Each modal run is its own event loop; no window closing may end the process early.
    QApplication::setQuitOnLastWindowClosed(false);
    parley::shell::qt::QtWindowing windowing;
    parley::shell::Windowing::install(&windowing);
    parley::shell::Application* application = parley::shell::Application::instance();
    if (auto* talkTableApp = dynamic_cast<parley::app::TalkTableApp*>(application))
        talkTableApp->setCommandLine(commandLine);
    if (application != nullptr)
        (void)application->startUp();
    parley::shell::Windowing::install(nullptr);
    return application != nullptr ? 0 : 1;
}
