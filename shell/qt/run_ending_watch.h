#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
class QSessionManager;

namespace parley::shell::qt {

// Turns the ways a run is ended from outside into calls of the application's onRunEnding on
// the event loop: SIGTERM, SIGINT and SIGHUP (the handlers only write the signal's number to
// a pipe; the process then ends by the same signal, as it would have without the program's
// handling; a second one ends it at once, as the event loop may never come to the first) and the
// desktop's end of session. One exists while the windowing layer does.
class RunEndingWatch final : public QObject {
    Q_OBJECT

public:
    RunEndingWatch();
    ~RunEndingWatch() override;
    RunEndingWatch(const RunEndingWatch&) = delete;
    RunEndingWatch& operator=(const RunEndingWatch&) = delete;

private:
    void signalArrived();
    void commitData(QSessionManager& manager);

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace parley::shell::qt
