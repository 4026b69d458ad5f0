#pragma once

// A dialog on one of the program's real layouts that records what reaches it, for tests of
// the Qt windowing layer.

#include "shell/dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace parley::shell::testdialogs {

class RecordingDialog final : public Dialog {
public:
    explicit RecordingDialog(int layout) : Dialog(layout) {}

    struct CommandSeen {
        int id;
        Notification notification;
        bool operator==(const CommandSeen&) const = default;
    };

    std::vector<CommandSeen> commands;
    std::vector<unsigned> systemCommands;
    std::vector<int> timers;
    int cancels = 0;
    // The cancel operation ends the dialog (the base's behaviour) unless told not to.
    bool cancelEnds = true;
    // Runs first in onInitDialog; its answer is onInitDialog's.
    std::function<bool(RecordingDialog&)> init;
    // Runs for every command, after it is recorded.
    std::function<void(RecordingDialog&, int)> onButton;
    std::function<void(RecordingDialog&, int)> onTimerEvent;
    // Paints instead of the default painting when set.
    std::function<void(Painter&)> paint;

protected:
    void onPaint(Painter& painter) override {
        if (paint)
            paint(painter);
        else
            Dialog::onPaint(painter);
    }
    bool onInitDialog() override { return init ? init(*this) : true; }
    bool onCommand(int controlId, Notification notification) override {
        commands.push_back({controlId, notification});
        if (onButton)
            onButton(*this, controlId);
        return true;
    }
    void onCancel() override {
        ++cancels;
        if (cancelEnds)
            Dialog::onCancel();
    }
    void onSystemCommand(const SystemCommandEvent& event) override {
        systemCommands.push_back(event.command);
        Dialog::onSystemCommand(event);
    }
    void onTimer(const TimerEvent& event) override {
        timers.push_back(event.timerId);
        if (onTimerEvent)
            onTimerEvent(*this, event.timerId);
    }
};

} // namespace parley::shell::testdialogs
