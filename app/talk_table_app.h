#pragma once

#include "app/command_line.h"
#include "shell/application.h"
#include "talktable/entry_table.h"

#include <string>
#include <utility>

namespace parley::shell {
class SettingsStore;
} // namespace parley::shell

namespace parley::app {

// The program's one application object: start-up builds the main window and runs it.
class TalkTableApp : public shell::Application {
public:
    TalkTableApp() = default;
    ~TalkTableApp() override;

    // Runs the main window to its end; always answers false (no event loop of its own).
    [[nodiscard]] bool startUp() override;
    bool onCommand(unsigned command) override;
    void showAboutBox() override;
    // A signal or the end of the session: the main window keeps its unsaved work.
    void onRunEnding(shell::RunEnding why) override;

    // What the command line asked for; start-up opens its file, in its code page.
    void setCommandLine(CommandLine commandLine) { commandLine_ = std::move(commandLine); }
    // The settings the main window reads and keeps (nullptr, the default: none), and what went
    // wrong with the settings file, told once the window shows (empty: nothing).
    void useSettings(shell::SettingsStore* store, std::string problem) {
        settings_ = store;
        settingsProblem_ = std::move(problem);
    }

    // The program-wide entry table.
    [[nodiscard]] talktable::EntryTable& entryTable() noexcept { return table_; }

private:
    talktable::EntryTable table_;
    CommandLine commandLine_;
    shell::SettingsStore* settings_ = nullptr;
    std::string settingsProblem_;
};

} // namespace parley::app
