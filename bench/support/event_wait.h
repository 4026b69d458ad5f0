#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace parley::bench {

// Handles events until `done` holds; false when it did not within `giveUpMs`, so that a
// benchmark whose awaited state never comes ends instead of hanging.
inline bool processUntil(const std::function<bool()>& done, int giveUpMs,
                         QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents,
                         int maxWaitMs = 0) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > giveUpMs)
            return false;
        if (maxWaitMs > 0)
            QCoreApplication::processEvents(flags, maxWaitMs);
        else
            QCoreApplication::processEvents(flags);
    }
    return true;
}

} // namespace parley::bench
