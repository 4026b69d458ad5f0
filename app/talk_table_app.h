#pragma once

#include "shell/application.h"
#include "talktable/entry_table.h"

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

    // The program-wide entry table.
    [[nodiscard]] talktable::EntryTable& entryTable() noexcept { return table_; }

private:
    talktable::EntryTable table_;
};

} // namespace parley::app
